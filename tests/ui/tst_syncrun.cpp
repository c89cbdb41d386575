// 同期する in the main window as a person uses it: Ctrl+Shift+S with the account set up, against
// a real CardDAV server (Radicale). What the book sends reaches another book through the server;
// the summary box says what travelled; the password is asked once when none is kept; without
// an account the box says where to set it up; locked, the key does nothing. A progress window
// with キャンセル; syncs at start (after the lock is lifted), on the timer and before closing.
#include "../sync/RadicaleServer.h"
#include "TestSupport.h"

#include "core/Password.h"
#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "platform/BusyCursor.h"
#include "platform/SecretStore.h"
#include "sync/CardDavClient.h"
#include "sync/SyncEngine.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"
#include "ui/sync/Frm_SyncConflicts.h"
#include "ui/sync/Frm_SyncProgress.h"
#include "ui/sync/SyncAccount.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace
{

// Another book syncing with the same address book: a copy of the fixture's database (with its
// places) in a folder of its own, synced through the engine directly.
struct OtherBook {
    QTemporaryDir dir;
    ContactDb db;

    bool open(const QString& from)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("Memora.mdb"));
        return QFile::copy(from, path) && db.open(path) == ContactDb::OpenStatus::Ok;
    }

    SyncEngine::Summary sync(const QUrl& book)
    {
        CardDavClient client;
        client.setCredentials(RadicaleServer::user(), RadicaleServer::password());
        SyncEngine::Settings settings;
        settings.book = book;
        settings.photoFolder = QDir(dir.path()).filePath(QStringLiteral("photos"));
        settings.today = QStringLiteral("2026/12/13");
        settings.confirm = [](const SyncEngine::Guard&) { return true; };
        SyncEngine engine(db, client, settings);
        SyncEngine::Summary out;
        QEventLoop loop;
        engine.run([&](SyncEngine::Summary s) {
            out = std::move(s);
            loop.quit();
        });
        loop.exec();
        return out;
    }
};

QString summaryText(int receivedNew, int receivedChanged, int receivedDeleted, int sentNew,
                    int sentChanged, int sentDeleted)
{
    return QStringLiteral("同期しました。\n\n"
                          "受け取った人: 新しい人 %1 人、変わった人 %2 人、削除 %3 人\n"
                          "送った人: 新しい人 %4 人、変わった人 %5 人、削除 %6 人")
        .arg(receivedNew)
        .arg(receivedChanged)
        .arg(receivedDeleted)
        .arg(sentNew)
        .arg(sentChanged)
        .arg(sentDeleted);
}

template <typename T> T* control(QWidget* window, const QString& name)
{
    T* found = window->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// A man met at the place with code 1.
Person man(const QString& nickName)
{
    Person p;
    p.set(Field::NickName, nickName);
    p.set(Field::Sex, 1);
    p.set(Field::Place, 1);
    return p;
}

// The table's rows: person, field, the book's value, the server's value.
QList<QStringList> conflictRows(QWidget* d)
{
    auto* table = control<QTableWidget>(d, QStringLiteral("Tbl_SyncConflicts"));
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        rows << cells;
    }
    return rows;
}

const QString ConflictLine = QStringLiteral("\n\nこのパソコンとサーバーの両方で変えられた人: 1 人"
                                            "（どちらの値にするかを次の画面で選んでください）");

// A server that takes every connection and never answers, set up as the account's server with
// its password kept: a sync against it stays on its way until the server goes.
struct SilentServer {
    QTcpServer server;
    QList<QTcpSocket*> held;

    bool listen(AppFixture& f)
    {
        if (!server.listen(QHostAddress::LocalHost))
            return false;
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                held << socket;
        });
        SyncAccount account;
        account.server = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
        account.user = QStringLiteral("anna");
        account.book = account.server + QStringLiteral("anna/book/");
        SecretStore::write(SyncAccount::passwordKey(), QStringLiteral("kagi"));
        return account.write(f.settings);
    }
    // The server goes away: a sync waiting for it ends.
    void close()
    {
        server.close();
        for (QTcpSocket* socket : std::as_const(held))
            socket->abort();
    }
};

const QString PasswordPrompt = QStringLiteral("同期のパスワードを入力して下さい。");

} // namespace

class TstSyncRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<RadicaleServer> m_server;
    QString m_missing;
    int m_books = 0;
    QUrl m_book;
    std::unique_ptr<AppFixture> f;
    Frm_Main* w = nullptr;

    void start()
    {
        w = f->start();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    // The account as 同期の設定 stores it (with what `adjust` changes), and the password in the
    // secret store.
    void setAccount(const std::function<void(SyncAccount&)>& adjust = {})
    {
        SyncAccount account;
        account.server = m_server->root().toString();
        account.user = RadicaleServer::user();
        account.book = m_book.toString();
        account.bookName = QStringLiteral("本");
        if (adjust)
            adjust(account);
        QVERIFY(account.write(f->settings));
        SecretStore::write(SyncAccount::passwordKey(), RadicaleServer::password());
    }

    // The cards of the test's address book as the server keeps them.
    QStringList serverCards()
    {
        CardDavClient client;
        client.setCredentials(RadicaleServer::user(), RadicaleServer::password());
        QList<QUrl> hrefs;
        QEventLoop loop;
        client.listEtags(m_book, [&](DavResult<QList<CardEtag>> r) {
            for (const CardEtag& c : r ? *r : QList<CardEtag>())
                hrefs << c.href;
            loop.quit();
        });
        loop.exec();
        QStringList out;
        if (hrefs.isEmpty())
            return out;
        client.multiget(m_book, hrefs, [&](DavResult<MultigetAnswer> r) {
            for (const RemoteCard& c : r ? r->cards : QList<RemoteCard>())
                out << QString::fromUtf8(c.vcard);
            loop.quit();
        });
        loop.exec();
        return out;
    }

    // Ctrl+Shift+S, and the event loop until the sync has ended and its results were shown.
    void pressSync()
    {
        bool ended = false;
        QEventLoop loop;
        const auto connection = connect(w, &Frm_Main::syncEnded, &loop, [&] {
            ended = true;
            loop.quit();
        });
        // The key goes to the active window: a window closed just before hands it back.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        if (!ended)
            loop.exec();
        disconnect(connection);
    }

private slots:
    void initTestCase()
    {
        m_missing = RadicaleServer::missing();
        if (!m_missing.isEmpty())
            return;
        m_server = std::make_unique<RadicaleServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
    }
    void init()
    {
        f = std::make_unique<AppFixture>();
        f->addPlace(1, QStringLiteral("駅前"));
        f->addPlace(2, QStringLiteral("会社"));
        SecretStore::remove(SyncAccount::passwordKey());
        if (!m_server)
            return;
        // An address book of its own for each test.
        QString error;
        m_book = m_server->createAddressBook(QStringLiteral("book%1").arg(++m_books),
                                             QStringLiteral("本"), &error);
        QVERIFY2(m_book.isValid(), qPrintable(error));
    }
    void cleanup()
    {
        verifyNothingLeftOver(*f);
        f.reset();
        w = nullptr;
        QVERIFY(!BusyCursor::isOn());
    }

    // A person of the book reaches another book through the server; the password is taken
    // from the secret store, or asked once (masked) and kept for this run.
    void sendsAPersonAndSaysSo_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("password kept in the secret store") << true;
        QTest::newRow("password asked") << false;
    }
    void sendsAPersonAndSaysSo()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        QFETCH(bool, kept);
        OtherBook other;
        QVERIFY(other.open(f->path(QStringLiteral("Memora.mdb"))));
        ContactRow taro;
        taro.id = 1;
        taro.nickName = QStringLiteral("たろう");
        taro.name = QStringLiteral("山田　太郎");
        f->addContact(taro);
        setAccount();
        if (!kept) {
            SecretStore::remove(SyncAccount::passwordKey());
            f->dialogs.answerInput(RadicaleServer::password());
        }
        f->dialogs.answer(QMessageBox::Ok);
        start();
        pressSync();

        const int asked = kept ? 0 : 1;
        QCOMPARE(f->dialogs.boxes.size(), asked + 1);
        if (!kept) {
            QVERIFY(f->dialogs.boxes[0].isInput);
            QVERIFY(f->dialogs.boxes[0].masked);
            QCOMPARE(f->dialogs.boxes[0].text, PasswordPrompt);
        }
        verifyBox(f->dialogs.boxes[asked], summaryText(0, 0, 0, 1, 0, 0), QMessageBox::Information);

        const SyncEngine::Summary there = other.sync(m_book);
        QVERIFY2(there.ok, qPrintable(there.error));
        QCOMPARE(there.receivedNew, 1);
        const auto people = ContactStore(other.db).person(1);
        QVERIFY(people && *people);
        QCOMPARE((*people)->text(Field::NickName), QStringLiteral("たろう"));
        QCOMPARE((*people)->text(Field::Name), QStringLiteral("山田　太郎"));

        // A second sync asks no more: nothing to send, nothing received.
        f->dialogs.answer(QMessageBox::Ok);
        pressSync();
        QCOMPARE(f->dialogs.boxes.size(), asked + 2);
        verifyBox(f->dialogs.boxes[asked + 1], summaryText(0, 0, 0, 0, 0, 0),
                  QMessageBox::Information);
    }

    // What another book sent comes into the list.
    void receivesAPersonIntoTheList()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        OtherBook other;
        QVERIFY(other.open(f->path(QStringLiteral("Memora.mdb"))));
        Person ken;
        ken.set(Field::NickName, QStringLiteral("けん"));
        ken.set(Field::Sex, 1);
        ken.set(Field::Place, 2);
        QVERIFY(ContactStore(other.db).insert(1, ken, QStringLiteral("2026/12/01")));
        QVERIFY(other.sync(m_book).ok);
        setAccount();
        f->dialogs.answer(QMessageBox::Ok);
        start();
        QCOMPARE(listTexts(w->Lst_Name), QStringList());
        pressSync();
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], summaryText(1, 0, 0, 0, 0, 0), QMessageBox::Information);
        QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("けん")});
    }

    // The same field changed here and on the server: the window shows both values; the
    // server's chosen by clicks and OK stores it, キャンセル leaves the conflict for the next
    // sync, which shows it again.
    void conflictIsTheUsersChoice_data()
    {
        QTest::addColumn<QString>("choice"); // server, local, cancel
        QTest::addColumn<QString>("kept");   // the book's note afterwards
        QTest::addColumn<QString>("next");   // the summary of the sync after
        QTest::newRow("the server's value") << "server"
                                            << "向こうで書いた" << summaryText(0, 0, 0, 0, 0, 0);
        QTest::newRow("the book's value") << "local"
                                          << "ここで書いた" << summaryText(0, 0, 0, 0, 1, 0);
        QTest::newRow("cancelled")
            << "cancel"
            << "ここで書いた" << summaryText(0, 0, 0, 0, 0, 0) + ConflictLine;
    }
    void conflictIsTheUsersChoice()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        QFETCH(QString, choice);
        QFETCH(QString, kept);
        QFETCH(QString, next);
        OtherBook other;
        QVERIFY(other.open(f->path(QStringLiteral("Memora.mdb"))));
        Person hana;
        hana.set(Field::NickName, QStringLiteral("はな"));
        hana.set(Field::Sex, 1);
        hana.set(Field::Place, 1);
        hana.set(Field::Tel, QStringLiteral("03-1111-2222"));
        QVERIFY(ContactStore(other.db).insert(1, hana, QStringLiteral("2026/12/01")));
        QVERIFY(other.sync(m_book).ok);
        setAccount();
        f->dialogs.answer(QMessageBox::Ok);
        start();
        pressSync();
        QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("はな")});

        hana.set(Field::Bikou, QStringLiteral("向こうで書いた"));
        QVERIFY(ContactStore(other.db).update(1, hana, true, QStringLiteral("2026/12/13")));
        QVERIFY(other.sync(m_book).ok);
        const ContactId here = f->scalar(QStringLiteral("SELECT ID FROM TB_MstData")).toLongLong();
        ContactStore book(*f->state.ContactDb);
        Person mine = **book.person(here);
        mine.set(Field::Bikou, QStringLiteral("ここで書いた"));
        mine.set(Field::Id, QVariant());
        QVERIFY(book.update(here, mine, true, QStringLiteral("2026/12/13")));

        const QList<QStringList> shown{{QStringLiteral("はな"), QStringLiteral("備考"),
                                        QStringLiteral("ここで書いた"),
                                        QStringLiteral("向こうで書いた")}};
        f->dialogs.answer(QMessageBox::Ok);
        whenOpens<Frm_SyncConflicts>([&](Frm_SyncConflicts* d) {
            const auto closeAnyway = qScopeGuard([d] { d->close(); });
            QCOMPARE(conflictRows(d), shown);
            auto* local = control<QRadioButton>(d, QStringLiteral("Op_SyncLocal0"));
            auto* server = control<QRadioButton>(d, QStringLiteral("Op_SyncServer0"));
            QCOMPARE(local->text(), QStringLiteral("このパソコンの値"));
            QCOMPARE(server->text(), QStringLiteral("サーバーの値"));
            // Nothing chosen for the user.
            QVERIFY(!local->isChecked() && !server->isChecked());
            if (choice == u"server" || choice == u"local") {
                QRadioButton* chosen = choice == u"server" ? server : local;
                QTest::mouseClick(chosen, Qt::LeftButton, {}, QPoint(8, chosen->height() / 2));
                QVERIFY(chosen->isChecked());
                QVERIFY(!(choice == u"server" ? local : server)->isChecked());
                QTest::mouseClick(control<QPushButton>(d, QStringLiteral("Cmd_OK")),
                                  Qt::LeftButton);
            } else {
                QTest::mouseClick(control<QPushButton>(d, QStringLiteral("Cmd_Cancel")),
                                  Qt::LeftButton);
            }
        });
        pressSync();
        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[1], summaryText(0, 0, 0, 0, 0, 0) + ConflictLine,
                  QMessageBox::Information);
        QCOMPARE(f->scalar(QStringLiteral("SELECT Bikou FROM TB_MstData")).toString(), kept);

        // The next sync: after a choice the two agree, and the other book has the value kept;
        // cancelled, the conflict is there again.
        f->dialogs.answer(QMessageBox::Ok);
        if (choice == u"cancel") {
            whenOpens<Frm_SyncConflicts>([&](Frm_SyncConflicts* d) {
                const auto closeAnyway = qScopeGuard([d] { d->close(); });
                QCOMPARE(conflictRows(d), shown);
                QTest::keyClick(d, Qt::Key_Escape);
            });
        }
        pressSync();
        QCOMPARE(f->dialogs.boxes.size(), 3);
        verifyBox(f->dialogs.boxes[2], next, QMessageBox::Information);
        QCOMPARE(f->scalar(QStringLiteral("SELECT Bikou FROM TB_MstData")).toString(), kept);
        if (choice != u"cancel") {
            QVERIFY(other.sync(m_book).ok);
            QCOMPARE((*ContactStore(other.db).person(1))->text(Field::Bikou), kept);
        }
    }

    // While a sync is on its way, the maintenance window (which compacts and restores the
    // file) waits: choosing it says so and opens nothing.
    void maintenanceWaitsForARunningSync()
    {
        // A server that takes the connection and never answers keeps the sync on its way.
        SilentServer silent;
        const QList<QTcpSocket*>& held = silent.held;
        QVERIFY(silent.listen(*f));
        start();

        bool ended = false;
        connect(w, &Frm_Main::syncEnded, this, [&] { ended = true; });
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!held.isEmpty());
        QVERIFY(!ended);

        f->dialogs.answer(QMessageBox::Ok);
        auto* menu = w->findChild<QMenu*>(u"Mnu_Setting"_qs);
        QMenuBar* bar = w->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(w->Mnu_SetData).center());
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], u"同期しています。終わってからもう一度選んでください。"_qs,
                  QMessageBox::Information);

        // The server goes away: the sync ends with its message.
        f->dialogs.answer(QMessageBox::Ok);
        QEventLoop loop;
        connect(w, &Frm_Main::syncEnded, &loop, &QEventLoop::quit);
        silent.close();
        if (!ended)
            loop.exec();
        QVERIFY(ended);
        QCOMPARE(f->dialogs.boxes.size(), 2);
        QVERIFY2(f->dialogs.boxes[1].text.startsWith(u"同期できませんでした。\n"_qs),
                 qPrintable(f->dialogs.boxes[1].text));
    }

    // The server refuses the password: its message, and nothing changed.
    void wrongPasswordSaysWhy()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        setAccount();
        SecretStore::write(SyncAccount::passwordKey(), QStringLiteral("kagi-1357"));
        f->dialogs.answer(QMessageBox::Ok);
        start();
        pressSync();
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0],
                  QStringLiteral("同期できませんでした。\n変更の取得に失敗しました。"
                                 "ユーザー名かパスワードが違います。"),
                  QMessageBox::Warning);
    }

    void withoutAnAccountSaysWhereToSetItUp()
    {
        f->dialogs.answer(QMessageBox::Ok);
        start();
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0],
                  QStringLiteral("同期するアドレス帳が設定されていません。\n"
                                 "設定メニューの「同期の設定...」で設定してください。"),
                  QMessageBox::Information);
        QVERIFY(!BusyCursor::isOn());
    }

    // Locked, the key starts nothing: no box, no busy pointer, nothing on the server.
    void lockedSyncsNothing()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        f->setSetting(QStringLiteral("Security"), QStringLiteral("Seq"), QStringLiteral("-1"));
        f->setSetting(QStringLiteral("Security"), QStringLiteral("Pass"),
                      Password::hash(QStringLiteral("pw")));
        OtherBook other;
        QVERIFY(other.open(f->path(QStringLiteral("Memora.mdb"))));
        ContactRow taro;
        taro.nickName = QStringLiteral("たろう");
        f->addContact(taro);
        setAccount();
        start();
        QCOMPARE(f->state.SecurityLocked, qint16(-1));
        QVERIFY(!w->Mnu_Sync->isEnabled());
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(f->dialogs.boxes.size(), 0);
        QVERIFY(!BusyCursor::isOn());
        const SyncEngine::Summary there = other.sync(m_book);
        QVERIFY2(there.ok, qPrintable(there.error));
        QCOMPARE(there.receivedNew, 0);
    }

    // While a sync waits for the server, its window shows what it does and the main window
    // stays usable; キャンセル, or Esc in that window, stops it and says so.
    void progressWindowCancels_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("キャンセル clicked") << false;
        QTest::newRow("Esc pressed") << true;
    }
    void progressWindowCancels()
    {
        QFETCH(bool, byKey);
        SilentServer silent;
        const QList<QTcpSocket*>& held = silent.held;
        QVERIFY(silent.listen(*f));
        ContactRow taro;
        taro.nickName = u"たろう"_qs;
        taro.name = u"山田　太郎"_qs;
        f->addContact(taro);
        start();

        bool ended = false;
        connect(w, &Frm_Main::syncEnded, this, [&] { ended = true; });
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!held.isEmpty());
        Frm_SyncProgress* progress = nullptr;
        QTRY_VERIFY((progress = w->findChild<Frm_SyncProgress*>(u"Frm_SyncProgress"_qs)) &&
                    progress->isVisible());
        QCOMPARE(control<QLabel>(progress, u"Lbl_SyncWhat"_qs)->text(),
                 u"サーバーの変更を調べています"_qs);
        auto* bar = control<QProgressBar>(progress, u"Prg_Sync"_qs);
        QCOMPARE(std::pair(bar->minimum(), bar->maximum()), std::pair(0, 0));
        QVERIFY(!BusyCursor::isOn());

        // The main window goes on: a click on the row shows the person's card.
        auto* list = control<ContactList>(w, u"Lst_Name"_qs);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
        QCOMPARE(w->Lab_NickName->text(), u"たろう"_qs);
        QVERIFY(!ended);

        f->dialogs.answer(QMessageBox::Ok);
        if (byKey) {
            progress->activateWindow();
            QTest::keyClick(progress, Qt::Key_Escape);
        } else {
            QTest::mouseClick(control<QPushButton>(progress, u"Cmd_SyncCancel"_qs), Qt::LeftButton);
        }
        QTRY_VERIFY(ended);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(
            f->dialogs.boxes[0],
            u"同期を途中で取り消しました。ここまでに受け取った変更はアドレス帳に入っています。"
            u"残りは次の同期で続けます。"_qs,
            QMessageBox::Information);
        QTRY_VERIFY(!w->findChild<Frm_SyncProgress*>(u"Frm_SyncProgress"_qs));
        // The next sync can start.
        QVERIFY(w->Mnu_Sync->isEnabled());
    }

    // With 起動する時と終了する時に同期する the sync at start waits behind the lock and runs once
    // it is lifted; a sync the user did not ask for says nothing when there is nothing to look at.
    void syncAtStartWaitsForTheUnlock()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        OtherBook other;
        QVERIFY(other.open(f->path(u"Memora.mdb"_qs)));
        Person haruto;
        haruto.set(Field::NickName, u"はると"_qs);
        haruto.set(Field::Sex, 1);
        haruto.set(Field::Place, 2);
        QVERIFY(ContactStore(other.db).insert(1, haruto, u"2026/12/01"_qs));
        const SyncEngine::Summary sent = other.sync(m_book);
        QVERIFY2(sent.ok && sent.sentNew == 1, qPrintable(sent.error));

        f->setSetting(u"Security"_qs, u"Seq"_qs, u"-1"_qs);
        f->setSetting(u"Security"_qs, u"Pass"_qs, Password::hash(u"pw"_qs));
        setAccount([](SyncAccount& account) { account.atStartAndClose = true; });
        bool ended = false;
        start();
        connect(w, &Frm_Main::syncEnded, this, [&] { ended = true; });
        // Give a sync every chance to run: none does.
        QTest::qWait(300);
        QVERIFY(!ended);
        QVERIFY(!w->findChild<Frm_SyncProgress*>(u"Frm_SyncProgress"_qs));
        QCOMPARE(f->scalar(u"SELECT COUNT(*) FROM TB_MstData"_qs).toInt(), 0);

        f->dialogs.answerInput(u"pw"_qs);
        QTest::mouseClick(control<QToolButton>(w, u"Cmd_Sec"_qs), Qt::LeftButton);
        QCOMPARE(f->state.SecurityLocked, qint16(0));
        QTRY_VERIFY(ended);
        // The lock's own question, and nothing from the sync.
        QCOMPARE(f->dialogs.boxes.size(), 1);
        QCOMPARE(f->dialogs.boxes[0].text,
                 u"セキュリティを解除します。パスワードを入力して下さい。"_qs);
        QCOMPARE(listTexts(w->Lst_Name), QStringList{u"はると"_qs});
    }

    // Every few minutes as the account says; the timer's sync brings the other book's person.
    void syncOnTheTimer()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        setAccount([](SyncAccount& account) { account.minutes = 15; });
        start();
        auto* timer = w->findChild<QTimer*>(u"Tmr_Sync"_qs);
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 15 * 60 * 1000);

        OtherBook other;
        QVERIFY(other.open(f->path(u"Memora.mdb"_qs)));
        const Person jiro = man(u"じろう"_qs);
        QVERIFY(ContactStore(other.db).insert(1, jiro, u"2026/12/01"_qs));
        QVERIFY(other.sync(m_book).ok);

        bool ended = false;
        connect(w, &Frm_Main::syncEnded, this, [&] { ended = true; });
        // Not a quarter of an hour for a test: the same timer, sooner.
        timer->setInterval(50);
        QTRY_VERIFY(ended);
        timer->stop();
        QCOMPARE(f->dialogs.boxes.size(), 0);
        QCOMPARE(listTexts(w->Lst_Name), QStringList{u"じろう"_qs});
    }

    // With 起動する時と終了する時に同期する, closing the program sends what changed first, then
    // closes.
    void syncBeforeClosing()
    {
        if (!m_server)
            QSKIP(qPrintable(m_missing));
        setAccount([](SyncAccount& account) { account.atStartAndClose = true; });
        bool ended = false;
        start();
        connect(w, &Frm_Main::syncEnded, this, [&] { ended = true; });
        QTRY_VERIFY(ended);

        // A person added while the window is open.
        const Person saburo = man(u"さぶろう"_qs);
        QVERIFY(ContactStore(*f->state.ContactDb).insert(1, saburo, u"2026/12/13"_qs));
        // Bye!, and はい to the question.
        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(w->Cmd_Exit, Qt::LeftButton);
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(f->dialogs.boxes.size(), 1);
        QCOMPARE(f->dialogs.boxes[0].text,
                 u"「　"_qs + f->state.AppTitle + u"　」を終了します。よろしいですか？"_qs);

        const QStringList cards = serverCards();
        QCOMPARE(cards.size(), 1);
        QVERIFY2(cards[0].contains(u"NICKNAME:さぶろう"_qs), qPrintable(cards[0]));
    }
};

int main(int argc, char** argv)
{
    // No session bus: the secret store keeps the password in this run's memory.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    TstSyncRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_syncrun.moc"
