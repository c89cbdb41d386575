#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class FileChooser;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QToolButton;
class SettingsStore;
struct AppState;

// The preferences window: whether the lock is offered and with which password, the mail
// program with the text put before an address on its command line, and the browser. Saving
// writes the settings store, the copies in the application state and the lock button's
// enabled state; nothing here touches the database.
class Frm_Set : public QDialog
{
    Q_OBJECT

public:
    // The window loads at once from the settings store (security) and the state (programs).
    Frm_Set(AppState& state, SettingsStore& settings, QWidget& main, QWidget* parent = nullptr);
    ~Frm_Set() override;

    // True once anything in the window has changed. Loading itself sets it: choosing the
    // stored security option counts as a change.
    bool WK_Up = false;

    FileChooser* mailChooser() const { return m_mail; }
    FileChooser* browserChooser() const { return m_browser; }

    // Controls, named as the rest of the program refers to them.
    QGroupBox* Fra_Security = nullptr;
    QRadioButton* Op_1 = nullptr;
    QRadioButton* Op_2 = nullptr;
    QLabel* Lab_Pass = nullptr;
    QLineEdit* Txt_Pass = nullptr;
    QLabel* Lab_Pass2 = nullptr;
    QLineEdit* Txt_Pass2 = nullptr;
    QGroupBox* Fra_Mailer = nullptr;
    QComboBox* Dr1 = nullptr;
    QListWidget* Dir1 = nullptr;
    QListWidget* File1 = nullptr;
    QLineEdit* Txt_MailAdd = nullptr;
    QGroupBox* Fra_Browser = nullptr;
    QComboBox* Dr2 = nullptr;
    QListWidget* Dir2 = nullptr;
    QListWidget* File2 = nullptr;
    QToolButton* Cmd_OK = nullptr;
    QToolButton* Cmd_Cancel = nullptr;

public slots:
    void Op_1_Click();
    void Op_2_Click();
    void Dr1_Change();
    void Dir1_Change();
    void File1_Click();
    void Dr2_Change();
    void Dir2_Change();
    void File2_Click();
    void Cmd_OK_Click();
    void Cmd_Cancel_Click();

signals:
    // The lock was switched on or off and saved: the lock button is offered or taken away.
    void lockSwitched(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void Form_Load();
    void Txt_MailAdd_KeyPress();
    void Txt_Pass_KeyDown();
    void Txt_Pass2_KeyDown();
    // Opens a chooser on a saved program: its drive, its folder, then the file by name.
    void showSavedProgram(FileChooser* chooser, const QString& folder, const QString& file);
    // The checks of the typed password before anything is asked; false when the user has
    // been told what is wrong.
    bool passwordAcceptable(const QString& stored);
    // What to store as the password: the hash of the typed one, or the stored value kept.
    // Nothing when no hash could be made (the user has been told).
    std::optional<QString> passwordToStore(const QString& stored);

    AppState& m_state;
    SettingsStore& m_settings;
    QWidget& m_main;
    FileChooser* m_mail = nullptr;
    FileChooser* m_browser = nullptr;
};
