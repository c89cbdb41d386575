// Two books kept in step through a real CardDAV server (Radicale): what one adds, changes and
// deletes reaches the other; different fields changed on both sides merge; the same field
// changed on both is a conflict that loses neither value; what a phone keeps that the book has
// no field for survives; a sync with nothing changed costs one request.
#include "RadicaleServer.h"
#include "TestSupport.h"

#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "db/SyncState.h"
#include "sync/CardDavClient.h"
#include "sync/ClientThread.h"
#include "sync/SyncEngine.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace
{

// One book: a program folder of its own with its database, and its connection.
struct Book {
    std::unique_ptr<AppFixture> fixture;
    ContactDb db;

    Book()
    {
        fixture = std::make_unique<AppFixture>(QDate(2026, 12, 13));
        fixture->addPlace(1, QStringLiteral("駅前"));
        fixture->addPlace(2, QStringLiteral("職場"));
    }
    bool open() { return db.open(fixture->path(u"Memora.mdb"_qs)) == ContactDb::OpenStatus::Ok; }
    QList<QVariantList> rows(const QString& columns) const
    {
        return fixture->rows(u"SELECT "_qs + columns + u" FROM TB_MstData ORDER BY NickName"_qs);
    }
};

} // namespace

class TstSyncEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<RadicaleServer> server;
    QUrl book;

    // What the guard asked, and what it answers.
    QList<SyncEngine::Guard> asked;
    bool allow = true;

    // How a sync is run: its client on the test's thread or on one of its own (as the window
    // runs it), the cards asked for a request, and what is done as it reports progress.
    struct How {
        bool ownThread = false;
        int batch = 0;
        std::function<void(SyncEngine&, int done, int total)> onProgress;
        std::function<bool()> holdWrites;
    };

    SyncEngine::Summary sync(Book& b) { return sync(b, How()); }
    SyncEngine::Summary sync(Book& b, const How& how)
    {
        CardDavClient local;
        std::unique_ptr<ClientThread> network;
        if (how.ownThread)
            network = std::make_unique<ClientThread>();
        CardDavClient& client = how.ownThread ? network->client() : local;
        client.setCredentials(RadicaleServer::user(), RadicaleServer::password());
        if (how.batch) {
            CardDavClient::Limits limits = client.limits();
            limits.multigetBatch = how.batch;
            client.setLimits(limits);
        }
        SyncEngine::Settings settings;
        settings.book = book;
        settings.newcomerSex = 0;
        settings.newcomerPlace = 2;
        settings.photoFolder = b.fixture->path(u"photos"_qs);
        settings.today = u"2026/12/13"_qs;
        settings.confirm = [this](const SyncEngine::Guard& g) {
            asked << g;
            return allow;
        };
        settings.holdWrites = how.holdWrites;
        SyncEngine engine(b.db, client, settings);
        if (how.onProgress)
            connect(&engine, &SyncEngine::progress, this, [&](const QString&, int done, int total) {
                how.onProgress(engine, done, total);
            });
        SyncEngine::Summary out;
        QEventLoop loop;
        engine.run([&](SyncEngine::Summary s) {
            out = std::move(s);
            loop.quit();
        });
        loop.exec();
        return out;
    }

    // People numbered from 1, all with the same place and sex.
    static void addPeople(Book& b, int count)
    {
        for (int n = 1; n <= count; ++n) {
            Person p;
            p.set(Field::NickName, u"人%1"_qs.arg(n));
            p.set(Field::Sex, n % 2);
            p.set(Field::Place, 1);
            p.set(Field::Handy, u"090-0000-%1"_qs.arg(n, 4, 10, QLatin1Char('0')));
            QVERIFY(ContactStore(b.db).insert(n, p, u"2026/12/01"_qs));
        }
    }

private slots:
    void init()
    {
        if (const QString missing = RadicaleServer::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        server = std::make_unique<RadicaleServer>();
        QString error;
        QVERIFY2(server->start(&error), qPrintable(error));
        book = server->createAddressBook(u"book"_qs, u"本"_qs, &error);
        QVERIFY2(book.isValid(), qPrintable(error));
    }
    void cleanup()
    {
        server.reset();
        asked.clear();
        allow = true;
    }

    // Added, changed and deleted on one book, then on the other.
    void changesTravel_data()
    {
        QTest::addColumn<bool>("ownThread");
        QTest::newRow("client on the caller's thread") << false;
        QTest::newRow("client on a thread of its own") << true;
    }
    void changesTravel()
    {
        QFETCH(bool, ownThread);
        const How how{ownThread};
        Book a;
        Book b;
        QVERIFY(a.open() && b.open());
        Person taro;
        taro.set(Field::NickName, u"たろう"_qs);
        taro.set(Field::Sex, 1);
        taro.set(Field::Place, 1);
        taro.set(Field::Name, u"山田　太郎"_qs);
        taro.set(Field::Furigana, u"やまだ　たろう"_qs);
        taro.set(Field::Handy, u"090-1111-2222"_qs);
        QVERIFY(ContactStore(a.db).insert(1, taro, u"2026/12/01"_qs));

        SyncEngine::Summary s = sync(a, how);
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(s.sentNew, 1);
        s = sync(b, how);
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(s.receivedNew, 1);
        QCOMPARE(b.rows(u"NickName, Sex, ContactPositionCD, Name, Furigana, Handy"_qs),
                 (QList<QVariantList>{{u"たろう"_qs, 1, 1, u"山田　太郎"_qs, u"やまだ　たろう"_qs,
                                       u"090-1111-2222"_qs}}));

        // Nothing changed: one request.
        s = sync(b, how);
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(s.requests, 1);

        // Changed on B, and the place renamed there: A follows.
        const ContactId onB = b.fixture->scalar(u"SELECT ID FROM TB_MstData"_qs).toLongLong();
        Person changed = **ContactStore(b.db).person(onB);
        changed.set(Field::Handy, u"070-3333-4444"_qs);
        changed.set(Field::Place, 2);
        QVERIFY(ContactStore(b.db).update(onB, changed, true, u"2026/12/13"_qs));
        s = sync(b, how);
        QVERIFY2(s.ok && s.sentChanged == 1, qPrintable(s.error));
        s = sync(a, how);
        QVERIFY2(s.ok && s.receivedChanged == 1, qPrintable(s.error));
        QCOMPARE(a.rows(u"NickName, ContactPositionCD, Handy"_qs),
                 (QList<QVariantList>{{u"たろう"_qs, 2, u"070-3333-4444"_qs}}));

        // Deleted on A: gone on B.
        QVERIFY(ContactStore(a.db).remove(1));
        s = sync(a, how);
        QVERIFY2(s.ok && s.sentDeleted == 1, qPrintable(s.error));
        s = sync(b, how);
        QVERIFY2(s.ok && s.receivedDeleted == 1, qPrintable(s.error));
        QCOMPARE(b.rows(u"NickName"_qs), QList<QVariantList>{});
    }

    // Different fields changed on both books merge; the same field changed on both is a
    // conflict: each book keeps its own value, the server keeps the first one sent, and the
    // conflict names both.
    void mergeAndConflict()
    {
        Book a;
        Book b;
        QVERIFY(a.open() && b.open());
        Person p;
        p.set(Field::NickName, u"はな"_qs);
        p.set(Field::Sex, 0);
        p.set(Field::Place, 1);
        p.set(Field::Tel, u"03-1111-2222"_qs);
        p.set(Field::MailAddress, u"hana@example.jp"_qs);
        QVERIFY(ContactStore(a.db).insert(1, p, u"2026/12/01"_qs));
        QVERIFY(sync(a).ok);
        QVERIFY(sync(b).ok);
        const ContactId onB = b.fixture->scalar(u"SELECT ID FROM TB_MstData"_qs).toLongLong();

        Person onA = **ContactStore(a.db).person(1);
        onA.set(Field::Tel, u"03-9999-0000"_qs);
        onA.set(Field::Bikou, u"Aで書いた"_qs);
        QVERIFY(ContactStore(a.db).update(1, onA, true, u"2026/12/13"_qs));
        Person onBPerson = **ContactStore(b.db).person(onB);
        onBPerson.set(Field::MailAddress, u"hana@example.net"_qs);
        onBPerson.set(Field::Bikou, u"Bで書いた"_qs);
        QVERIFY(ContactStore(b.db).update(onB, onBPerson, true, u"2026/12/13"_qs));

        QVERIFY(sync(a).ok);
        const SyncEngine::Summary s = sync(b);
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(s.conflicts.size(), 1);
        QCOMPARE(s.conflicts[0].nickName, u"はな"_qs);
        QCOMPARE(s.conflicts[0].fields.size(), 1);
        QCOMPARE(s.conflicts[0].fields[0].field, Field::Bikou);
        QCOMPARE(s.conflicts[0].fields[0].local, u"Bで書いた"_qs);
        QCOMPARE(s.conflicts[0].fields[0].server, u"Aで書いた"_qs);
        // B keeps its own version whole until the user chooses.
        QCOMPARE(
            b.rows(u"Tel, MailAddress, Bikou"_qs),
            (QList<QVariantList>{{u"03-1111-2222"_qs, u"hana@example.net"_qs, u"Bで書いた"_qs}}));
        QCOMPARE(
            a.rows(u"Tel, MailAddress, Bikou"_qs),
            (QList<QVariantList>{{u"03-9999-0000"_qs, u"hana@example.jp"_qs, u"Aで書いた"_qs}}));

        // Without the conflicting field, the two changes merge: B takes A's number, A B's mail.
        onBPerson.set(Field::Bikou, u"Aで書いた"_qs);
        QVERIFY(ContactStore(b.db).update(onB, onBPerson, true, u"2026/12/13"_qs));
        QVERIFY(sync(b).ok);
        QVERIFY(sync(a).ok);
        const QList<QVariantList> merged{
            {u"03-9999-0000"_qs, u"hana@example.net"_qs, u"Aで書いた"_qs}};
        QCOMPARE(b.rows(u"Tel, MailAddress, Bikou"_qs), merged);
        QCOMPARE(a.rows(u"Tel, MailAddress, Bikou"_qs), merged);
    }

    // The first sync of a book that holds people with an address book that holds cards, and a
    // sync that would delete many people, ask first: a refusal changes nothing; an approval
    // makes a copy of the book beside it first, never over Memora.bak.
    void guards()
    {
        Book a;
        Book b;
        QVERIFY(a.open() && b.open());
        for (const auto& [id, nick] : {std::pair{1, u"あ"_qs}, std::pair{2, u"い"_qs}}) {
            Person p;
            p.set(Field::NickName, nick);
            p.set(Field::Sex, 1);
            p.set(Field::Place, 1);
            QVERIFY(ContactStore(a.db).insert(qint16(id), p, u"2026/12/01"_qs));
        }
        Person u;
        u.set(Field::NickName, u"う"_qs);
        u.set(Field::Sex, 0);
        u.set(Field::Place, 1);
        QVERIFY(ContactStore(b.db).insert(1, u, u"2026/12/01"_qs));
        QVERIFY(sync(a).ok);
        QCOMPARE(asked.size(), 0); // the address book was empty

        allow = false;
        SyncEngine::Summary s = sync(b);
        QVERIFY(!s.ok);
        QCOMPARE(s.error, u"同期を取りやめました。アドレス帳は元のままです。"_qs);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].firstSync);
        QCOMPARE(asked[0].fromServer, 2);
        QCOMPARE(asked[0].toServer, 1);
        QCOMPARE(b.rows(u"NickName"_qs), (QList<QVariantList>{{u"う"_qs}}));

        allow = true;
        s = sync(b);
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(b.rows(u"NickName"_qs), (QList<QVariantList>{{u"あ"_qs}, {u"い"_qs}, {u"う"_qs}}));
        QVERIFY(QFileInfo(s.safetyCopy).dir() ==
                QFileInfo(b.fixture->path(u"Memora.mdb"_qs)).dir());
        QVERIFY(QFileInfo(s.safetyCopy).fileName().startsWith(u"Memora.sync-"_qs));
        QCOMPARE(QFile::permissions(s.safetyCopy),
                 QFile::permissions(b.fixture->path(u"Memora.mdb"_qs)));
        {
            ContactDb copy;
            QCOMPARE(copy.open(s.safetyCopy), ContactDb::OpenStatus::Ok);
            QCOMPARE(ContactStore(copy).everybody()->size(), 1); // the book as it was
        }

        // The address book emptied on the server: not taken as "delete everyone" unasked.
        CardDavClient other;
        other.setCredentials(RadicaleServer::user(), RadicaleServer::password());
        QEventLoop loop;
        QList<CardEtag> cards;
        other.listEtags(book, [&](DavResult<QList<CardEtag>> r) {
            if (r)
                cards = *r;
            loop.quit();
        });
        loop.exec();
        QCOMPARE(cards.size(), 3);
        for (const CardEtag& c : cards) {
            other.remove(c.href, c.etag, [&](DavResult<Removed>) { loop.quit(); });
            loop.exec();
        }
        asked.clear();
        allow = false;
        s = sync(b);
        QVERIFY(!s.ok);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].deletedHere, 3);
        QCOMPARE(b.rows(u"NickName"_qs).size(), 3);
    }

    // The card changed on the server between the look at the changes and the upload: the
    // server refuses the stale version (412), the card is fetched and merged, and the person
    // sent once more; both changes end up on the server and in the book.
    void changedMeanwhile()
    {
        Book b;
        QVERIFY(b.open());
        Person p;
        p.set(Field::NickName, u"じろう"_qs);
        p.set(Field::Sex, 1);
        p.set(Field::Place, 1);
        p.set(Field::Tel, u"03-1111-2222"_qs);
        p.set(Field::MailAddress, u"jiro@example.jp"_qs);
        QVERIFY(ContactStore(b.db).insert(1, p, u"2026/12/01"_qs));
        QVERIFY(sync(b).ok);

        // Another client changes the mail address on the server.
        CardDavClient other;
        other.setCredentials(RadicaleServer::user(), RadicaleServer::password());
        QEventLoop loop;
        QList<CardEtag> cards;
        other.listEtags(book, [&](DavResult<QList<CardEtag>> r) {
            if (r)
                cards = *r;
            loop.quit();
        });
        loop.exec();
        QCOMPARE(cards.size(), 1);
        QByteArray card = server->storedCard(u"book"_qs, cards[0].href.fileName());
        card.replace("jiro@example.jp", "jiro@example.net");
        bool put = false;
        other.put(cards[0].href, card, PutCondition::ifMatch(cards[0].etag),
                  [&](DavResult<PutAnswer> r) {
                      put = r.ok();
                      loop.quit();
                  });
        loop.exec();
        QVERIFY(put);
        // The book looked at the changes after that one, as if it had come meanwhile.
        QString latest;
        other.syncCollection(book, QString(), [&](DavResult<SyncChanges> r) {
            if (r)
                latest = r->token;
            loop.quit();
        });
        loop.exec();
        QVERIFY(SyncState::setSyncToken(b.db, latest));

        Person changed = **ContactStore(b.db).person(1);
        changed.set(Field::Tel, u"03-9999-8888"_qs);
        QVERIFY(ContactStore(b.db).update(1, changed, true, u"2026/12/13"_qs));
        const SyncEngine::Summary s = sync(b);
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(s.sentChanged, 1);
        QCOMPARE(b.rows(u"Tel, MailAddress"_qs),
                 (QList<QVariantList>{{u"03-9999-8888"_qs, u"jiro@example.net"_qs}}));
        const QString stored =
            QString::fromUtf8(server->storedCard(u"book"_qs, cards[0].href.fileName()));
        QVERIFY2(stored.contains(u"03-9999-8888"_qs) && stored.contains(u"jiro@example.net"_qs),
                 qPrintable(stored));
    }

    // A card another client put on the server, with what the book has no field for: after the
    // book changes the person, the server's card still holds all of it.
    void phoneFieldsSurvive()
    {
        Book b;
        QVERIFY(b.open());
        CardDavClient phone;
        phone.setCredentials(RadicaleServer::user(), RadicaleServer::password());
        const QByteArray card =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nFN:鈴木 一郎\r\n"
            "N:鈴木;一郎;;;\r\nTEL;TYPE=CELL:090-1111-2222\r\n"
            "TEL;TYPE=FAX:03-1111-2223\r\nEMAIL:a@example.jp\r\n"
            "EMAIL:b@example.jp\r\nEMAIL:c@example.jp\r\nORG:株式会社サンプル\r\n"
            "CATEGORIES:友達\r\nEND:VCARD\r\n";
        QEventLoop loop;
        bool put = false;
        phone.put(book.resolved(QUrl(u"phone-1.vcf"_qs)), card, PutCondition::create(),
                  [&](DavResult<PutAnswer> r) {
                      put = r.ok();
                      loop.quit();
                  });
        loop.exec();
        QVERIFY(put);

        SyncEngine::Summary s = sync(b);
        QVERIFY2(s.ok && s.receivedNew == 1, qPrintable(s.error));
        // No sex and no place of the book on the card: the newcomers' choices, listed.
        QCOMPARE(s.newcomers, QStringList{u"一郎"_qs});
        QCOMPARE(b.rows(u"NickName, Sex, ContactPositionCD, Handy, MailAddress, MailAddress2"_qs),
                 (QList<QVariantList>{{u"一郎"_qs, 0, 2, u"090-1111-2222"_qs, u"a@example.jp"_qs,
                                       u"b@example.jp"_qs}}));

        const ContactId id = b.fixture->scalar(u"SELECT ID FROM TB_MstData"_qs).toLongLong();
        Person p = **ContactStore(b.db).person(id);
        p.set(Field::Handy, u"080-5555-6666"_qs);
        QVERIFY(ContactStore(b.db).update(id, p, true, u"2026/12/13"_qs));
        s = sync(b);
        QVERIFY2(s.ok && s.sentChanged == 1, qPrintable(s.error));
        const QString stored = QString::fromUtf8(server->storedCard(u"book"_qs, u"phone-1.vcf"_qs));
        for (const QString& kept : {u"TEL;TYPE=FAX:03-1111-2223"_qs, u"EMAIL:c@example.jp"_qs,
                                    u"ORG:株式会社サンプル"_qs, u"UID:phone-1"_qs})
            QVERIFY2(stored.contains(kept), qPrintable(stored));
        QVERIFY2(stored.contains(u"080-5555-6666"_qs) && !stored.contains(u"090-1111-2222"_qs),
                 qPrintable(stored));
        QVERIFY2(stored.contains(u"友達"_qs) && stored.contains(u"職場"_qs), qPrintable(stored));
    }

    // While another window holds the book, the server's changes wait; they are written once it
    // lets go.
    void writesWaitForTheBook()
    {
        Book a;
        Book b;
        QVERIFY(a.open() && b.open());
        addPeople(a, 3);
        QVERIFY(sync(a).ok);

        bool held = true;
        int looks = 0;
        int peopleWhileHeld = -1;
        How how;
        how.ownThread = true;
        how.holdWrites = [&] {
            ++looks;
            // Long enough to see that nothing was written meanwhile; then the window closes.
            if (looks == 4) {
                peopleWhileHeld = b.fixture->scalar(u"SELECT COUNT(*) FROM TB_MstData"_qs).toInt();
                held = false;
            }
            return held;
        };
        const SyncEngine::Summary s = sync(b, how);
        QVERIFY2(s.ok && s.receivedNew == 3, qPrintable(s.error));
        QCOMPARE(peopleWhileHeld, 0);
        QCOMPARE(b.fixture->scalar(u"SELECT COUNT(*) FROM TB_MstData"_qs).toInt(), 3);
    }

    // A photo file gone from this computer is not a photo taken away: after another change to
    // the person, the server's card keeps its picture beside the new value.
    void unreadablePhotoStaysOnTheServer()
    {
        Book a;
        QVERIFY(a.open());
        const QString photo = a.fixture->path(u"face.png"_qs);
        QImage face(4, 4, QImage::Format_RGB32);
        face.fill(Qt::red);
        QVERIFY(face.save(photo, "PNG"));
        Person p;
        p.set(Field::NickName, u"みか"_qs);
        p.set(Field::Sex, 0);
        p.set(Field::Place, 1);
        p.set(Field::Handy, u"090-1111-2222"_qs);
        p.set(Field::Image0, photo);
        QVERIFY(ContactStore(a.db).insert(1, p, u"2026/12/01"_qs));
        SyncEngine::Summary s = sync(a);
        QVERIFY2(s.ok && s.sentNew == 1, qPrintable(s.error));
        const QString file =
            a.fixture->scalar(u"SELECT UID FROM TB_SyncPerson"_qs).toString() + u".vcf"_qs;
        QVERIFY(server->storedCard(u"book"_qs, file).contains("PHOTO"));

        QVERIFY(QFile::remove(photo));
        p.set(Field::Handy, u"080-3333-4444"_qs);
        QVERIFY(ContactStore(a.db).update(1, p, true, u"2026/12/13"_qs));
        s = sync(a);
        QVERIFY2(s.ok && s.sentChanged == 1, qPrintable(s.error));
        const QByteArray stored = server->storedCard(u"book"_qs, file);
        QVERIFY2(stored.contains("PHOTO") && stored.contains("080-3333-4444"), stored.constData());
    }

    // The server's cards come in batches, each written as it comes. A sync cancelled, or cut
    // off by the server going away, after the first batch keeps that batch whole and stores
    // no token; the next sync brings the rest, without duplicates, and then has nothing to do.
    void cutOffMidway_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("server stopped") << false;
    }
    void cutOffMidway()
    {
        QFETCH(bool, cancel);
        Book a;
        Book b;
        QVERIFY(a.open() && b.open());
        addPeople(a, 5);
        SyncEngine::Summary s = sync(a);
        QVERIFY2(s.ok && s.sentNew == 5, qPrintable(s.error));

        QList<std::pair<int, int>> seen;
        How how{true, 2, [&](SyncEngine& engine, int done, int total) {
                    seen.append({done, total});
                    if (done != 2)
                        return;
                    if (cancel)
                        engine.cancel();
                    else
                        server->stop();
                }};
        s = sync(b, how);
        QVERIFY(!s.ok);
        QCOMPARE(s.cancelled, cancel);
        if (cancel)
            QCOMPARE(s.error, u"同期を途中で取り消しました。ここまでに受け取った変更は"
                              u"アドレス帳に入っています。残りは次の同期で続けます。"_qs);
        else
            QVERIFY2(s.error.contains(u"サーバー"_qs), qPrintable(s.error));
        QCOMPARE(seen.mid(0, 3), (QList<std::pair<int, int>>{{0, 0}, {0, 5}, {2, 5}}));
        QCOMPARE(b.fixture->scalar(u"SELECT COUNT(*) FROM TB_MstData"_qs).toInt(), 2);
        QCOMPARE(
            b.fixture
                ->scalar(
                    u"SELECT COUNT(*) FROM TB_SyncInfo WHERE Key = 'SyncToken' AND Value <> ''"_qs)
                .toInt(),
            0);

        if (!cancel) {
            QString error;
            QVERIFY2(server->start(&error), qPrintable(error));
            book.setPort(server->port());
        }
        s = sync(b);
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(s.receivedNew, 3);
        QCOMPARE(b.rows(u"NickName, Handy"_qs),
                 (QList<QVariantList>{{u"人1"_qs, u"090-0000-0001"_qs},
                                      {u"人2"_qs, u"090-0000-0002"_qs},
                                      {u"人3"_qs, u"090-0000-0003"_qs},
                                      {u"人4"_qs, u"090-0000-0004"_qs},
                                      {u"人5"_qs, u"090-0000-0005"_qs}}));
        s = sync(b);
        QVERIFY2(s.ok, qPrintable(s.error));
        QCOMPARE(s.requests, 1);

        // The cards are known by their paths on the server, so that a change made here goes to
        // the server at the address the account names now, not where the card was first seen.
        const QList<QVariantList> hrefs =
            b.fixture->rows(u"SELECT Href FROM TB_SyncPerson ORDER BY ID"_qs);
        QCOMPARE(hrefs.size(), 5);
        for (const QVariantList& href : hrefs)
            QVERIFY2(href[0].toString().startsWith(book.path()), qPrintable(href[0].toString()));
        Person changed = **ContactStore(b.db).person(1);
        changed.set(Field::Handy, u"080-9999-0000"_qs);
        QVERIFY(ContactStore(b.db).update(1, changed, true, u"2026/12/13"_qs));
        s = sync(b);
        QVERIFY2(s.ok && s.sentChanged == 1, qPrintable(s.error));
    }
};

QTEST_MAIN(TstSyncEngine)
#include "tst_syncengine.moc"
