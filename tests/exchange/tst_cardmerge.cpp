// A synced person and the card the server holds for them: the upload keeps what the book has no
// field for, and the three-way merge takes one-sided changes and reports two-sided ones.
#include "core/PersonFields.h"
#include "exchange/CardMerge.h"
#include "exchange/PersonVCard.h"
#include "exchange/VCard.h"

#include <QTest>

namespace
{

// A card as a phone keeps it: more than the book has fields for.
const QByteArray PhoneCard = "BEGIN:VCARD\r\n"
                             "VERSION:3.0\r\n"
                             "PRODID:-//Phone//EN\r\n"
                             "FN:鈴木 一郎\r\n"
                             "N:鈴木;一郎;;;\r\n"
                             "X-PHONETIC-LAST-NAME:すずき\r\n"
                             "X-PHONETIC-FIRST-NAME:いちろう\r\n"
                             "TEL;TYPE=CELL:090-1111-2222\r\n"
                             "TEL;TYPE=WORK:03-1111-2222\r\n"
                             "TEL;TYPE=FAX:03-1111-2223\r\n"
                             "TEL;TYPE=CELL:080-9999-0000\r\n"
                             "EMAIL;TYPE=HOME:ichiro@example.jp\r\n"
                             "EMAIL;TYPE=WORK:suzuki@example.co.jp\r\n"
                             "EMAIL:third@example.net\r\n"
                             "ORG:株式会社サンプル\r\n"
                             "CATEGORIES:駅前,友達\r\n"
                             "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;いっちゃん\r\n"
                             "END:VCARD\r\n";

// Parses PhoneCard anew on each call, so every test hands forUpload the same server card; value(0)
// yields an empty card if the text parsed to none.
VCard::Card phoneCard()
{
    return VCard::read(PhoneCard).cards.value(0);
}

// Writes the one card as vCard 3.0 and splits it at CR LF, so cards compare line by line;
// SkipEmptyParts drops the empty piece left after the final line end of END:VCARD.
QStringList lines(const VCard::Card& card)
{
    return QString::fromUtf8(VCard::write({card}, u"3.0"_qs)).split(u"\r\n"_qs, Qt::SkipEmptyParts);
}

// The phone card's CATEGORIES hold 駅前, which is one of these places, and 友達, which is not. On
// upload 友達 therefore stays as the phone's own category while the book's place is swapped in:
// changing the place to 職場 turns 駅前,友達 into 友達,職場.
const QStringList BookPlaces{u"駅前"_qs, u"職場"_qs};

} // namespace

class TstCardMerge : public QObject
{
    Q_OBJECT

private slots:
    // Nothing changed in the book: the card goes up as the server has it.
    void unchangedPersonLeavesTheCardAlone()
    {
        // The person is read from the very card it will be uploaded over. The place is set to the
        // 駅前 that the card's categories already name, so no field differs from the server's card.
        Person person = CardMerge::fieldsOf(phoneCard()).person;
        person.placeName = u"駅前"_qs;
        // Whole-line comparison: the unchanged upload must match the server card both in content
        // and in the order of its lines.
        QCOMPARE(lines(CardMerge::forUpload(phoneCard(), person, {}, BookPlaces, u"3.0"_qs)),
                 lines(phoneCard()));
    }

    // Each changed field is written over the property that carries it; the third mail address,
    // the fax, the second mobile, the company, the group and the phone's own property stay.
    void changedFieldsOverTheServersCard_data()
    {
        // The field is an int so that -1 can stand for the place name, which the test sets apart
        // from Person::set.
        QTest::addColumn<int>("field"); // -1: the place
        QTest::addColumn<QString>("value");
        // gone holds the card's lines that are missing after the upload, and come holds the lines
        // new in it, each in the order the card writes them.
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("come");
        QTest::addColumn<QString>("readBack"); // the field as the book reads the card again
        // The first CELL number is Handy. The rewritten line carries the type as cell, so the line
        // counts both as gone and as come.
        QTest::newRow("mobile") << int(Field::Handy) << u"070-1234-5678"_qs
                                << QStringList{u"TEL;TYPE=CELL:090-1111-2222"_qs}
                                << QStringList{u"TEL;TYPE=cell:070-1234-5678"_qs}
                                << u"070-1234-5678"_qs;
        // Emptying Handy drops its line and adds none, yet readBack is not empty.
        QTest::newRow("mobile emptied")
            << int(Field::Handy) << QString() << QStringList{u"TEL;TYPE=CELL:090-1111-2222"_qs}
            << QStringList{} // The phone's second mobile number is its first now.
            << u"080-9999-0000"_qs;
        // The WORK mail is the one read as MailAddress2; its replacement is written without a
        // type.
        QTest::newRow("second mail")
            << int(Field::MailAddress2) << u"new@example.jp"_qs
            << QStringList{u"EMAIL;TYPE=WORK:suzuki@example.co.jp"_qs}
            << QStringList{u"EMAIL:new@example.jp"_qs} << u"new@example.jp"_qs;
        QTest::newRow("home page added")
            << int(Field::HP) << u"https://example.jp/"_qs << QStringList{}
            << QStringList{u"URL:https://example.jp/"_qs} << u"https://example.jp/"_qs;
        // The reading is not split. The whole text, with its full-width space, goes into the
        // last-name phonetic property, the first-name one goes away, and a SORT-STRING with the
        // same text is added.
        QTest::newRow("reading") << int(Field::Furigana) << u"すずき　いちお"_qs
                                 << QStringList{u"X-PHONETIC-LAST-NAME:すずき"_qs,
                                                u"X-PHONETIC-FIRST-NAME:いちろう"_qs}
                                 << QStringList{u"X-PHONETIC-LAST-NAME:すずき　いちお"_qs,
                                                u"SORT-STRING:すずき　いちお"_qs}
                                 << u"すずき　いちお"_qs;
        // readBack goes unused for the place, since the read-back check below only covers fields.
        QTest::newRow("place") << -1 << u"職場"_qs << QStringList{u"CATEGORIES:駅前,友達"_qs}
                               << QStringList{u"CATEGORIES:友達,職場"_qs} << QString();
        // The CR LF inside the remark is written in NOTE as an escaped backslash-n and comes back
        // as CR LF when the card is read again.
        QTest::newRow("remarks") << int(Field::Bikou) << u"一行目\r\n二行目"_qs << QStringList{}
                                 << QStringList{u"NOTE:一行目\\n二行目"_qs}
                                 << u"一行目\r\n二行目"_qs;
    }
    void changedFieldsOverTheServersCard()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, come);
        QFETCH(QString, readBack);
        Person person = CardMerge::fieldsOf(phoneCard()).person;
        person.placeName = u"駅前"_qs;
        // Only the row's one field changes and everything else stays as read, so any other gone or
        // come line would be a rewrite the row does not expect.
        if (field < 0)
            person.placeName = value;
        else
            person.set(Field(field), value);
        const QStringList before = lines(phoneCard());
        const QStringList after =
            lines(CardMerge::forUpload(phoneCard(), person, {}, BookPlaces, u"3.0"_qs));
        // The diff goes by membership, not position, so a line that merely moved counts as neither
        // removed nor added.
        QStringList removed;
        for (const QString& l : before) {
            if (!after.contains(l))
                removed << l;
        }
        QStringList added;
        for (const QString& l : after) {
            if (!before.contains(l))
                added << l;
        }
        QCOMPARE(removed, gone);
        QCOMPARE(added, come);
        // What the book has no field for is still there.
        for (const QString& kept :
             {u"TEL;TYPE=FAX:03-1111-2223"_qs, u"TEL;TYPE=CELL:080-9999-0000"_qs,
              u"EMAIL:third@example.net"_qs, u"ORG:株式会社サンプル"_qs, u"PRODID:-//Phone//EN"_qs})
            QVERIFY2(after.contains(kept), qPrintable(kept));
        // Read back, the card gives the book's fields.
        const CardMerge::Fields back = CardMerge::fieldsOf(
            VCard::read(
                VCard::write({CardMerge::forUpload(phoneCard(), person, {}, BookPlaces, u"3.0"_qs)},
                             u"3.0"_qs))
                .cards.value(0));
        // The place row (-1) has no field to read back.
        if (field >= 0)
            QCOMPARE(back.person.text(Field(field)), readBack);
    }

    // No card on the server yet: the export's card.
    void newPersonIsTheExportsCard()
    {
        Person person;
        person.set(Field::NickName, u"はな"_qs);
        person.set(Field::Sex, 0);
        person.placeName = u"駅前"_qs;
        // With an empty server card there is nothing to keep, so forUpload must give exactly the
        // lines PersonVCard::toCard writes for the same person and version.
        QCOMPARE(lines(CardMerge::forUpload({}, person, {}, BookPlaces, u"3.0"_qs)),
                 lines(PersonVCard::toCard(person, {}, u"3.0"_qs)));
    }

    // Outside a conflict, localChanged is set when the merge differs from the book's value and
    // serverChanged when it differs from the server's. In "the book changed" (a, b, a) the merge
    // is b, which only the server lacks, so only serverChanged is set. A conflict (a, b, c) keeps
    // the book's b and sets neither flag.
    void threeWay_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<bool>("localChanged");
        QTest::addColumn<bool>("serverChanged");
        QTest::newRow("nobody changed")
            << u"a"_qs << u"a"_qs << u"a"_qs << u"a"_qs << false << false << false;
        QTest::newRow("the book changed")
            << u"a"_qs << u"b"_qs << u"a"_qs << u"b"_qs << false << false << true;
        QTest::newRow("the server changed")
            << u"a"_qs << u"a"_qs << u"c"_qs << u"c"_qs << false << true << false;
        QTest::newRow("emptied on the server")
            << u"a"_qs << u"a"_qs << QString() << QString() << false << true << false;
        QTest::newRow("emptied in the book")
            << u"a"_qs << QString() << u"a"_qs << QString() << false << false << true;
        QTest::newRow("both alike")
            << u"a"_qs << u"d"_qs << u"d"_qs << u"d"_qs << false << false << false;
        QTest::newRow("both differently")
            << u"a"_qs << u"b"_qs << u"c"_qs << u"b"_qs << true << false << false;
    }
    void threeWay()
    {
        QFETCH(QString, base);
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(QString, merged);
        QFETCH(bool, conflict);
        QFETCH(bool, localChanged);
        QFETCH(bool, serverChanged);
        // Persons alike but for Tel, so any conflict or change can only come from that field.
        const auto with = [](const QString& tel) {
            Person p;
            p.set(Field::NickName, u"n"_qs);
            p.set(Field::Tel, tel);
            return p;
        };
        const CardMerge::Merged m = CardMerge::threeWay(with(base), with(local), with(server));
        QCOMPARE(m.person.text(Field::Tel), merged);
        // A conflict must be the only one, must be on Tel, and must carry both sides' values as
        // given.
        QCOMPARE(m.conflicts.size(), conflict ? 1 : 0);
        if (conflict) {
            QCOMPARE(m.conflicts[0].field, Field::Tel);
            QCOMPARE(m.conflicts[0].local, local);
            QCOMPARE(m.conflicts[0].server, server);
        }
        QCOMPARE(m.localChanged, localChanged);
        QCOMPARE(m.serverChanged, serverChanged);
    }

    // Different fields changed on the two sides merge into one person with both changes.
    void differentFieldsMerge()
    {
        Person base;
        base.set(Field::NickName, u"いっちー"_qs);
        base.set(Field::Tel, u"03-1"_qs);
        base.set(Field::MailAddress, u"a@example.jp"_qs);
        Person local = base;
        local.set(Field::Tel, u"03-2"_qs);
        Person server = base;
        server.set(Field::MailAddress, u"b@example.jp"_qs);
        // Each side changed a different field, so the merge takes the book's Tel and the server's
        // mail; since the result differs from both sides, both flags are set.
        const CardMerge::Merged m = CardMerge::threeWay(base, local, server);
        QVERIFY(m.conflicts.isEmpty());
        QCOMPARE(m.person.text(Field::Tel), u"03-2"_qs);
        QCOMPARE(m.person.text(Field::MailAddress), u"b@example.jp"_qs);
        QVERIFY(m.localChanged && m.serverChanged);
    }
};

QTEST_MAIN(TstCardMerge)
#include "tst_cardmerge.moc"
