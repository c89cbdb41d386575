// `pipora --sync` as a timer or a script runs it: no window, the password from a file only its
// owner can read, the exit status and the message on standard error.
#include "RadicaleServer.h"
#include "TestSupport.h"

#include "core/Settings.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "sync/CardDavClient.h"
#include "ui/sync/SyncAccount.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTest>

class TstSyncCli : public QObject
{
    Q_OBJECT

    struct Ran {
        int code = -1;
        QString out;
        QString err;
    };

    // The program copied into a folder of its own with the fixture's book beside it
    // (portable), the account of the fixture's settings naming `book`, and a file with the
    // password that only its owner can read.
    struct Portable {
        QTemporaryDir bin;
        QString program;
        QString database;
        QString secret;

        bool make(AppFixture& f, const RadicaleServer& server, const QUrl& book)
        {
            SyncAccount account;
            account.server = server.root().toString();
            account.user = RadicaleServer::user();
            account.book = book.toString();
            SettingsStore settings;
            program = bin.filePath(u"pipora"_qs);
            database = bin.filePath(u"Memora.mdb"_qs);
            secret = bin.filePath(u"password"_qs);
            QFile file(secret);
            if (!account.write(settings) || !QFile::copy(QStringLiteral(PIPORA_PROGRAM), program) ||
                !QFile::copy(f.path(u"Memora.mdb"_qs), database) ||
                !file.open(QIODevice::WriteOnly))
                return false;
            file.write(RadicaleServer::password().toUtf8() + "\n");
            file.close();
            return QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner);
        }
    };

    static QProcessEnvironment environment(AppFixture& f)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_qs, f.path(u"config"_qs));
        env.insert(u"ASAN_OPTIONS"_qs, u"detect_leaks=0"_qs);
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        return env;
    }

    // The portable program run with the fixture's settings.
    Ran runSync(AppFixture& f, const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(environment(f));
        p.start(program, QStringList{u"--sync"_qs} + arguments);
        if (!p.waitForFinished(-1))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // A server with an empty address book for each test.
    std::unique_ptr<RadicaleServer> m_server;
    QUrl book;

private slots:
    void init()
    {
        if (const QString missing = RadicaleServer::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        m_server = std::make_unique<RadicaleServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        book = m_server->createAddressBook(u"book"_qs, u"本"_qs, &error);
        QVERIFY2(book.isValid(), qPrintable(error));
    }
    void cleanup() { m_server.reset(); }

    void syncWithoutAWindow()
    {
        AppFixture f;
        f.addPlace(1, u"駅前"_qs);
        f.addContact({.id = 1, .nickName = u"たろう"_qs, .sex = 1, .place = 1});
        Portable portable;
        QVERIFY(portable.make(f, *m_server, book));
        const QString& program = portable.program;
        const QString& secret = portable.secret;
        const QTemporaryDir& bin = portable.bin;

        // A file others can read is refused.
        QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        Ran ran = runSync(f, program, {u"--password-file"_qs, secret});
        QCOMPARE(ran.code, 1);
        QCOMPARE(ran.err, u"ピポラ帳: パスワードのファイル「"_qs + secret +
                              u"」は持ち主だけが読めるようにしてください（chmod 600）。\n"_qs);

        // A wrong password: the server's refusal, nothing changed.
        const QString wrong = bin.filePath(u"wrong"_qs);
        QFile bad(wrong);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not-the-password\n");
        bad.close();
        QFile::setPermissions(wrong, QFile::ReadOwner | QFile::WriteOwner);
        ran = runSync(f, program, {u"--password-file"_qs, wrong});
        QCOMPARE(ran.code, 1);
        QVERIFY2(ran.err.contains(u"ユーザー名かパスワードが違います"_qs), qPrintable(ran.err));

        QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner);
        ran = runSync(f, program, {u"--password-file"_qs, secret});
        QVERIFY2(ran.code == 0, qPrintable(ran.err));
        // Changes since nothing, the card sent, and the server's version of it fetched back.
        QCOMPARE(ran.out, u"受信: 追加 0、変更 0、削除 0\n送信: 追加 1、変更 0、削除 0\n"
                          u"サーバーへの要求: 3 回\n"_qs);
        CardDavClient client;
        client.setCredentials(RadicaleServer::user(), RadicaleServer::password());
        QEventLoop loop;
        int cards = -1;
        client.listEtags(book, [&](DavResult<QList<CardEtag>> r) {
            cards = r ? int(r->size()) : -1;
            loop.quit();
        });
        loop.exec();
        QCOMPARE(cards, 1);
        // Nothing changed since: one request.
        ran = runSync(f, program, {u"--password-file"_qs, secret});
        QVERIFY2(ran.code == 0, qPrintable(ran.err));
        QCOMPARE(ran.out, u"受信: 追加 0、変更 0、削除 0\n送信: 追加 0、変更 0、削除 0\n"
                          u"サーバーへの要求: 1 回\n"_qs);

        // While the window holds the book, the command stays out.
        QLockFile held(bin.filePath(u"Memora.mdb.lock"_qs));
        QVERIFY(held.tryLock(0));
        ran = runSync(f, program, {u"--password-file"_qs, secret});
        QCOMPARE(ran.code, 1);
        QCOMPARE(ran.err,
                 u"ピポラ帳: ピポラ帳が開いているため同期できません。ウィンドウの「同期する」"
                 "を使うか、閉じてからもう一度実行してください。\n"_qs);
    }

    // The program killed while it sends the book: nothing of the book is lost, and the next
    // run sends the rest without a second card of anybody (the cards already there are known
    // by their UIDs), after which a run has nothing to do.
    void killedWhileSendingConverges()
    {
        constexpr int People = 120;
        AppFixture f;
        f.addPlace(1, u"駅前"_qs);
        for (int id = 1; id <= People; ++id)
            f.addContact({.id = id, .nickName = u"人%1"_qs.arg(id), .sex = 1, .place = 1});
        Portable portable;
        QVERIFY(portable.make(f, *m_server, book));
        const QString& program = portable.program;
        const QString& secret = portable.secret;

        QProcess p;
        p.setProcessEnvironment(environment(f));
        p.start(program, {u"--sync"_qs, u"--password-file"_qs, secret});
        QVERIFY(p.waitForStarted(-1));
        // Killed once part of the book is on the server, one card a request.
        while (m_server->storedCount(u"book"_qs) < People / 4 && p.state() == QProcess::Running)
            QTest::qWait(10);
        QVERIFY2(p.state() == QProcess::Running, "the sync ended before it could be killed");
        p.kill();
        QVERIFY(p.waitForFinished(-1));
        const int sentBefore = m_server->storedCount(u"book"_qs);
        QVERIFY2(sentBefore < People, qPrintable(QString::number(sentBefore)));

        Ran ran = runSync(f, program, {u"--password-file"_qs, secret});
        QVERIFY2(ran.code == 0, qPrintable(ran.err));
        QVERIFY2(ran.out.startsWith(u"受信: 追加 0、"_qs), qPrintable(ran.out));
        QCOMPARE(m_server->storedCount(u"book"_qs), People);
        ran = runSync(f, program, {u"--password-file"_qs, secret});
        QVERIFY2(ran.code == 0, qPrintable(ran.err));
        QCOMPARE(ran.out, u"受信: 追加 0、変更 0、削除 0\n送信: 追加 0、変更 0、削除 0\n"
                          u"サーバーへの要求: 1 回\n"_qs);

        ContactDb db;
        QCOMPARE(db.open(portable.database), ContactDb::OpenStatus::Ok);
        const auto everybody = ContactStore(db).everybody();
        QVERIFY(everybody);
        QCOMPARE(int(everybody->size()), People);
    }
};

QTEST_MAIN(TstSyncCli)
#include "tst_synccli.moc"
