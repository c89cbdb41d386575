// The sync account window as a person uses it: opened from the 設定 menu, the fields typed,
// the connection tried against a real CardDAV server, a book chosen, OK clicked. No session
// bus runs here, so the password stays in memory and the window says so.
#include "../sync/RadicaleServer.h"
#include "TestSupport.h"
#include "core/Password.h"
#include "ui/main/Frm_Main.h"
#include "ui/sync/Frm_SyncAccount.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSslError>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace
{

// Looks a child widget up by object name and type, searching the whole subtree. A missing or
// differently typed control aborts the whole run with qFatal instead of returning null, so every
// caller may use the result directly.
template <typename T> T* control(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Opens a menu as a user does: a click on its title in the menu bar, then a click at the centre of
// the item. The menu is found by object name, so menuName is the object name and not the title
// shown.
void clickMenuItem(Frm_Main* w, const char* menuName, QAction* item)
{
    auto* menu = w->findChild<QMenu*>(QString::fromUtf8(menuName));
    QMenuBar* bar = w->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // actionGeometry only means something once the menu is laid out and visible, so the second
    // click waits for that. A failed wait returns from this helper without clicking the item.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Clicks into the field, selects what it holds and types over it.
void typeInto(QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    // Ctrl+A then Delete empties the field even when the window filled it from stored settings, so
    // the typed text replaces what was there instead of being added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// Clicks 接続を確かめる and runs the event loop until the server's answer is shown.
void tryConnection(QWidget* d)
{
    // Covers a signal sent during the click itself: loop.quit() before exec() has no effect, so
    // exec would then wait for nothing. In that case exec is skipped.
    bool answered = false;
    QEventLoop loop;
    // The loop is the connection's context object, so the connection ends when this function
    // returns and cannot fire into a destroyed loop later.
    QObject::connect(qobject_cast<Frm_SyncAccount*>(d), &Frm_SyncAccount::connectionTried, &loop,
                     [&] {
                         answered = true;
                         loop.quit();
                     });
    QTest::mouseClick(control<QPushButton>(d, "Cmd_SyncTry"), Qt::LeftButton);
    if (!answered)
        loop.exec();
}

// The rows of the address book list: display name and address.
QList<QStringList> bookRows(QWidget* d)
{
    // Reads top-level items only. An empty list gives an empty result, which is how the failure
    // cases check that no book is shown.
    auto* list = control<QTreeWidget>(d, "Lst_SyncBooks");
    QList<QStringList> rows;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        rows << QStringList{list->topLevelItem(row)->text(0), list->topLevelItem(row)->text(1)};
    return rows;
}

void clickBookRow(QWidget* d, int row)
{
    auto* list = control<QTreeWidget>(d, "Lst_SyncBooks");
    // The click lands at the centre of the row's rectangle in viewport coordinates, which is the
    // frame that mouseClick on the viewport expects.
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Opens the list of places with a click and walks to the place with the arrow keys (a click
// into a list just opened is taken for the release of the opening click).
void choosePlace(QWidget* d, const QString& name)
{
    auto* combo = control<QComboBox>(d, "Cmb_SyncPlace");
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* popup = combo->view();
    QTRY_VERIFY(popup->isVisible());
    // findText gives -1 when no entry has that text. The QVERIFY then returns with the popup still
    // open.
    const int row = combo->findText(name);
    QVERIFY(row >= 0);
    // Steps one row at a time from the current index to the wanted one. For example, from index 0
    // to index 1 it sends one Down and stops when at reaches 1. The keys go to the popup view,
    // which moves its highlight.
    for (int at = combo->currentIndex(); at != row; at += at < row ? 1 : -1)
        QTest::keyClick(popup, at < row ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(popup, Qt::Key_Return);
    // Return both takes the highlighted entry and closes the popup, so a popup that is still
    // visible means the choice was not taken.
    QVERIFY(!popup->isVisible());
}

// The INI file as plain text, without the program's reader: key → value of one section.
QMap<QString, QString> iniSection(const QString& path, const QString& wanted)
{
    // Keeps only the key=value lines under the header [wanted]. Values stay exactly as written,
    // with no unquoting, so the checks compare against the file's literal text. A missing or
    // unreadable file gives an empty map.
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    QString section;
    // Splits the text on line feeds. Text mode has already turned CRLF into LF, so no carriage
    // return is left at the end of a line.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        // A header must fill the whole line. Lines of other sections are read past, a line whose
        // first '=' is at position 0 is skipped, and a repeated key keeps its last value because
        // insert replaces.
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2);
        else if (const qsizetype eq = line.indexOf(u'='); eq > 0 && section == wanted)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

// A certificate's SHA-256 digest as the user reads it: pairs of capital hex digits with colons.
QString fingerprint(const QByteArray& digest)
{
    // Each byte becomes two zero-padded capital hex digits. For example, bytes 0x0a and 0xff give
    // "0A:FF". The cast to uchar keeps a byte above 0x7f from turning into a negative number. A
    // 32-byte digest gives 32 pairs joined by 31 colons.
    QStringList pairs;
    for (const char byte : digest)
        pairs << QStringLiteral("%1").arg(uchar(byte), 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(u':');
}

// The question a certificate that no system trusts brings.
QString trustQuestion(const QByteArray& digest)
{
    // The exact text the window's warning box must show, with the fingerprint in the middle.
    // verifyBox compares it whole, so any change of wording in the window must be made here too.
    // The host is literal, so this only matches servers reached at 127.0.0.1.
    return QStringLiteral("サーバー「127.0.0.1」の証明書は、このコンピューターが信頼する発行元の"
                          "ものではありません。\n\n証明書の SHA-256 指紋:\n%1\n\n"
                          "サーバーの管理者から聞いた指紋と同じときだけ、この証明書を信頼して"
                          "ください。信頼して接続しますか？")
        .arg(fingerprint(digest));
}

// The information box the tests expect each time OK stores an account, because main takes away the
// session bus that a keyring would need.
const QString KeyringMissing =
    QStringLiteral("パスワードを保管するキーリングが使えないため、パスワードはこのプログラムを"
                   "終了するまで覚えておきます。次に起動した時はもう一度入力してください。");

} // namespace

// Starts the CardDAV servers once in initTestCase and shares them across all tests. Each test gets
// its own AppFixture, built in init and destroyed in cleanup. Tests whose servers could not be
// started skip instead of failing.
class TstSyncAccount : public QObject
{
    Q_OBJECT

    std::unique_ptr<RadicaleServer> m_server;
    // Non-empty means the plain server cannot run here; the text becomes the skip message.
    QString m_missing;
    // An address that is neither the root nor a book, from which the window must still find both
    // books.
    QUrl m_home;
    // The address of the 友だち book, compared with the second column of the book list.
    QUrl m_friends;
    // The address of the 仕事 book. It is also the Book value that the OK test expects to be stored.
    QUrl m_work;
    // Two servers over HTTPS, each with a self-signed certificate of its own and one book.
    std::unique_ptr<RadicaleServer> m_tls;
    // Has a certificate different from m_tls's; initTestCase checks this. So a fingerprint stored
    // for one server must not be accepted for the other.
    std::unique_ptr<RadicaleServer> m_otherTls;
    // Skip message for the TLS tests, read even when the plain server is missing.
    QString m_missingTls;
    // The only book on m_tls, shown as 家族.
    QUrl m_tlsBook;
    // The only book on m_otherTls, shown as 趣味.
    QUrl m_otherTlsBook;
    // Rebuilt for each test, so settings and queued dialog answers never carry over from one test
    // to the next.
    std::unique_ptr<AppFixture> f;
    // Set by start from the fixture, and cleared in cleanup together with it.
    Frm_Main* w = nullptr;

    // Starts the program from the fixture and waits until the main window is on screen, because
    // the menu-bar clicks need a mapped window.
    void start()
    {
        w = f->start();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

private slots:
    // An early return when the plain server is missing also skips the TLS servers, so m_tls stays
    // null and every TLS test skips.
    void initTestCase()
    {
        m_missing = RadicaleServer::missing();
        m_missingTls = RadicaleServer::missingTls();
        if (!m_missing.isEmpty())
            return;
        m_server = std::make_unique<RadicaleServer>();
        // Each creating call that fails fills this text, and QVERIFY2 prints it.
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        m_friends = m_server->createAddressBook(QStringLiteral("friends"), QStringLiteral("友だち"),
                                                &error);
        QVERIFY2(!m_friends.isEmpty(), qPrintable(error));
        m_work =
            m_server->createAddressBook(QStringLiteral("work"), QStringLiteral("仕事"), &error);
        QVERIFY2(!m_work.isEmpty(), qPrintable(error));
        // resolved() with an absolute path replaces the root's path, so the result is the server's
        // scheme, host and port followed by that path, whatever path the root carries.
        m_home = m_server->root().resolved(QUrl(QStringLiteral("/anna/")));

        if (!m_missingTls.isEmpty())
            return;
        m_tls = std::make_unique<RadicaleServer>();
        QVERIFY2(m_tls->startTls(&error), qPrintable(error));
        m_tlsBook =
            m_tls->createAddressBook(QStringLiteral("family"), QStringLiteral("家族"), &error);
        QVERIFY2(!m_tlsBook.isEmpty(), qPrintable(error));
        m_otherTls = std::make_unique<RadicaleServer>();
        QVERIFY2(m_otherTls->startTls(&error), qPrintable(error));
        m_otherTlsBook =
            m_otherTls->createAddressBook(QStringLiteral("hobby"), QStringLiteral("趣味"), &error);
        QVERIFY2(!m_otherTlsBook.isEmpty(), qPrintable(error));
        // A stored fingerprint can only be shown to fail for another server if the two
        // certificates differ.
        QVERIFY(m_tls->certificateSha256() != m_otherTls->certificateSha256());
    }
    // Places 1 駅前 and 2 会社 exist in every test. The OK test chooses 会社 and expects Place=2, so the
    // number is stored, not the name.
    void init()
    {
        f = std::make_unique<AppFixture>();
        f->addPlace(1, QStringLiteral("駅前"));
        f->addPlace(2, QStringLiteral("会社"));
    }
    // Runs the fixture's leftover check while the fixture still exists, then drops the window
    // pointer that came from it.
    void cleanup()
    {
        verifyNothingLeftOver(*f);
        f.reset();
        w = nullptr;
    }

    // The address column names a key, not a URL; the test maps the key to the server's URL. An
    // address book's own address lists only that book.
    void rightPasswordListsTheBooks_data()
    {
        QTest::addColumn<QString>("address"); // root, home or book
        QTest::addColumn<QStringList>("books");
        QTest::newRow("the server's root")
            << "root" << QStringList{QStringLiteral("friends"), QStringLiteral("work")};
        QTest::newRow("the user's home")
            << "home" << QStringList{QStringLiteral("friends"), QStringLiteral("work")};
        QTest::newRow("an address book's own address")
            << "work" << QStringList{QStringLiteral("work")};
    }
    void rightPasswordListsTheBooks()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        QFETCH(QString, address);
        QFETCH(QStringList, books);
        // Maps each address key of the data rows to the URL that gets typed into the server field.
        const QHash<QString, QUrl> addresses = {{QStringLiteral("root"), m_server->root()},
                                                {QStringLiteral("home"), m_home},
                                                {QStringLiteral("work"), m_work}};
        // The row expected for each book: the display name in column 0 and the address as text in
        // column 1.
        const QHash<QString, QStringList> rowOf = {
            {QStringLiteral("friends"), {QStringLiteral("友だち"), m_friends.toString()}},
            {QStringLiteral("work"), {QStringLiteral("仕事"), m_work.toString()}}};
        start();
        whenOpens<Frm_SyncAccount>([&](Frm_SyncAccount* d) {
            // A failed check returns early: the window closes all the same.
            const auto closeAnyway = qScopeGuard([d] { d->close(); });
            // The password field already hides its text before anything is typed.
            QCOMPARE(control<QLineEdit>(d, "Txt_SyncPassword")->echoMode(), QLineEdit::Password);
            typeInto(control<QLineEdit>(d, "Txt_SyncServer"), addresses[address].toString());
            typeInto(control<QLineEdit>(d, "Txt_SyncUser"), RadicaleServer::user());
            typeInto(control<QLineEdit>(d, "Txt_SyncPassword"), RadicaleServer::password());
            tryConnection(d);
            QList<QStringList> expected;
            for (const QString& book : books)
                expected << rowOf[book];
            QList<QStringList> shown = bookRows(d);
            std::sort(shown.begin(), shown.end());
            std::sort(expected.begin(), expected.end());
            QCOMPARE(shown, expected);
            // %1 is the number of books expected: 2 for the root and the home address, 1 for the
            // book's own address.
            QCOMPARE(control<QLabel>(d, "Lab_SyncStatus")->text(),
                     QStringLiteral("接続できました。アドレス帳が %1 件見つかりました。"
                                    "同期するアドレス帳を選んでください。")
                         .arg(books.size()));
            QTest::mouseClick(control<QPushButton>(d, "Cmd_Cancel"), Qt::LeftButton);
        });
        // The check was handed to whenOpens before this click opens the window from the 設定 menu.
        clickMenuItem(w, "Mnu_Setting", w->Mnu_SyncAccount);
        // キャンセル keeps nothing.
        QVERIFY(iniSection(SettingsStore::filePath(), QStringLiteral("Sync")).isEmpty());
    }

    void wrongPasswordShowsTheMessage()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        start();
        whenOpens<Frm_SyncAccount>([&](Frm_SyncAccount* d) {
            const auto closeAnyway = qScopeGuard([d] { d->close(); });
            typeInto(control<QLineEdit>(d, "Txt_SyncServer"), m_server->root().toString());
            typeInto(control<QLineEdit>(d, "Txt_SyncUser"), RadicaleServer::user());
            // A password different from RadicaleServer::password(), so the server refuses the
            // login.
            typeInto(control<QLineEdit>(d, "Txt_SyncPassword"), QStringLiteral("kagi-1357"));
            tryConnection(d);
            QCOMPARE(control<QLabel>(d, "Lab_SyncStatus")->text(), UnauthorizedText);
            QCOMPARE(bookRows(d), QList<QStringList>());
            // After a failed attempt the try button is enabled again, so the user can correct the
            // fields and try once more.
            QVERIFY(control<QPushButton>(d, "Cmd_SyncTry")->isEnabled());
            QTest::mouseClick(control<QPushButton>(d, "Cmd_Cancel"), Qt::LeftButton);
        });
        clickMenuItem(w, "Mnu_Setting", w->Mnu_SyncAccount);
    }

    void okStoresTheAccountAndReopeningShowsIt()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        start();
        whenOpens<Frm_SyncAccount>([&](Frm_SyncAccount* d) {
            const auto closeAnyway = qScopeGuard([d] { d->close(); });
            // A first opening: nothing stored yet.
            QCOMPARE(control<QLineEdit>(d, "Txt_SyncServer")->text(), QString());
            // The defaults with nothing stored: Op_SyncMale chosen, 0 minutes, and no sync at
            // start.
            QVERIFY(control<QRadioButton>(d, "Op_SyncMale")->isChecked());
            QCOMPARE(control<QSpinBox>(d, "Spn_SyncMinutes")->value(), 0);
            QVERIFY(!control<QCheckBox>(d, "Chk_SyncAtStart")->isChecked());
            typeInto(control<QLineEdit>(d, "Txt_SyncServer"), m_home.toString());
            typeInto(control<QLineEdit>(d, "Txt_SyncUser"), RadicaleServer::user());
            typeInto(control<QLineEdit>(d, "Txt_SyncPassword"), RadicaleServer::password());
            tryConnection(d);
            const QList<QStringList> rows = bookRows(d);
            // The 仕事 row is found by its name because the order of the list is not relied on. If
            // the row is absent, the difference equals rows.size() and the next check fails.
            const int work =
                int(std::find_if(rows.begin(), rows.end(),
                                 [](const QStringList& r) { return r[0] == u"仕事"; }) -
                    rows.begin());
            QVERIFY(work < rows.size());
            clickBookRow(d, work);
            QTest::mouseClick(control<QRadioButton>(d, "Op_SyncFemale"), Qt::LeftButton);
            choosePlace(d, QStringLiteral("会社"));
            QCOMPARE(control<QComboBox>(d, "Cmb_SyncPlace")->currentText(), QStringLiteral("会社"));
            auto* minutes = control<QSpinBox>(d, "Spn_SyncMinutes");
            QTest::mouseClick(minutes, Qt::LeftButton);
            // Selects the spin box's text so that the typed 15 replaces the 0 instead of being
            // added to it.
            QTest::keyClick(minutes, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(minutes, QStringLiteral("15"));
            // On the box itself: the widget is as wide as the window, its text is not.
            auto* atStart = control<QCheckBox>(d, "Chk_SyncAtStart");
            QTest::mouseClick(atStart, Qt::LeftButton, {}, QPoint(8, atStart->height() / 2));
            QVERIFY(atStart->isChecked());
            // The answer for the keyring information box is set before the OK click that brings
            // the box up.
            f->dialogs.answer(QMessageBox::Ok);
            QTest::mouseClick(control<QPushButton>(d, "Cmd_OK"), Qt::LeftButton);
        });
        clickMenuItem(w, "Mnu_Setting", w->Mnu_SyncAccount);
        // Only one box appears, the keyring notice. The plain server raises no certificate
        // question.
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], KeyringMissing, QMessageBox::Information);

        const QMap<QString, QString> stored =
            iniSection(SettingsStore::filePath(), QStringLiteral("Sync"));
        // Expects the female choice stored as Sex=0, 会社 as its number 2 and the check box as 1.
        // Book holds the address and BookName the display name. Fingerprint is present but empty
        // for a server that raised no certificate question.
        const QMap<QString, QString> expected = {
            {QStringLiteral("Server"), m_home.toString()},
            {QStringLiteral("User"), RadicaleServer::user()},
            {QStringLiteral("Book"), m_work.toString()},
            {QStringLiteral("BookName"), QStringLiteral("仕事")},
            {QStringLiteral("Sex"), QStringLiteral("0")},
            {QStringLiteral("Place"), QStringLiteral("2")},
            {QStringLiteral("Minutes"), QStringLiteral("15")},
            {QStringLiteral("AtStart"), QStringLiteral("1")},
            {QStringLiteral("Fingerprint"), QString()}};
        // The key sets are compared first, so an extra or missing key fails here rather than
        // inside the loop.
        QCOMPARE(stored.keys(), expected.keys());
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // Each value is also read back through the fixture's own reader. The key=value form
            // makes a mismatch name its key, and (none) shows a key the reader did not find.
            QCOMPARE(it.key() + u'=' +
                         f->setting(QStringLiteral("Sync"), it.key()).value_or(u"(none)"_qs),
                     it.key() + u'=' + it.value());
        }
        QFile ini(SettingsStore::filePath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The raw file must not contain the password's UTF-8 bytes anywhere, in any section.
        QVERIFY(!ini.readAll().contains(RadicaleServer::password().toUtf8()));

        // A second opening in the same run must show everything that was stored, and the password
        // as well.
        whenOpens<Frm_SyncAccount>([&](Frm_SyncAccount* d) {
            const auto closeAnyway = qScopeGuard([d] { d->close(); });
            QCOMPARE(control<QLineEdit>(d, "Txt_SyncServer")->text(), m_home.toString());
            QCOMPARE(control<QLineEdit>(d, "Txt_SyncUser")->text(), RadicaleServer::user());
            // Kept in memory for this run.
            QCOMPARE(control<QLineEdit>(d, "Txt_SyncPassword")->text(), RadicaleServer::password());
            QCOMPARE(bookRows(d),
                     (QList<QStringList>{{QStringLiteral("仕事"), m_work.toString()}}));
            auto* list = control<QTreeWidget>(d, "Lst_SyncBooks");
            // The stored book is listed and already selected, so pressing OK again would keep it.
            QCOMPARE(list->currentItem(), list->topLevelItem(0));
            QVERIFY(control<QRadioButton>(d, "Op_SyncFemale")->isChecked());
            QCOMPARE(control<QComboBox>(d, "Cmb_SyncPlace")->currentText(), QStringLiteral("会社"));
            QCOMPARE(control<QSpinBox>(d, "Spn_SyncMinutes")->value(), 15);
            QVERIFY(control<QCheckBox>(d, "Chk_SyncAtStart")->isChecked());
            QTest::mouseClick(control<QPushButton>(d, "Cmd_Cancel"), Qt::LeftButton);
        });
        clickMenuItem(w, "Mnu_Setting", w->Mnu_SyncAccount);
        // Cancelling the second opening brings no new box, so the count stays at 1.
        QCOMPARE(f->dialogs.boxes.size(), 1);
    }

    // A server whose certificate no system trusts: the window asks whether to trust it, showing
    // its fingerprint, with いいえ as the default. いいえ leaves the connection refused; はい
    // connects, and OK keeps that certificate's fingerprint with the account.
    void certificateQuestion_data()
    {
        QTest::addColumn<bool>("trust");
        QTest::newRow("いいえ: refused, no fingerprint kept") << false;
        QTest::newRow("はい: the book listed, its fingerprint kept") << true;
    }
    void certificateQuestion()
    {
        if (!m_tls)
            QSKIP(qPrintable(m_missingTls));
        QFETCH(bool, trust);
        const QByteArray digest = m_tls->certificateSha256();
        // 32 bytes is the size of a SHA-256 digest, so the fingerprint has 32 pairs.
        QCOMPARE(digest.size(), 32);
        start();
        whenOpens<Frm_SyncAccount>([&](Frm_SyncAccount* d) {
            const auto closeAnyway = qScopeGuard([d] { d->close(); });
            typeInto(control<QLineEdit>(d, "Txt_SyncServer"), m_tls->root().toString());
            typeInto(control<QLineEdit>(d, "Txt_SyncUser"), RadicaleServer::user());
            typeInto(control<QLineEdit>(d, "Txt_SyncPassword"), RadicaleServer::password());
            // The answer is set before the attempt, because the trust question comes up during the
            // connection.
            f->dialogs.answer(trust ? QMessageBox::Yes : QMessageBox::No);
            tryConnection(d);
            // Exactly one box so far: the trust question, answered with the queued choice.
            QCOMPARE(f->dialogs.boxes.size(), 1);
            if (trust) {
                QCOMPARE(bookRows(d),
                         (QList<QStringList>{{QStringLiteral("家族"), m_tlsBook.toString()}}));
                QCOMPARE(control<QLabel>(d, "Lab_SyncStatus")->text(),
                         QStringLiteral("接続できました。アドレス帳が 1 件見つかりました。"
                                        "同期するアドレス帳を選んでください。"));
            } else {
                QCOMPARE(bookRows(d), QList<QStringList>());
                // After refusal the status names host:port, Qt's text for a self-signed
                // certificate error, and the fingerprint, so the user can still compare the
                // fingerprint with the one the administrator gave.
                QCOMPARE(control<QLabel>(d, "Lab_SyncStatus")->text(),
                         QStringLiteral("アドレス帳の検索に失敗しました。サーバー「127.0.0.1:%1」の"
                                        "証明書を確かめられません（%2）。証明書の SHA-256 指紋: %3")
                             .arg(m_tls->port())
                             .arg(QSslError(QSslError::SelfSignedCertificate).errorString(),
                                  fingerprint(digest)));
            }
            // OK is pressed in both cases, so an account is stored even after a refusal, and the
            // keyring box follows.
            f->dialogs.answer(QMessageBox::Ok);
            QTest::mouseClick(control<QPushButton>(d, "Cmd_OK"), Qt::LeftButton);
        });
        clickMenuItem(w, "Mnu_Setting", w->Mnu_SyncAccount);
        // Two boxes in order: the trust question, then the keyring notice.
        QCOMPARE(f->dialogs.boxes.size(), 2);
        // A warning with Yes and No buttons and No as the default, so pressing Enter does not
        // trust the certificate.
        verifyBox(f->dialogs.boxes[0], trustQuestion(digest), QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        verifyBox(f->dialogs.boxes[1], KeyringMissing, QMessageBox::Information);

        const QMap<QString, QString> stored =
            iniSection(SettingsStore::filePath(), QStringLiteral("Sync"));
        QCOMPARE(stored.value(QStringLiteral("Server")), m_tls->root().toString());
        // After refusal, Fingerprint and Book are stored empty rather than missing; the (none)
        // default would show if they were missing.
        QCOMPARE(stored.value(QStringLiteral("Fingerprint"), QStringLiteral("(none)")),
                 trust ? fingerprint(digest) : QString());
        QCOMPARE(stored.value(QStringLiteral("Book"), QStringLiteral("(none)")),
                 trust ? m_tlsBook.toString() : QString());
    }

    // The fingerprint kept from before: the same certificate connects without a question;
    // another server's certificate is asked about again, and only the newly trusted one is
    // kept.
    void rememberedCertificate_data()
    {
        QTest::addColumn<bool>("otherServer");
        QTest::newRow("the same certificate: no question") << false;
        QTest::newRow("another certificate: asked again") << true;
    }
    void rememberedCertificate()
    {
        if (!m_tls)
            QSKIP(qPrintable(m_missingTls));
        QFETCH(bool, otherServer);
        // Chooses the server to connect to: the one whose fingerprint is stored, or the one with a
        // different certificate.
        const RadicaleServer& server = otherServer ? *m_otherTls : *m_tls;
        const QUrl book = otherServer ? m_otherTlsBook : m_tlsBook;
        const QString bookName = otherServer ? QStringLiteral("趣味") : QStringLiteral("家族");
        // Stores an account for m_tls together with its fingerprint before start, as an earlier OK
        // would have. No password is stored, so it is typed below.
        f->setSetting(QStringLiteral("Sync"), QStringLiteral("Server"), m_tls->root().toString());
        f->setSetting(QStringLiteral("Sync"), QStringLiteral("User"), RadicaleServer::user());
        f->setSetting(QStringLiteral("Sync"), QStringLiteral("Fingerprint"),
                      fingerprint(m_tls->certificateSha256()));
        start();
        whenOpens<Frm_SyncAccount>([&](Frm_SyncAccount* d) {
            const auto closeAnyway = qScopeGuard([d] { d->close(); });
            // The stored server fills the field when the window opens.
            QCOMPARE(control<QLineEdit>(d, "Txt_SyncServer")->text(), m_tls->root().toString());
            if (otherServer) {
                // Switching to the other server. Its certificate does not match the stored
                // fingerprint, so a Yes is queued for the question that follows.
                typeInto(control<QLineEdit>(d, "Txt_SyncServer"), server.root().toString());
                f->dialogs.answer(QMessageBox::Yes);
            }
            // Only the password is typed; the user name comes from the stored settings.
            typeInto(control<QLineEdit>(d, "Txt_SyncPassword"), RadicaleServer::password());
            tryConnection(d);
            QCOMPARE(bookRows(d), (QList<QStringList>{{bookName, book.toString()}}));
            f->dialogs.answer(QMessageBox::Ok);
            QTest::mouseClick(control<QPushButton>(d, "Cmd_OK"), Qt::LeftButton);
        });
        clickMenuItem(w, "Mnu_Setting", w->Mnu_SyncAccount);
        QStringList expected;
        if (otherServer)
            expected << trustQuestion(server.certificateSha256());
        expected << KeyringMissing;
        // texts() lists every box's text in order. The same certificate adds no question, so only
        // the keyring notice remains.
        QCOMPARE(f->dialogs.texts(), expected);
        if (otherServer) {
            verifyBox(f->dialogs.boxes[0], expected[0], QMessageBox::Warning,
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        }
        const QMap<QString, QString> stored =
            iniSection(SettingsStore::filePath(), QStringLiteral("Sync"));
        QCOMPARE(stored.value(QStringLiteral("Server")), server.root().toString());
        // The stored fingerprint is replaced by the newly trusted one.
        QCOMPARE(stored.value(QStringLiteral("Fingerprint")),
                 fingerprint(server.certificateSha256()));
        QCOMPARE(stored.value(QStringLiteral("Book")), book.toString());
    }

    // Locked, the window cannot be reached: the menu item is greyed, and the accessibility
    // action a screen reader uses (which reaches a greyed item too) opens nothing.
    void lockedOpensNothing()
    {
        // Seq -1 together with a stored password hash puts the program in the locked state checked
        // below.
        f->setSetting(QStringLiteral("Security"), QStringLiteral("Seq"), QStringLiteral("-1"));
        f->setSetting(QStringLiteral("Security"), QStringLiteral("Pass"),
                      Password::hash(QStringLiteral("pw")));
        start();
        // After start, SecurityLocked holds -1, the locked value.
        QCOMPARE(f->state.SecurityLocked, qint16(-1));
        // The menu item is greyed, so a mouse click could not open the window.
        QVERIFY(!w->Mnu_SyncAccount->isEnabled());

        // Whatever opens is recorded and closed at once, so nothing blocks.
        QStringList opened;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&opened] {
            // Only modal widgets are caught. Their object names are recorded, so a window that
            // opened by mistake shows up by name in the failed comparison.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << modal->objectName();
                modal->close();
            }
        });
        // Checks every 10 ms, so a modal window's own event loop runs this timer and ends almost
        // at once.
        closer.start(10);
        // The menu's accessible interface exposes its items as children, matched here by the name
        // shown, ellipsis included.
        QAccessibleInterface* settings = QAccessible::queryAccessibleInterface(
            w->findChild<QMenu*>(QStringLiteral("Mnu_Setting")));
        QAccessibleInterface* item = nullptr;
        for (int i = 0; i < settings->childCount(); ++i) {
            if (settings->child(i)->text(QAccessible::Name) == u"同期の設定...")
                item = settings->child(i);
        }
        QVERIFY(item && item->actionInterface());
        // Presses the item through accessibility, which is not stopped by the greyed state. The
        // window code itself has to refuse.
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // One pass delivers anything the press queued. A window opened right away would already
        // have been caught by the timer inside its own event loop.
        QCoreApplication::processEvents();
        QCOMPARE(opened, QStringList());
        // No Frm_SyncAccount child exists either, so none was created and left hidden.
        QVERIFY(!w->findChild<Frm_SyncAccount*>());
    }

private:
    // The status shown when the server refuses the user name or the password.
    static inline const QString UnauthorizedText =
        QStringLiteral("アドレス帳の検索に失敗しました。ユーザー名かパスワードが違います。");
};

// Prepares the environment before QApplication exists, so the platform and any library it loads
// see the changed environment from the start.
int main(int argc, char** argv)
{
    // No session bus, and none that the keyring libraries could find or start on their own:
    // the password stays in memory, whatever the desktop this test runs on.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    // A fresh, empty runtime directory holds no bus socket for a library to find. QTemporaryDir
    // removes it when main returns, after qExec has finished.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    // Test functions run in declaration order: the _data function of a test feeds it one row at a
    // time.
    TstSyncAccount test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_syncaccount.moc"
