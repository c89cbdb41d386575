#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
struct AppState;

// The program's title, how to reach its maker, and its terms of use.
class Frm_About : public QDialog
{
    Q_OBJECT

public:
    Frm_About(AppState& state, QWidget* mainWindow, QWidget* parent = nullptr);

    QLabel* picIcon = nullptr;
    QLabel* lblC = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblMail = nullptr;
    QLabel* lblHP = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& m_state;
    // The address label on which the left button went down, until it comes up.
    QLabel* m_pressedLabel = nullptr;
};
