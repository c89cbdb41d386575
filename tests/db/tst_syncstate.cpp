// What the sync knows of each person, kept in tables of its own: every writer of the book marks
// the people it changed or deleted in its own transaction, and a book that never syncs keeps
// the file an earlier version wrote.
#include "TestSupport.h"

#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "db/PeopleImport.h"
#include "db/PlaceStore.h"
#include "db/SyncState.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace
{

enum class Writer {
    Insert,
    Update,
    UpdateOfNobody,
    Delete,
    Readings,
    PhotoRepair,
    PhotoChosenMeanwhile,
    PlaceAdd,
    PlaceRename,
    PlaceDelete,
    ImportAdd,
    ImportWithNewPlace,
    ImportFill,
};

using Ids = QList<qint64>;

const QString Today = QStringLiteral("2026/12/13");

// Two places with two people each, and 8 filed under a code that names no place. 1 and 3 are
// on the server; 3 has a reading and a phone number, 1 has a photo.
void fillBook(const AppFixture& f)
{
    f.addPlace(1, QStringLiteral("駅前"));
    f.addPlace(2, QStringLiteral("テニス部"));
    f.addContact({.id = 1,
                  .nickName = u"たろう"_qs,
                  .place = 1,
                  .name = u"山田　太郎"_qs,
                  .other = {{u"Image0"_qs, u"a.jpg"_qs}}});
    f.addContact({.id = 2, .nickName = u"はな"_qs, .place = 1, .name = u"花子"_qs});
    f.addContact({.id = 3,
                  .nickName = u"Anna"_qs,
                  .place = 2,
                  .other = {{u"Furigana"_qs, u"あんな"_qs}, {u"Tel"_qs, u"03-1"_qs}}});
    f.addContact({.id = 4, .nickName = u"じろう"_qs, .place = 2});
    f.addContact({.id = 8, .nickName = u"はち"_qs, .place = 3});
}

Person newPerson(const QString& nickName)
{
    Person p;
    p.set(Field::NickName, nickName);
    p.set(Field::Sex, 1);
    p.set(Field::Place, 1);
    return p;
}

// What the writer does, as the window that uses it would ask it.
bool runWriter(Writer writer, ContactDb& db)
{
    ContactStore people(db);
    PlaceStore places(db);
    switch (writer) {
    case Writer::Insert:
        return people.insert(5, newPerson(u"ごろう"_qs), Today).ok();
    case Writer::Update: {
        Person p = newPerson(u"はなこ"_qs);
        return people.update(2, p, false, Today).ok();
    }
    case Writer::UpdateOfNobody:
        return people.update(9, newPerson(u"だれ"_qs), true, Today).ok();
    case Writer::Delete:
        return people.remove(1).ok();
    case Writer::Readings: {
        const auto stored = people.setReadings(
            {{1, u"やまだ　たろう"_qs}, {3, u"ちがう"_qs}, {2, u"はなこ"_qs}}, Today);
        return stored && *stored == 2;
    }
    case Writer::PhotoRepair:
        return people.clearPhotoPath(1, 0, u"a.jpg"_qs, Today).ok();
    case Writer::PhotoChosenMeanwhile:
        return people.clearPhotoPath(1, 0, u"b.jpg"_qs, Today).ok();
    case Writer::PlaceAdd:
        return places.add(3, u"図書館"_qs).ok();
    case Writer::PlaceRename:
        return places.rename(1, u"駅前広場"_qs).ok();
    case Writer::PlaceDelete: {
        const auto removed = places.removeWithPeople(2, 2);
        return removed && *removed == PlaceStore::Removal::Removed;
    }
    case Writer::ImportAdd: {
        PeopleImport::Batch batch;
        batch.added << newPerson(u"ろく"_qs) << newPerson(u"なな"_qs);
        const auto stored = PeopleImport::store(db, batch, Today);
        return stored && stored->added == QList<ContactId>{9, 10};
    }
    case Writer::ImportWithNewPlace: {
        // The new place takes the first free code, the one 8 is filed under.
        PeopleImport::Batch batch;
        batch.newPlace = u"オフ会"_qs;
        Person p = newPerson(u"ろく"_qs);
        p.set(Field::Place, QVariant());
        batch.added << p;
        const auto stored = PeopleImport::store(db, batch, Today);
        return stored && stored->added == QList<ContactId>{9};
    }
    case Writer::ImportFill: {
        PeopleImport::Batch batch;
        Person phone;
        phone.set(Field::Tel, u"099"_qs);
        // 3 has a number already and takes nothing.
        batch.filled = {{2, phone}, {3, phone}, {4, phone}};
        const auto stored = PeopleImport::store(db, batch, Today);
        return stored && stored->filled == 2;
    }
    }
    return false;
}

// Everything the book holds, as a later run would read it.
QList<QVariantList> book(const AppFixture& f)
{
    return f.rows(u"SELECT * FROM TB_MstData ORDER BY ID"_qs) +
           f.rows(u"SELECT * FROM TB_ContactPosition ORDER BY ContactPositionCD"_qs);
}

QList<QVariantList> syncTables(const AppFixture& f)
{
    return f.rows(u"SELECT ID, UID, Href, ETag, ServerCard, Changed FROM TB_SyncPerson "
                  "ORDER BY ID"_qs) +
           f.rows(u"SELECT UID, Href, ETag FROM TB_SyncDeleted ORDER BY UID"_qs);
}

QStringList tables(const AppFixture& f)
{
    QStringList names;
    for (const QVariantList& row :
         f.rows(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_qs))
        names << row[0].toString();
    return names;
}

QHash<qint64, QString> uids(const AppFixture& f)
{
    QHash<qint64, QString> byId;
    for (const QVariantList& row : f.rows(u"SELECT ID, UID FROM TB_SyncPerson"_qs))
        byId.insert(row[0].toLongLong(), row[1].toString());
    return byId;
}

Ids changedIds(const AppFixture& f)
{
    Ids ids;
    for (const QVariantList& row :
         f.rows(u"SELECT ID FROM TB_SyncPerson WHERE Changed <> 0 ORDER BY ID"_qs))
        ids << row[0].toLongLong();
    return ids;
}

const QRegularExpression
    UidForm(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// The book with the sync set up: everybody has a UID, nobody waits to be sent, 1 and 3 are on
// the server.
void setUpSync(AppFixture& f, ContactDb& db)
{
    QVERIFY(SyncState::ensureUids(db));
    QVERIFY(SyncState::recordServerCopy(db, 1, u"/book/1.vcf"_qs, u"\"e1\""_qs, "BEGIN:VCARD 1"));
    QVERIFY(SyncState::recordServerCopy(db, 3, u"/book/3.vcf"_qs, u"\"e3\""_qs, "BEGIN:VCARD 3"));
    f.exec(u"UPDATE TB_SyncPerson SET Changed = 0"_qs);
    QCOMPARE(changedIds(f), Ids());
}

} // namespace

class TstSyncState : public QObject
{
    Q_OBJECT

    // Each writer of the book, with the people it changes and the people it deletes.
    static void writers()
    {
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<Ids>("changed");
        QTest::addColumn<Ids>("deleted");
        QTest::newRow("insert") << Writer::Insert << Ids{5} << Ids{};
        QTest::newRow("update") << Writer::Update << Ids{2} << Ids{};
        QTest::newRow("update of nobody") << Writer::UpdateOfNobody << Ids{} << Ids{};
        QTest::newRow("delete") << Writer::Delete << Ids{} << Ids{1};
        QTest::newRow("readings") << Writer::Readings << Ids{1, 2} << Ids{};
        QTest::newRow("photo repair") << Writer::PhotoRepair << Ids{1} << Ids{};
        QTest::newRow("photo chosen meanwhile") << Writer::PhotoChosenMeanwhile << Ids{} << Ids{};
        QTest::newRow("place add") << Writer::PlaceAdd << Ids{8} << Ids{};
        QTest::newRow("place rename") << Writer::PlaceRename << Ids{1, 2} << Ids{};
        QTest::newRow("place delete") << Writer::PlaceDelete << Ids{} << Ids{3, 4};
        QTest::newRow("import add") << Writer::ImportAdd << Ids{9, 10} << Ids{};
        QTest::newRow("import with new place") << Writer::ImportWithNewPlace << Ids{8, 9} << Ids{};
        QTest::newRow("import fill") << Writer::ImportFill << Ids{2, 4} << Ids{};
    }

private slots:
    // A book that never syncs: every writer works as before and the file holds the two tables
    // of the earlier versions alone.
    void neverSetUpLeavesTheFileAlone_data() { writers(); }
    void neverSetUpLeavesTheFileAlone()
    {
        QFETCH(Writer, writer);
        QFETCH(Ids, changed);
        QFETCH(Ids, deleted);
        AppFixture f;
        fillBook(f);
        QCOMPARE(tables(f), (QStringList{u"TB_ContactPosition"_qs, u"TB_MstData"_qs}));
        const QList<QVariantList> before = book(f);
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        QVERIFY(runWriter(writer, db));
        QCOMPARE(tables(f), (QStringList{u"TB_ContactPosition"_qs, u"TB_MstData"_qs}));
        QCOMPARE(book(f) != before, !changed.isEmpty() || !deleted.isEmpty());
        const auto setUp = SyncState::isSetUp(db);
        QVERIFY(setUp);
        QVERIFY(!*setUp);
    }

    // Once the sync is set up, each writer marks exactly the people it changed, gives new people
    // a fresh UID, queues the deletion of people the server has, forgets people it never had,
    // and leaves everybody's UID as it was.
    void writersMarkThePeopleTheyChange_data() { writers(); }
    void writersMarkThePeopleTheyChange()
    {
        QFETCH(Writer, writer);
        QFETCH(Ids, changed);
        QFETCH(Ids, deleted);
        AppFixture f;
        fillBook(f);
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        setUpSync(f, db);
        const QHash<qint64, QString> before = uids(f);

        QVERIFY(runWriter(writer, db));

        QCOMPARE(changedIds(f), changed);
        // The people in the book and the people the sync knows are the same.
        QCOMPARE(f.rows(u"SELECT ID FROM TB_SyncPerson ORDER BY ID"_qs),
                 f.rows(u"SELECT ID FROM TB_MstData ORDER BY ID"_qs));
        const QHash<qint64, QString> after = uids(f);
        QSet<QString> seen;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QVERIFY2(UidForm.match(it.value()).hasMatch(), qPrintable(it.value()));
            QVERIFY2(!seen.contains(it.value()), qPrintable(it.value()));
            seen.insert(it.value());
            if (before.contains(it.key()))
                QCOMPARE(it.value(), before.value(it.key()));
            else
                QVERIFY(!QSet<QString>(before.cbegin(), before.cend()).contains(it.value()));
        }
        QList<QVariantList> queued;
        for (const qint64 id : std::as_const(deleted)) {
            if (id == 1)
                queued << QVariantList{before.value(1), u"/book/1.vcf"_qs, u"\"e1\""_qs};
            if (id == 3)
                queued << QVariantList{before.value(3), u"/book/3.vcf"_qs, u"\"e3\""_qs};
        }
        std::sort(queued.begin(), queued.end(), [](const QVariantList& a, const QVariantList& b) {
            return a[0].toString() < b[0].toString();
        });
        QCOMPARE(f.rows(u"SELECT UID, Href, ETag FROM TB_SyncDeleted ORDER BY UID"_qs), queued);
        // The sync reads the same.
        const auto pending = SyncState::changedPeople(db);
        QVERIFY(pending);
        Ids pendingIds;
        for (const SyncState::ChangedPerson& p : *pending) {
            pendingIds << p.id;
            QCOMPARE(p.uid, after.value(p.id));
            QCOMPARE(p.href, p.id == 1 ? u"/book/1.vcf"_qs : QString());
        }
        QCOMPARE(pendingIds, changed);
        const auto gone = SyncState::deletedPeople(db);
        QVERIFY(gone);
        QCOMPARE(gone->size(), queued.size());
    }

    // A change the book refuses half-way leaves no mark, not even of the people changed before
    // it in the same transaction.
    void refusedChangeLeavesNoMark_data() { writers(); }
    void refusedChangeLeavesNoMark()
    {
        QFETCH(Writer, writer);
        QFETCH(Ids, changed);
        QFETCH(Ids, deleted);
        AppFixture f;
        fillBook(f);
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        setUpSync(f, db);
        const qint64 last = (changed + deleted).isEmpty() ? -1 : (changed + deleted).last();
        for (const char* when : {"BEFORE INSERT", "BEFORE UPDATE", "BEFORE DELETE"}) {
            const QString row = QLatin1String(when) == u"BEFORE INSERT" ? u"NEW"_qs : u"OLD"_qs;
            f.exec(u"CREATE TRIGGER \"refuse %1\" %1 ON TB_MstData WHEN %2.ID = %3 "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs.arg(QLatin1String(when), row)
                       .arg(last));
        }
        for (const char* when : {"INSERT", "UPDATE"})
            f.exec(u"CREATE TRIGGER \"refuse place %1\" BEFORE %1 ON TB_ContactPosition "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs.arg(QLatin1String(when)));
        const QList<QVariantList> bookBefore = book(f);
        const QList<QVariantList> syncBefore = syncTables(f);

        QCOMPARE(runWriter(writer, db), last == -1);

        QCOMPARE(book(f), bookBefore);
        QCOMPARE(syncTables(f), syncBefore);
    }

    // A mark that cannot be stored takes the change with it: the two are one transaction.
    void refusedMarkLeavesNoChange_data() { writers(); }
    void refusedMarkLeavesNoChange()
    {
        QFETCH(Writer, writer);
        QFETCH(Ids, changed);
        QFETCH(Ids, deleted);
        AppFixture f;
        fillBook(f);
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        setUpSync(f, db);
        for (const char* what : {"INSERT ON TB_SyncPerson", "UPDATE ON TB_SyncPerson",
                                 "DELETE ON TB_SyncPerson", "INSERT ON TB_SyncDeleted"})
            f.exec(u"CREATE TRIGGER \"refuse %1\" BEFORE %1 BEGIN SELECT RAISE(ABORT, 'refused'); "
                   "END"_qs.arg(QLatin1String(what)));
        const QList<QVariantList> bookBefore = book(f);
        const QList<QVariantList> syncBefore = syncTables(f);

        const bool touches = !changed.isEmpty() || !deleted.isEmpty();
        QCOMPARE(runWriter(writer, db), !touches);

        QCOMPARE(book(f), bookBefore);
        QCOMPARE(syncTables(f), syncBefore);
    }

    // Inside the sync's own transaction the writers are part of it: rolled back, neither the
    // changes nor their marks stay; committed, both do.
    void writersJoinACallersTransaction()
    {
        AppFixture f;
        fillBook(f);
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        setUpSync(f, db);
        const QList<QVariantList> bookBefore = book(f);
        const QList<QVariantList> syncBefore = syncTables(f);
        const auto write = [&db] {
            QVERIFY(db.beginTransaction());
            QVERIFY(runWriter(Writer::Update, db));
            QVERIFY(runWriter(Writer::Insert, db));
            QVERIFY(runWriter(Writer::PlaceAdd, db));
            QVERIFY(runWriter(Writer::Delete, db));
        };
        write();
        db.rollback();
        QCOMPARE(book(f), bookBefore);
        QCOMPARE(syncTables(f), syncBefore);

        write();
        QVERIFY(db.commit());
        QCOMPARE(changedIds(f), (Ids{2, 5, 8}));
        QCOMPARE(f.scalar(u"SELECT Href FROM TB_SyncDeleted"_qs), QVariant(u"/book/1.vcf"_qs));
    }

    // An import the user cancels stores nobody and marks nobody.
    void cancelledImportMarksNobody()
    {
        AppFixture f;
        fillBook(f);
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        setUpSync(f, db);
        const QList<QVariantList> syncBefore = syncTables(f);
        PeopleImport::Batch batch;
        for (int i = 0; i < 250; ++i)
            batch.added << newPerson(QString::number(i));
        Person phone;
        phone.set(Field::Tel, u"099"_qs);
        batch.filled = {{2, phone}};
        const auto stored =
            PeopleImport::store(db, batch, Today, [](int done, int) { return done < 200; });
        QVERIFY(stored && stored->cancelled);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM TB_MstData"_qs).toInt(), 5);
        QCOMPARE(syncTables(f), syncBefore);
    }

    // A UID is given once and kept: asked again, after the person's change, and in a file
    // opened anew. A person deleted and an ID given again to somebody new is somebody else.
    void uidsAreStable()
    {
        AppFixture f;
        fillBook(f);
        QString first;
        {
            ContactDb db;
            QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
            const auto uid = SyncState::uidOf(db, 2);
            QVERIFY(uid);
            first = *uid;
            QVERIFY2(UidForm.match(first).hasMatch(), qPrintable(first));
            QCOMPARE(*SyncState::uidOf(db, 2), first);
            // Nobody has ID 9.
            QCOMPARE(*SyncState::uidOf(db, 9), QString());
            QVERIFY(ContactStore(db).update(2, newPerson(u"はなこ"_qs), false, Today));
            QCOMPARE(*SyncState::uidOf(db, 2), first);
        }
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        QCOMPARE(*SyncState::uidOf(db, 2), first);
        QVERIFY(SyncState::ensureUids(db));
        QCOMPARE(*SyncState::uidOf(db, 2), first);
        QCOMPARE(f.scalar(u"SELECT COUNT(DISTINCT UID) FROM TB_SyncPerson"_qs).toInt(), 5);
        QCOMPARE(*SyncState::personOfUid(db, first), std::optional<ContactId>(2));

        QVERIFY(ContactStore(db).remove(2));
        QCOMPARE(*SyncState::personOfUid(db, first), std::optional<ContactId>());
        QVERIFY(ContactStore(db).insert(2, newPerson(u"べつじん"_qs), Today));
        const QString again = *SyncState::uidOf(db, 2);
        QVERIFY(UidForm.match(again).hasMatch());
        QVERIFY(again != first);
    }

    // ensureUids() catches what a program that marks nothing did: people it added get a UID
    // and are to be sent; people it deleted whom the server has are queued.
    void ensureUidsCatchesAnEarlierVersion()
    {
        AppFixture f;
        fillBook(f);
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        setUpSync(f, db);
        const QHash<qint64, QString> before = uids(f);
        f.addContact({.id = 7, .nickName = u"なな"_qs});
        f.exec(u"DELETE FROM TB_MstData WHERE ID IN (3, 4)"_qs);

        QVERIFY(SyncState::ensureUids(db));

        QCOMPARE(changedIds(f), Ids{7});
        QCOMPARE(f.rows(u"SELECT ID FROM TB_SyncPerson ORDER BY ID"_qs),
                 (QList<QVariantList>{{1LL}, {2LL}, {7LL}, {8LL}}));
        QCOMPARE(f.rows(u"SELECT UID, Href, ETag FROM TB_SyncDeleted"_qs),
                 (QList<QVariantList>{{before.value(3), u"/book/3.vcf"_qs, u"\"e3\""_qs}}));
        QVERIFY(SyncState::forgetDeleted(db, before.value(3)));
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM TB_SyncDeleted"_qs).toInt(), 0);
    }

    // What the server answered is stored with the person; a change made here while the card was
    // on its way is still to be sent afterwards.
    void serverCopyAndChangesMeanwhile()
    {
        AppFixture f;
        fillBook(f);
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        QVERIFY(SyncState::ensureUids(db));
        auto pending = SyncState::changedPeople(db);
        QVERIFY(pending);
        QCOMPARE(pending->size(), 5);
        const SyncState::ChangedPerson one = pending->at(0);
        const SyncState::ChangedPerson two = pending->at(1);
        QCOMPARE(one.id, ContactId(1));
        QCOMPARE(one.serverCard, QByteArray());

        // 2 is saved again while the cards are sent.
        QVERIFY(ContactStore(db).update(2, newPerson(u"はなこ"_qs), false, Today));
        const QByteArray card("BEGIN:VCARD\r\nVERSION:4.0\r\n\xE3\x81\x82\r\nEND:VCARD\r\n");
        QVERIFY(
            SyncState::recordServerCopy(db, 1, u"/book/a.vcf"_qs, u"\"1\""_qs, card, one.change));
        QVERIFY(
            SyncState::recordServerCopy(db, 2, u"/book/b.vcf"_qs, u"\"2\""_qs, card, two.change));
        QVERIFY(!SyncState::recordServerCopy(db, 9, u"/book/c.vcf"_qs, u"\"3\""_qs, card));

        pending = SyncState::changedPeople(db);
        QVERIFY(pending);
        Ids ids;
        for (const SyncState::ChangedPerson& p : *pending)
            ids << p.id;
        QCOMPARE(ids, (Ids{2, 3, 4, 8}));
        QCOMPARE(pending->at(0).href, u"/book/b.vcf"_qs);
        QCOMPARE(pending->at(0).etag, u"\"2\""_qs);
        QCOMPARE(pending->at(0).serverCard, card);
        QCOMPARE(f.scalar(u"SELECT typeof(ServerCard) FROM TB_SyncPerson WHERE ID = 1"_qs),
                 QVariant(u"blob"_qs));

        // A person made here from a server's card takes its UID and counts as sent.
        QVERIFY(ContactStore(db).insert(6, newPerson(u"ろく"_qs), Today));
        QVERIFY(SyncState::adoptUid(db, 6, u"from-the-server"_qs));
        QVERIFY(SyncState::recordServerCopy(db, 6, u"/book/6.vcf"_qs, u"\"6\""_qs, card));
        QCOMPARE(*SyncState::personOfUid(db, u"from-the-server"_qs), std::optional<ContactId>(6));
        QCOMPARE(changedIds(f), (Ids{2, 3, 4, 8}));
    }

    // The sync token and the collection are kept in the file, and read again after it is
    // opened anew; before the sync was set up they are empty and nothing is made.
    void infoIsKept()
    {
        AppFixture f;
        {
            ContactDb db;
            QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
            QCOMPARE(*SyncState::syncToken(db), QString());
            QCOMPARE(SyncState::deletedPeople(db)->size(), 0);
            QCOMPARE(SyncState::changedPeople(db)->size(), 0);
            QCOMPARE(tables(f), (QStringList{u"TB_ContactPosition"_qs, u"TB_MstData"_qs}));
            QVERIFY(SyncState::setSyncToken(db, u"http://example.jp/sync/1"_qs));
            QVERIFY(SyncState::setInfo(db, QString::fromUtf16(SyncState::CollectionKey),
                                       u"https://dav.example.jp/book/"_qs));
            QVERIFY(SyncState::setSyncToken(db, u"http://example.jp/sync/2"_qs));
        }
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        QCOMPARE(*SyncState::syncToken(db), u"http://example.jp/sync/2"_qs);
        QCOMPARE(*SyncState::info(db, QString::fromUtf16(SyncState::CollectionKey)),
                 u"https://dav.example.jp/book/"_qs);
    }

    // What an earlier version reads of the file: its two tables exactly as they were declared,
    // the file still passing the check at open, and every table counted for a copy.
    void earlierVersionsSeeTheirTables()
    {
        AppFixture f;
        fillBook(f);
        const auto layout = [&f] {
            return f.rows(u"SELECT * FROM pragma_table_info('TB_MstData')"_qs) +
                   f.rows(u"SELECT * FROM pragma_table_info('TB_ContactPosition')"_qs) +
                   f.rows(u"SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name IN "
                          "('TB_MstData', 'TB_ContactPosition') ORDER BY name"_qs);
        };
        const QList<QVariantList> before = layout();
        QCOMPARE(before.size(), FieldCount + 2 + 2);
        {
            ContactDb db;
            QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
            setUpSync(f, db);
            QVERIFY(runWriter(Writer::Insert, db));
            QVERIFY(runWriter(Writer::PlaceDelete, db));
            const auto rows = db.tableRows();
            QVERIFY(rows);
            QCOMPARE(rows->keys(),
                     (QStringList{u"TB_ContactPosition"_qs, u"TB_MstData"_qs, u"TB_SyncDeleted"_qs,
                                  u"TB_SyncInfo"_qs, u"TB_SyncPerson"_qs}));
            QCOMPARE(rows->value(u"TB_SyncPerson"_qs), qint64(4));
            QCOMPARE(rows->value(u"TB_SyncDeleted"_qs), qint64(1));
        }
        QCOMPARE(layout(), before);
        QString error;
        QCOMPARE(ContactDb::check(f.path(u"Memora.mdb"_qs), &error), ContactDb::OpenStatus::Ok);
        QCOMPARE(error, QString());
    }
};

QTEST_MAIN(TstSyncState)
#include "tst_syncstate.moc"
