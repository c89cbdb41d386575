#pragma once

#include "ui/sync/SyncAccount.h"

#include <QDialog>

#include <optional>

struct AddressBookInfo;
struct AppState;
class CardDavClient;
class SettingsStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

// The sync account: the server, the user and the password, a try of the connection that lists
// the address books found there (one of which the user chooses), what newcomers from the
// server get when their card says nothing of it, and when to sync. OK keeps the account in the
// settings and the password in the desktop's secret store; キャンセル keeps nothing.
class Frm_SyncAccount : public QDialog
{
    Q_OBJECT

public:
    Frm_SyncAccount(AppState& state, SettingsStore& settings, QWidget* parent = nullptr);
    ~Frm_SyncAccount() override;

    QLineEdit* Txt_SyncServer = nullptr;
    QLineEdit* Txt_SyncUser = nullptr;
    QLineEdit* Txt_SyncPassword = nullptr;
    QPushButton* Cmd_SyncTry = nullptr;
    QLabel* Lab_SyncStatus = nullptr;
    // The address books found: display name, address.
    QTreeWidget* Lst_SyncBooks = nullptr;
    QRadioButton* Op_SyncMale = nullptr;
    QRadioButton* Op_SyncFemale = nullptr;
    QComboBox* Cmb_SyncPlace = nullptr;
    QSpinBox* Spn_SyncMinutes = nullptr;
    QCheckBox* Chk_SyncAtStart = nullptr;
    QPushButton* Cmd_OK = nullptr;
    QPushButton* Cmd_Cancel = nullptr;

signals:
    // The server answered a try of the connection, with address books or with a failure.
    void connectionTried();
    // The account was stored.
    void accountSaved();

private:
    void Cmd_SyncTry_Click();
    void tryConnection();
    void showBooks(const QList<AddressBookInfo>& books);
    void addBookRow(const QString& name, const QString& url);
    void Cmd_OK_Click();
    // The server address typed, when it is one the client can talk to.
    std::optional<QUrl> serverUrl() const;

    SettingsStore& m_settings;
    SyncAccount m_account;
    CardDavClient* m_client = nullptr;
};
