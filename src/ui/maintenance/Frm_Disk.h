#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class CsvPathLabel;
struct AppState;

// The maintenance window: compacting, backing up and restoring the database file, and the
// export of everybody to a CSV file. Opened as a modal dialog from the main window.
class Frm_Disk : public QDialog
{
    Q_OBJECT

public:
    Frm_Disk(AppState& state, QWidget& main, QWidget* parent = nullptr);
    ~Frm_Disk() override;

    QGroupBox* Fra_Caution = nullptr;
    QLabel* Lab_Caution = nullptr;
    QLabel* Ima_Compact = nullptr;
    QLabel* Ima_BackUp = nullptr;
    QLabel* Ima_Repair = nullptr;
    QLabel* Ima_CSV = nullptr;
    QPushButton* Cmb_Compact = nullptr;
    QPushButton* Cmd_BackUp = nullptr;
    QPushButton* Cmd_Repair = nullptr;
    QLabel* lblCSV = nullptr;
    QPushButton* Cmd_CSV = nullptr;
    QToolButton* Cmd_OK = nullptr;

public slots:
    void Cmb_Compact_Click();
    void Cmd_BackUp_Click();
    void Cmd_Repair_Click();
    void Cmd_CSV_Click();
    void Cmd_OK_Click();

signals:
    // The database file was replaced by the backup: what the main window shows is gone.
    void databaseReplaced();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void Form_Load();

    AppState& m_state;
    QWidget& m_main;
    // lblCSV, which shortens the path it shows to its width.
    CsvPathLabel* m_csvPath = nullptr;
};
