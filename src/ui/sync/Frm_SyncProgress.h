#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// How far a sync has come, in a small window of its own beside the main window, which stays
// usable meanwhile; キャンセル (or closing it, or Esc) asks the sync to stop.
class Frm_SyncProgress : public QWidget
{
    Q_OBJECT
public:
    explicit Frm_SyncProgress(QWidget* owner);

    // What the sync is doing, and done of total cards (total 0: not known yet).
    void showProgress(const QString& what, int done, int total);

    QLabel* Lbl_SyncWhat = nullptr;
    QProgressBar* Prg_Sync = nullptr;
    QPushButton* Cmd_SyncCancel = nullptr;

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
