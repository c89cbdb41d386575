/*
 * Edits one sync account read from the settings when the window opens. The password comes from the
 * secret store, and only when a server is stored. A connection try builds a fresh CardDavClient,
 * asks it to discover address books and lists them. On a certificate failure it shows the
 * fingerprint, and if the user trusts it, tries again with that digest accepted. OK copies the
 * loaded account, overwrites it with the form, writes it to the settings and then writes or
 * removes the password. The digest accepted during tries lives only in m_account, so it is kept
 * only when OK saves.
 */
#include "ui/sync/Frm_SyncAccount.h"

#include "core/Settings.h"
#include "db/Listing.h"
#include "platform/Dialogs.h"
#include "platform/SecretStore.h"
#include "sync/CardDavClient.h"
#include "ui/AppState.h"
#include "ui/DialogButtons.h"
#include "ui/Named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

enum Column { NameColumn, UrlColumn };

// Builds the warning shown before trusting a certificate: the host and the digest's fingerprint
// text, with the advice to compare it with the administrator's.
QString certificateQuestion(const QString& host, const QByteArray& digest)
{
    return QStringLiteral("サーバー「%1」の証明書は、このコンピューターが信頼する発行元のもの"
                          "ではありません。\n\n証明書の SHA-256 指紋:\n%2\n\n"
                          "サーバーの管理者から聞いた指紋と同じときだけ、この証明書を信頼して"
                          "ください。信頼して接続しますか？")
        .arg(host, fingerprintText(digest));
}

} // namespace

// m_account is read once. OK starts from a copy of it, so fields the form does not show, such as
// the accepted certificate, carry over unchanged.
Frm_SyncAccount::Frm_SyncAccount(AppState& state, SettingsStore& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_account(SyncAccount::read(settings))
{
    setObjectName(QStringLiteral("Frm_SyncAccount"));
    setWindowTitle(QStringLiteral("同期の設定"));
    auto* all = new QVBoxLayout(this);

    auto* server = new QGroupBox(QStringLiteral("サーバー（CardDAV）"));
    auto* form = new QFormLayout(server);
    Txt_SyncServer = named(new QLineEdit, "Txt_SyncServer");
    Txt_SyncServer->setAccessibleName(QStringLiteral("サーバーのアドレス"));
    Txt_SyncServer->setPlaceholderText(QStringLiteral("https://example.jp/dav/"));
    Txt_SyncUser = named(new QLineEdit, "Txt_SyncUser");
    Txt_SyncUser->setAccessibleName(QStringLiteral("ユーザー名"));
    Txt_SyncPassword = named(new QLineEdit, "Txt_SyncPassword");
    Txt_SyncPassword->setAccessibleName(QStringLiteral("パスワード"));
    Txt_SyncPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("アドレス"), Txt_SyncServer);
    form->addRow(QStringLiteral("ユーザー名"), Txt_SyncUser);
    form->addRow(QStringLiteral("パスワード"), Txt_SyncPassword);
    Cmd_SyncTry = named(new QPushButton(QStringLiteral("接続を確かめる")), "Cmd_SyncTry");
    // Keeps the try button from becoming the dialog's default when it takes focus, so Enter in a
    // field does not start a try.
    Cmd_SyncTry->setAutoDefault(false);
    form->addRow(QString(), Cmd_SyncTry);
    all->addWidget(server);

    Lab_SyncStatus = named(new QLabel, "Lab_SyncStatus");
    Lab_SyncStatus->setAccessibleName(QStringLiteral("接続の結果"));
    Lab_SyncStatus->setWordWrap(true);
    Lab_SyncStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    all->addWidget(Lab_SyncStatus);

    Lst_SyncBooks = named(new QTreeWidget, "Lst_SyncBooks");
    Lst_SyncBooks->setAccessibleName(QStringLiteral("同期するアドレス帳"));
    Lst_SyncBooks->setColumnCount(2);
    Lst_SyncBooks->setHeaderLabels({QStringLiteral("アドレス帳"), QStringLiteral("アドレス")});
    Lst_SyncBooks->setRootIsDecorated(false);
    Lst_SyncBooks->setSelectionMode(QAbstractItemView::SingleSelection);
    Lst_SyncBooks->header()->setStretchLastSection(true);
    all->addWidget(Lst_SyncBooks, 1);

    auto* newcomers = new QGroupBox(QStringLiteral("サーバーから来た人で書かれていないとき"));
    auto* grid = new QFormLayout(newcomers);
    Op_SyncMale = named(new QRadioButton(QStringLiteral("男")), "Op_SyncMale");
    Op_SyncFemale = named(new QRadioButton(QStringLiteral("女")), "Op_SyncFemale");
    auto* sexes = new QHBoxLayout;
    sexes->addWidget(Op_SyncMale);
    sexes->addWidget(Op_SyncFemale);
    sexes->addStretch();
    grid->addRow(QStringLiteral("性別"), sexes);
    Cmb_SyncPlace = named(new QComboBox, "Cmb_SyncPlace");
    Cmb_SyncPlace->setAccessibleName(QStringLiteral("出会った場所"));
    grid->addRow(QStringLiteral("出会った場所"), Cmb_SyncPlace);
    all->addWidget(newcomers);

    auto* when = new QGroupBox(QStringLiteral("同期する時"));
    auto* whenForm = new QFormLayout(when);
    Spn_SyncMinutes = named(new QSpinBox, "Spn_SyncMinutes");
    Spn_SyncMinutes->setAccessibleName(QStringLiteral("同期の間隔（分）"));
    Spn_SyncMinutes->setRange(0, SyncAccount::MaxMinutes);
    Spn_SyncMinutes->setSuffix(QStringLiteral(" 分ごと"));
    // 0 minutes: only when the user asks.
    Spn_SyncMinutes->setSpecialValueText(QStringLiteral("しない"));
    whenForm->addRow(QStringLiteral("間隔"), Spn_SyncMinutes);
    Chk_SyncAtStart =
        named(new QCheckBox(QStringLiteral("起動する時と終了する時に同期する")), "Chk_SyncAtStart");
    whenForm->addRow(Chk_SyncAtStart);
    all->addWidget(when);

    const DialogButtons buttons = dialogButtons(QStringLiteral("OK"));
    Cmd_OK = buttons.ok;
    Cmd_Cancel = buttons.cancel;
    all->addLayout(buttons.row);
    resize(560, 560);

    connect(Cmd_SyncTry, &QPushButton::clicked, this, &Frm_SyncAccount::Cmd_SyncTry_Click);
    connect(Cmd_OK, &QPushButton::clicked, this, &Frm_SyncAccount::Cmd_OK_Click);
    connect(Cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // What was stored.
    Txt_SyncServer->setText(m_account.server);
    Txt_SyncUser->setText(m_account.user);
    // No stored server means no password is read. When the secret store has nothing, value_or
    // leaves the field empty.
    if (!m_account.server.isEmpty())
        Txt_SyncPassword->setText(
            SecretStore::read(SyncAccount::passwordKey()).value_or(QString()));
    // The stored book is shown as the only row and made current, so OK without a new try keeps the
    // same book.
    if (!m_account.book.isEmpty()) {
        addBookRow(m_account.bookName, m_account.book);
        Lst_SyncBooks->setCurrentItem(Lst_SyncBooks->topLevelItem(0));
    }
    (m_account.sex == 0 ? Op_SyncFemale : Op_SyncMale)->setChecked(true);
    // Places are listed only when a database is open. Otherwise the combo stays empty.
    if (state.ContactDb) {
        Listing::forEachPlace(*state.ContactDb, [this](const QString& name, const QString& code) {
            Cmb_SyncPlace->addItem(name, code);
        });
    }
    // findData gives -1 when the stored code is not listed, and std::max turns that into the first
    // place. With an empty combo, currentData later is invalid and an empty code is saved.
    Cmb_SyncPlace->setCurrentIndex(std::max(0, Cmb_SyncPlace->findData(m_account.placeCode)));
    Spn_SyncMinutes->setValue(m_account.minutes);
    Chk_SyncAtStart->setChecked(m_account.atStartAndClose);
}

Frm_SyncAccount::~Frm_SyncAccount() = default;

std::optional<QUrl> Frm_SyncAccount::serverUrl() const
{
    const QUrl url = QUrl::fromUserInput(Txt_SyncServer->text().trimmed());
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https"))
        return std::nullopt;
    return url;
}

void Frm_SyncAccount::Cmd_SyncTry_Click()
{
    // This check must come first, because tryConnection dereferences serverUrl() without checking
    // it.
    if (!serverUrl()) {
        Lab_SyncStatus->setText(
            QStringLiteral("サーバーのアドレスを http:// か https:// で始めて入力してください。"));
        Txt_SyncServer->setFocus();
        return;
    }
    tryConnection();
}

void Frm_SyncAccount::tryConnection()
{
    // A new client for each try. The one before may be calling back right now (a refused
    // certificate tried again): it goes once that call has returned.
    if (m_client)
        m_client->deleteLater();
    m_client = new CardDavClient(this);
    // The local copy lets the callback tell whether its client is still the current one. Answers
    // from a replaced client are dropped without touching the window.
    CardDavClient* client = m_client;
    m_client->setCredentials(Txt_SyncUser->text(), Txt_SyncPassword->text());
    m_client->setAcceptedCertificate(m_account.acceptedCertificate);
    // The button is re-enabled only by the current client's answer. During a retry it stays
    // disabled until the new client answers.
    Cmd_SyncTry->setEnabled(false);
    Lab_SyncStatus->setText(QStringLiteral("接続しています…"));
    const QUrl address = *serverUrl();
    m_client->discover(address, [this, address, client](DavResult<QList<AddressBookInfo>> books) {
        if (client != m_client)
            return;
        Cmd_SyncTry->setEnabled(true);
        if (books) {
            showBooks(*books);
            emit connectionTried();
            return;
        }
        Lab_SyncStatus->setText(books.message());
        const QByteArray digest = books.failure().certificateSha256;
        // All four must hold: a certificate failure, a digest to show, a digest other than the one
        // already accepted (so a second refusal of the same certificate does not ask again and
        // loop), and a yes to a question that defaults to No.
        if (books.error() == DavError::Certificate && !digest.isEmpty() &&
            digest != m_account.acceptedCertificate &&
            Dialogs::askYesNo(this, certificateQuestion(address.host(), digest),
                              Dialogs::Icon::Warning, Dialogs::Answer::No)) {
            // Only the certificate just seen: one accepted earlier is trusted no more.
            m_account.acceptedCertificate = digest;
            // The retry starts a new client with the new digest. connectionTried is emitted only
            // for the retry's answer, not for this refusal.
            tryConnection();
            return;
        }
        emit connectionTried();
    });
}

void Frm_SyncAccount::addBookRow(const QString& name, const QString& url)
{
    // The address is kept both as the text of UrlColumn and under Qt::UserRole of the name column.
    // Cmd_OK_Click reads the text.
    auto* item = new QTreeWidgetItem(Lst_SyncBooks, {name, url});
    item->setData(NameColumn, Qt::UserRole, url);
}

void Frm_SyncAccount::showBooks(const QList<AddressBookInfo>& books)
{
    // Clearing drops the stored book's row as well. When the server lists no books, chosen is
    // null, nothing is current, and OK saves an empty book.
    Lst_SyncBooks->clear();
    for (const AddressBookInfo& book : books)
        addBookRow(book.displayName, book.url.toString());
    // The book chosen before stays chosen when the server still offers it, else the first.
    QTreeWidgetItem* chosen = Lst_SyncBooks->topLevelItem(0);
    for (int row = 0; row < Lst_SyncBooks->topLevelItemCount(); ++row) {
        // The loop does not stop at a match, so when two rows share the saved address the last one
        // is chosen.
        if (Lst_SyncBooks->topLevelItem(row)->text(UrlColumn) == m_account.book)
            chosen = Lst_SyncBooks->topLevelItem(row);
    }
    Lst_SyncBooks->setCurrentItem(chosen);
    Lst_SyncBooks->resizeColumnToContents(NameColumn);
    Lab_SyncStatus->setText(
        QStringLiteral("接続できました。アドレス帳が %1 件見つかりました。同期するアドレス帳を"
                       "選んでください。")
            .arg(books.size()));
}

void Frm_SyncAccount::Cmd_OK_Click()
{
    const QString server = Txt_SyncServer->text().trimmed();
    // An empty server is accepted and saved. Only a non-empty address that fails serverUrl()
    // blocks saving.
    if (!server.isEmpty() && !serverUrl()) {
        Dialogs::notice(
            this,
            QStringLiteral("サーバーのアドレスを http:// か https:// で始めて入力してください。"));
        Txt_SyncServer->setFocus();
        return;
    }
    SyncAccount account = m_account;
    account.server = server;
    account.user = Txt_SyncUser->text();
    const QTreeWidgetItem* book = Lst_SyncBooks->currentItem();
    account.book = book ? book->text(UrlColumn) : QString();
    account.bookName = book ? book->text(NameColumn) : QString();
    account.sex = Op_SyncFemale->isChecked() ? 0 : 1;
    account.placeCode = Cmb_SyncPlace->currentData().toString();
    account.minutes = Spn_SyncMinutes->value();
    account.atStartAndClose = Chk_SyncAtStart->isChecked();
    // When the settings cannot be written, the password is left untouched, m_account keeps its old
    // value and the window stays open.
    if (!account.write(m_settings)) {
        Dialogs::notice(this, QStringLiteral("同期の設定を保存できませんでした。\n") +
                                  SettingsStore::filePath());
        return;
    }
    const QString password = Txt_SyncPassword->text();
    // An empty password field removes any stored password rather than storing an empty one.
    if (password.isEmpty()) {
        SecretStore::remove(SyncAccount::passwordKey());
    } else if (SecretStore::write(SyncAccount::passwordKey(), password) ==
               SecretStore::Where::Memory) {
        Dialogs::notice(this,
                        QStringLiteral("パスワードを保管するキーリングが使えないため、"
                                       "パスワードはこのプログラムを終了するまで覚えておきます。"
                                       "次に起動した時はもう一度入力してください。"),
                        Dialogs::Icon::Information);
    }
    // m_account is updated only after both writes, so a failed save leaves the loaded account as
    // it was.
    m_account = account;
    emit accountSaved();
    accept();
}
