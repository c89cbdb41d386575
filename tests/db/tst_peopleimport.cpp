// Imported people stored in one transaction, and the round trips through the book: a file
// brought in and written out again is the same file.
#include "TestSupport.h"

#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/ContactStore.h"
#include "db/CsvExport.h"
#include "db/PeopleImport.h"
#include "exchange/CsvImport.h"
#include "exchange/PersonVCard.h"
#include "exchange/VCard.h"

#include <QTest>

namespace
{

// A source book with every field filled in different ways, and the places a second book has.
void fillSource(AppFixture& f)
{
    f.addPlace(1, QStringLiteral("駅前"));
    f.addPlace(2, QStringLiteral("テニス部"));
    const auto person = [](int id, const QString& nick, int sex, int place,
                           QHash<QString, QVariant> other) {
        ContactRow row;
        row.id = id;
        row.nickName = nick;
        row.sex = sex;
        row.place = place;
        row.name = other.take(QStringLiteral("Name")).toString();
        row.birthday = other.take(QStringLiteral("Birthday")).toString();
        row.other = other;
        return row;
    };
    f.addContact(person(3, QStringLiteral("たろう"), 1, 1,
                        {{u"Name"_qs, u"山田　太郎"_qs},
                         {u"Furigana"_qs, u"やまだ　たろう"_qs},
                         {u"ContactEtc"_qs, u"北口の店"_qs},
                         {u"Tel"_qs, u"03-1234-5678"_qs},
                         {u"PHS"_qs, u"070-1111-2222"_qs},
                         {u"PB"_qs, u"020-333-4444"_qs},
                         {u"Handy"_qs, u"090-5555-6666"_qs},
                         {u"Yubin"_qs, u"100-0001"_qs},
                         {u"Address"_qs, u"東京都千代田区\r\n千代田1-1"_qs},
                         {u"MailAddress"_qs, u"taro@example.jp"_qs},
                         {u"MailAddress2"_qs, u"t@example.com"_qs},
                         {u"HP"_qs, u"https://example.jp/a,b;c"_qs},
                         {u"HP2"_qs, u"http://example.com/"_qs},
                         {u"Birthday"_qs, u"1980/03/25"_qs},
                         {u"Bikou"_qs, u"一行目\r\n二行目; \\ ,"_qs},
                         {u"InsertTime"_qs, u"2001/02/03"_qs},
                         {u"LastUpdateTime"_qs, u"2002/03/04"_qs}}));
    f.addContact(person(7, QStringLiteral("Anna"), 0, 2,
                        {{u"Name"_qs, u"Anna Schmidt"_qs},
                         {u"Furigana"_qs, u"あんな しゅみっと"_qs},
                         {u"InsertTime"_qs, u"2010/10/10"_qs}}));
    f.addContact(person(9, QStringLiteral("はな"), 0, 1, {{u"InsertTime"_qs, u"2020/01/01"_qs}}));
}

// What the import window does with a file's people when every place is in the book: files
// each under the first of their places that the book has.
PeopleImport::Batch batchOf(const QList<Incoming>& people, const QHash<QString, int>& places)
{
    PeopleImport::Batch batch;
    for (const Incoming& in : people) {
        Person person = in.person;
        for (const QString& place : in.places) {
            if (places.contains(place)) {
                person.set(Field::Place, places.value(place));
                break;
            }
        }
        batch.added << person;
    }
    return batch;
}

const QHash<QString, int> Places{{u"駅前"_qs, 1}, {u"テニス部"_qs, 2}};

} // namespace

class TstPeopleImport : public QObject
{
    Q_OBJECT

private slots:
    // The book's CSV, brought into an empty book with the same places and exported again, is
    // the same file byte for byte.
    void csvThroughTheBook()
    {
        AppFixture source;
        fillSource(source);
        ContactDb from;
        QCOMPARE(from.open(source.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        const CsvExport::Result first = CsvExport::build(from);
        QVERIFY(first.ok);

        AppFixture target;
        target.addPlace(1, QStringLiteral("駅前"));
        target.addPlace(2, QStringLiteral("テニス部"));
        ContactDb to;
        QCOMPARE(to.open(target.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        const CsvImport::Result read = CsvImport::read(first.bytes);
        QCOMPARE(read.error, QString());
        QList<Incoming> people = read.people;
        for (Incoming& in : people)
            fitToFields(in);
        const auto stored = PeopleImport::store(to, batchOf(people, Places), u"2026/12/13"_qs);
        QVERIFY2(stored, qPrintable(stored.error()));
        QCOMPARE(stored->added, (QList<ContactId>{1, 2, 3}));

        const CsvExport::Result second = CsvExport::build(to);
        QVERIFY(second.ok);
        QCOMPARE(QString::fromUtf8(second.bytes.toPercentEncoding(" ,\r\n\"")),
                 QString::fromUtf8(first.bytes.toPercentEncoding(" ,\r\n\"")));
    }

    // The same for vCard, 4.0 and 3.0: the book's export, brought into an empty book and
    // exported again, is the same file.
    void vcardThroughTheBook_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("4.0") << u"4.0"_qs;
        QTest::newRow("3.0") << u"3.0"_qs;
    }
    void vcardThroughTheBook()
    {
        QFETCH(QString, version);
        const auto exported = [&version](ContactDb& db) {
            QList<VCard::Card> cards;
            const auto everybody = ContactStore(db).everybody();
            for (const Person& p : *everybody)
                cards << PersonVCard::toCard(p, {}, version);
            return VCard::write(cards, version);
        };
        AppFixture source;
        fillSource(source);
        ContactDb from;
        QCOMPARE(from.open(source.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        const QByteArray first = exported(from);

        AppFixture target;
        target.addPlace(1, QStringLiteral("駅前"));
        target.addPlace(2, QStringLiteral("テニス部"));
        ContactDb to;
        QCOMPARE(to.open(target.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        const VCard::ReadResult read = VCard::read(first);
        QCOMPARE(read.problems, QStringList());
        QList<Incoming> people;
        for (const VCard::Card& card : read.cards) {
            people << PersonVCard::fromCard(card, int(people.size() + 1));
            fitToFields(people.last());
            QCOMPARE(people.last().notes, QStringList());
        }
        QVERIFY(PeopleImport::store(to, batchOf(people, Places), u"2026/12/13"_qs));
        QCOMPARE(QString::fromUtf8(exported(to)), QString::fromUtf8(first));
    }

    // New people take the IDs the editor would give one by one: above the highest, then the
    // free ones from the smallest; filling writes only empty fields; a failure or a cancel
    // stores nothing.
    void storesAllOrNothing()
    {
        AppFixture f;
        f.addPlace(1, QStringLiteral("駅前"));
        f.addContact({.id = 32766, .nickName = u"a"_qs, .other = {{u"Tel"_qs, u"03-1"_qs}}});
        f.addContact({.id = 2, .nickName = u"b"_qs});
        ContactDb db;
        QCOMPARE(db.open(f.path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);

        PeopleImport::Batch batch;
        for (const char* nick : {"x", "y", "z"}) {
            Person p;
            p.set(Field::NickName, QString::fromLatin1(nick));
            p.set(Field::Sex, 1);
            p.set(Field::Place, 1);
            batch.added << p;
        }
        Person fill;
        fill.set(Field::Tel, u"099"_qs);
        fill.set(Field::Handy, u"090-9"_qs);
        fill.set(Field::NickName, u"other"_qs);
        batch.filled.append({32766, fill});
        batch.newPlace = u"オフ会"_qs; // nobody needs it, yet it is made with the rest

        // Cancelled at the end: nothing changed.
        auto cancelled = PeopleImport::store(db, batch, u"2026/12/13"_qs,
                                             [](int done, int total) { return done < total; });
        QVERIFY(cancelled && cancelled->cancelled);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM TB_MstData"_qs).toInt(), 2);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM TB_ContactPosition"_qs).toInt(), 1);

        const auto stored = PeopleImport::store(db, batch, u"2026/12/13"_qs);
        QVERIFY2(stored, qPrintable(stored.error()));
        QCOMPARE(stored->added, (QList<ContactId>{32767, 1, 3}));
        QCOMPARE(stored->filled, 1);
        QCOMPARE(f.rows(u"SELECT ID, NickName, Tel, Handy, InsertTime, LastUpdateTime "
                        "FROM TB_MstData ORDER BY ID"_qs),
                 (QList<QVariantList>{
                     {1, u"y"_qs, u""_qs, u""_qs, u"2026/12/13"_qs, u""_qs},
                     {2, u"b"_qs, u""_qs, u""_qs, u""_qs, u""_qs},
                     {3, u"z"_qs, u""_qs, u""_qs, u"2026/12/13"_qs, u""_qs},
                     {32766, u"a"_qs, u"03-1"_qs, u"090-9"_qs, u""_qs, u"2026/12/13"_qs},
                     {32767, u"x"_qs, u""_qs, u""_qs, u"2026/12/13"_qs, u""_qs}}));
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM TB_ContactPosition"_qs).toInt(), 2);

        // More people than IDs left: refused, nothing stored.
        QCOMPARE(*PeopleImport::room(db), 32767 - 5);
        PeopleImport::Batch tooMany;
        for (int i = 0; i < 32763; ++i)
            tooMany.added << batch.added.first();
        const auto refused = PeopleImport::store(db, tooMany, u"2026/12/13"_qs);
        QVERIFY(!refused);
        QCOMPARE(refused.error(),
                 u"登録できる人数（３２７６７人）を超えるため、取り込めません。"_qs);
        QCOMPARE(f.scalar(u"SELECT COUNT(*) FROM TB_MstData"_qs).toInt(), 5);
    }
};

QTEST_MAIN(TstPeopleImport)
#include "tst_peopleimport.moc"
