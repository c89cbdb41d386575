/*
 * Tests for VCard::read and VCard::write. Data-driven rows build card bytes with small helpers:
 * card() wraps lines in BEGIN, VERSION and END, sjis() and qp() make the Shift_JIS
 * quoted-printable text of older 2.1 cards, and photoBytes() supplies binary data. Each read slot
 * checks the decoded values, parameters, binary data and problems in the ReadResult. The write
 * slots compare exact output bytes for 3.0 and 4.0. The round trip writes two cards, checks the
 * physical lines, then reads them back and compares every property field by field, with paramsOf()
 * flattening multi-valued parameters into a comparable list.
 */
#include "exchange/VCard.h"

#include <QStringEncoder>
#include <QTest>

namespace
{

QByteArray sjis(const QString& text)
{
    // The Q_ASSERT only acts in debug builds, so in a release build a character Shift_JIS cannot
    // hold passes unchecked into the returned bytes.
    QStringEncoder encoder("Shift_JIS");
    QByteArray bytes = encoder.encode(text);
    Q_ASSERT(!encoder.hasError());
    return bytes;
}

// Every byte as =XX, as old phones write quoted-printable.
QByteArray qp(const QByteArray& bytes)
{
    QByteArray out;
    // Printable ASCII is encoded too. For example 'A' gives toHex "41", so it becomes "=41", and a
    // two-byte character becomes six characters; toUpper makes the hex digits upper case.
    for (const char c : bytes)
        out += '=' + QByteArray(1, c).toHex().toUpper();
    return out;
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// A card around the given lines, CRLF ends.
QByteArray card(const QByteArray& version, const QByteArray& lines)
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + lines + "END:VCARD\r\n";
}

// The parameters as "NAME=value", names in order, each name's values in the file's order.
QStringList paramsOf(const VCard::Property& property)
{
    QStringList out;
    for (const QString& name : property.params.uniqueKeys()) {
        // values(name) returns the most recently inserted value first, so reversing restores
        // insertion order: TYPE inserted as "work" then "voice" yields "TYPE=work", "TYPE=voice".
        QStringList values = property.params.values(name);
        std::reverse(values.begin(), values.end());
        for (const QString& value : values)
            out.append(name + u'=' + value);
    }
    return out;
}

// Bytes of a made-up photo, long enough that its base64 spans several lines.
QByteArray photoBytes()
{
    // 4 fixed bytes plus 120 generated ones make 124 bytes. Base64 turns these into 42 groups of
    // 4, that is 168 characters, enough to split across the 45-, 48-, 60- and 76-character pieces
    // used in readsData_data.
    QByteArray bytes("\xFF\xD8\xFF\xE0", 4);
    for (int i = 0; i < 120; ++i)
        bytes += char(i * 7 + 3);
    return bytes;
}

} // namespace

// QTest runs each slot once per row that the matching _data slot adds, and QFETCH reads that row's
// columns by name.
class TstVCard : public QObject
{
    Q_OBJECT

private slots:
    void readsText_data();
    void readsText();
    void readsParts_data();
    void readsParts();
    void readsParams_data();
    void readsParams();
    void readsData_data();
    void readsData();
    void readsCardsAndReportsProblems_data();
    void readsCardsAndReportsProblems();
    void writesEscapedAndFolded();
    void writesACardReadAndChanged();
    void roundTrip_data();
    void roundTrip();
};

// Each row gives raw card bytes, a property name, and the text that the first property of that
// name must decode to.
void TstVCard::readsText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");

    // Bytes written out by hand where they are the point; sjis() for the rest.
    QTest::newRow("2.1 Shift_JIS quoted-printable")
        << card("2.1",
                "FN;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=8D=B2=93=A1=20=89=D4=8E=71\r\n")
        << u"FN"_qs << u"佐藤 花子"_qs;
    // The encoding appears as a bare QUOTED-PRINTABLE token without ENCODING=, and the charset
    // uses another name in lower case; both must still be applied.
    QTest::newRow("2.1 bare QUOTED-PRINTABLE, charset spelt CP932")
        << card("2.1", "FN;CHARSET=cp932;QUOTED-PRINTABLE:" + qp(sjis(u"佐藤 花子①"_qs)) + "\r\n")
        << u"FN"_qs << u"佐藤 花子①"_qs;
    // "=\r\n" is a soft line break and is dropped, while "=0D=0A" is an encoded CRLF that must
    // come out as a single "\n". Offset 9 falls after three =XX groups, between the two bytes of
    // the second character, so the lines must be joined before the charset is applied.
    QTest::newRow("2.1 soft line breaks, one inside a character")
        << card("2.1", "NOTE;CHARSET=SJIS;ENCODING=QUOTED-PRINTABLE:" + qp(sjis(u"一行目"_qs)) +
                           "=\r\n=0D=0A" + qp(sjis(u"二行目"_qs)).insert(9, "=\r\n") +
                           "\r\nTEL:03-1234-5678\r\n")
        << u"NOTE"_qs << u"一行目\n二行目"_qs;
    QTest::newRow("2.1 quoted-printable, charset spelt Windows-31J")
        << card("2.1", "FN;CHARSET=Windows-31J;ENCODING=QUOTED-PRINTABLE:" +
                           qp(sjis(u"佐藤 花子"_qs)) + "\r\n")
        << u"FN"_qs << u"佐藤 花子"_qs;
    QTest::newRow("2.1 quoted-printable UTF-8")
        << card("2.1",
                "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + qp(utf8(u"佐藤 花子"_qs)) + "\r\n")
        << u"FN"_qs << u"佐藤 花子"_qs;
    // The fold splits the last character's UTF-8 bytes, so the line end and the leading space must
    // be removed from the bytes before they are decoded as UTF-8.
    QTest::newRow("3.0 fold inside a character")
        << card("3.0", "FN:佐藤 花\xE5\r\n \xAD\x90\r\n") << u"FN"_qs << u"佐藤 花子"_qs;
    // A tab also marks a continuation line and is removed along with the line end, so no space
    // appears in the joined text.
    QTest::newRow("3.0 fold with a tab")
        << card("3.0", "NOTE:東京で\r\n\t会った\r\n") << u"NOTE"_qs << u"東京で会った"_qs;
    // Bare LF endings, and the fold " 様" after one, must work like CRLF; the folded text joins
    // with no space.
    QTest::newRow("LF only") << QByteArray(
                                    "BEGIN:VCARD\nVERSION:3.0\nFN:佐藤 花子\n 様\nEND:VCARD\n")
                             << u"FN"_qs << u"佐藤 花子様"_qs;
    QTest::newRow("CR only") << QByteArray(
                                    "BEGIN:VCARD\rVERSION:3.0\rFN:佐藤 花子\r 様\rEND:VCARD\r")
                             << u"FN"_qs << u"佐藤 花子様"_qs;
    // A UTF-8 byte-order mark before BEGIN must be skipped without reporting a problem.
    QTest::newRow("byte-order mark")
        << "\xEF\xBB\xBF" + card("3.0", "FN:佐藤 花子\r\n") << u"FN"_qs << u"佐藤 花子"_qs;
    // No CHARSET parameter is given and the bytes are raw, not quoted-printable; the row expects
    // the whole file to be read as Shift_JIS.
    QTest::newRow("whole file in Shift_JIS")
        << card("2.1", "FN:\x8D\xB2\x93\xA1 \x89\xD4\x8E\x71\r\nNOTE:"
                       "\x95\x5C\x8C\x76\x8E\x5A\x83\x5C\x83\x74\x83\x67\r\n")
        << u"NOTE"_qs << u"表計算ソフト"_qs;
    QTest::newRow("escapes in NOTE")
        << card("3.0", "NOTE:一行目\\n二行目\\, 三\\; 四\\\\五\\N六\r\n") << u"NOTE"_qs
        << u"一行目\n二行目, 三; 四\\五\n六"_qs;
    // The lines are all in lower case, yet the lookup by "FN" and the card boundaries must still
    // work.
    QTest::newRow("names in any case")
        << QByteArray("begin:vcard\r\nversion:3.0\r\nfn:佐藤 花子\r\nend:vcard\r\n") << u"FN"_qs
        << u"佐藤 花子"_qs;
    // VALUE=uri keeps PHOTO as text, and readsText also requires its data to stay empty.
    QTest::newRow("photo by URI stays text")
        << card("3.0", "PHOTO;VALUE=uri:http://example.jp/hanako.jpg\r\n") << u"PHOTO"_qs
        << u"http://example.jp/hanako.jpg"_qs;
    // The group prefix does not affect lookup by name, an escaped colon reads as a plain colon,
    // and the unescaped comma stays in the text.
    QTest::newRow("URL with an escaped colon")
        << card("3.0", "item1.URL:http\\://example.jp/a,b\r\n") << u"URL"_qs
        << u"http://example.jp/a,b"_qs;
}

// Every row must read with no problems into exactly one card. The empty data check shows that text
// properties never fill the binary field.
void TstVCard::readsText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, value);

    const VCard::ReadResult result = VCard::read(bytes);
    QCOMPARE(result.problems, QStringList());
    QCOMPARE(result.cards.size(), 1);
    const std::optional<VCard::Property> property = result.cards.at(0).first(name);
    QVERIFY(property);
    QCOMPARE(property->value, value);
    QCOMPARE(property->data, QByteArray());
}

// The separator column chooses the splitter: ";" uses components() and anything else uses list().
void TstVCard::readsParts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("parts");

    // The escaped semicolon stays inside the first component, and empty trailing fields are kept:
    // four unescaped separators give five parts.
    QTest::newRow("N with an escaped semicolon")
        << card("3.0", "N:佐藤\\;本家;花子;;;\r\n") << u"N"_qs << u";"_qs
        << QStringList{u"佐藤;本家"_qs, u"花子"_qs, u""_qs, u""_qs, u""_qs};
    // An ADR gives seven components; \n inside a component becomes a line feed and \, becomes a
    // comma.
    QTest::newRow("ADR with a comma and a line end")
        << card("3.0", "ADR;TYPE=home:;;芝公園4-2-8\\n2階;東京都\\, 港区;;105-0011;日本\r\n")
        << u"ADR"_qs << u";"_qs
        << QStringList{
               u""_qs,         u""_qs,    u"芝公園4-2-8\n2階"_qs, u"東京都, 港区"_qs, u""_qs,
               u"105-0011"_qs, u"日本"_qs};
    // The semicolons are inside the quoted-printable bytes, so splitting must happen after
    // decoding: "佐藤;花子;;;" gives five parts.
    QTest::newRow("2.1 N in Shift_JIS quoted-printable")
        << card("2.1", "N;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:" +
                           qp(sjis(u"佐藤;花子;;;"_qs)) + "\r\n")
        << u"N"_qs << u";"_qs << QStringList{u"佐藤"_qs, u"花子"_qs, u""_qs, u""_qs, u""_qs};
    // Only unescaped commas split the list, so "仕事\,取引先" stays one item.
    QTest::newRow("CATEGORIES with an escaped comma")
        << card("3.0", "CATEGORIES:友人,仕事\\,取引先\r\n") << u"CATEGORIES"_qs << u","_qs
        << QStringList{u"友人"_qs, u"仕事,取引先"_qs};
}

void TstVCard::readsParts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, separator);
    QFETCH(QStringList, parts);

    const VCard::ReadResult result = VCard::read(bytes);
    QCOMPARE(result.problems, QStringList());
    // value(0) returns a default Card when none was read, so the missing property fails the
    // QVERIFY instead of reading out of range.
    const std::optional<VCard::Property> property = result.cards.value(0).first(name);
    QVERIFY(property);
    QCOMPARE(separator == u";" ? property->components() : property->list(), parts);
}

// params are the flattened list from paramsOf(), and types are the names that hasType() must
// accept.
void TstVCard::readsParams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QString>("value");

    // The bare 2.1 tokens CELL and VOICE become TYPE parameters, and hasType() must match "cell"
    // and "Voice" regardless of case.
    QTest::newRow("2.1 bare params") << card("2.1", "TEL;CELL;VOICE:090-1234-5678\r\n") << u""_qs
                                     << QStringList{u"TYPE=CELL"_qs, u"TYPE=VOICE"_qs}
                                     << QStringList{u"cell"_qs, u"Voice"_qs} << u"090-1234-5678"_qs;
    // The lower-case parameter name is stored as TYPE, and the comma list splits into two values
    // that keep their original case.
    QTest::newRow("list of types, lower-case name")
        << card("3.0", "TEL;type=cell,voice:090-1234-5678\r\n") << u""_qs
        << QStringList{u"TYPE=cell"_qs, u"TYPE=voice"_qs} << QStringList{u"CELL"_qs, u"VOICE"_qs}
        << u"090-1234-5678"_qs;
    // Quoted values are kept whole: the colon and semicolon inside quotes end nothing.
    // TYPE="work,voice" stays one stored value, yet hasType() finds both types.
    QTest::newRow("quoted values")
        << card("4.0", "TEL;TYPE=\"work,voice\";X-LABEL=\"会社:代表;内線\":03-1234-5678\r\n")
        << u""_qs << QStringList{u"TYPE=work,voice"_qs, u"X-LABEL=会社:代表;内線"_qs}
        << QStringList{u"work"_qs, u"voice"_qs} << u"03-1234-5678"_qs;
    // The group is the text before the dot, and the two TYPE parameters keep their file order.
    QTest::newRow("group") << card("3.0",
                                   "item1.EMAIL;TYPE=INTERNET;TYPE=pref:hanako@example.jp\r\n")
                           << u"item1"_qs << QStringList{u"TYPE=INTERNET"_qs, u"TYPE=pref"_qs}
                           << QStringList{u"internet"_qs} << u"hanako@example.jp"_qs;
    // CHARSET and ENCODING are applied and dropped from params, so only TYPE=HOME is left;
    // "=30=33" decodes to "03".
    QTest::newRow("encoding and charset applied, not kept")
        << card("2.1", "TEL;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE;HOME:=30=33\r\n") << u""_qs
        << QStringList{u"TYPE=HOME"_qs} << QStringList{u"home"_qs} << u"03"_qs;
}

void TstVCard::readsParams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, group);
    QFETCH(QStringList, params);
    QFETCH(QStringList, types);
    QFETCH(QString, value);

    const VCard::ReadResult result = VCard::read(bytes);
    QCOMPARE(result.problems, QStringList());
    // The card must hold exactly one property so that the property at index 0 is the one under
    // test.
    QCOMPARE(result.cards.value(0).properties.size(), 1);
    const VCard::Property property = result.cards.value(0).properties.at(0);
    QCOMPARE(property.group, group);
    QCOMPARE(paramsOf(property), params);
    for (const QString& type : types)
        QVERIFY2(property.hasType(type), qPrintable(type));
    // The fax check guards against a hasType() that accepts anything.
    QVERIFY(!property.hasType(u"fax"_qs));
    QCOMPARE(property.value, value);
}

// Each row encodes the same photoBytes() in a different way and ends with an FN line that must
// still be read as its own property.
void TstVCard::readsData_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("params");

    const QByteArray base64 = photoBytes().toBase64();
    // The base64 starts on the line after the colon and its continuation lines are indented by
    // four spaces. The 168 characters split 76 + 92, and a blank line ends the data.
    QTest::newRow("2.1 BASE64, folded, blank line after")
        << card("2.1", "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n    " + base64.left(76) + "\r\n    " +
                           base64.mid(76) + "\r\n\r\nFN:佐藤 花子\r\n")
        << QStringList{u"TYPE=JPEG"_qs};
    // Continuation lines are not indented, with 60, 60 and 48 characters, so only the blank line
    // shows where the data ends. The bare BASE64 token is applied and JPEG becomes TYPE=JPEG.
    QTest::newRow("2.1 BASE64, lines not indented")
        << card("2.1", "PHOTO;BASE64;JPEG:" + base64.left(60) + "\r\n" + base64.mid(60, 60) +
                           "\r\n" + base64.mid(120) + "\r\n\r\nFN:佐藤 花子\r\n")
        << QStringList{u"TYPE=JPEG"_qs};
    // The 3.0 "b" encoding uses ordinary one-space folding with no blank line after it.
    QTest::newRow("3.0 ENCODING=b")
        << card("3.0", "PHOTO;ENCODING=b;TYPE=JPEG:" + base64.left(48) + "\r\n " + base64.mid(48) +
                           "\r\nFN:佐藤 花子\r\n")
        << QStringList{u"TYPE=JPEG"_qs};
    // The data URI prefix is removed from the bytes, and its media type becomes a MEDIATYPE
    // parameter.
    QTest::newRow("4.0 data URI") << card("4.0", "PHOTO:data:image/jpeg;base64," + base64.left(45) +
                                                     "\r\n " + base64.mid(45) +
                                                     "\r\nFN:佐藤 花子\r\n")
                                  << QStringList{u"MEDIATYPE=image/jpeg"_qs};
}

void TstVCard::readsData()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, params);

    const VCard::ReadResult result = VCard::read(bytes);
    QCOMPARE(result.problems, QStringList());
    QCOMPARE(result.cards.size(), 1);
    const VCard::Card& read = result.cards.at(0);
    // Exactly two properties means the base64 lines were not mistaken for extra properties; a
    // decoded PHOTO has empty text and all its bytes in data.
    QCOMPARE(read.properties.size(), 2);
    QCOMPARE(read.properties.at(0).name, u"PHOTO"_qs);
    QCOMPARE(read.properties.at(0).data, photoBytes());
    QCOMPARE(read.properties.at(0).value, QString());
    QCOMPARE(paramsOf(read.properties.at(0)), params);
    QCOMPARE(read.properties.at(1).value, u"佐藤 花子"_qs);
}

// Problems are line-numbered messages whose numbers count from 1 at the first physical line of the
// whole input.
void TstVCard::readsCardsAndReportsProblems_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("versions");
    // Each card's properties as "NAME=value", space-separated.
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("two cards") << card("3.0", "FN:佐藤 花子\r\n") +
                                      card("2.1", "FN:鈴木 一郎\r\nTEL:03-1234-5678\r\n")
                               << QStringList{u"3.0"_qs, u"2.1"_qs}
                               << QStringList{u"FN=佐藤 花子"_qs,
                                              u"FN=鈴木 一郎 TEL=03-1234-5678"_qs}
                               << QStringList();
    QTest::newRow("a line without a colon")
        << card("3.0", "FN:佐藤 花子\r\n渋谷で会った\r\nTEL:03-1234-5678\r\n")
        << QStringList{u"3.0"_qs} << QStringList{u"FN=佐藤 花子 TEL=03-1234-5678"_qs}
        << QStringList{u"4 行目: 読めない行です。"_qs};
    QTest::newRow("a bad name") << card("3.0",
                                        "FN:佐藤 花子\r\n:渋谷\r\nT EL:03\r\nTEL:03-1234-5678\r\n")
                                << QStringList{u"3.0"_qs}
                                << QStringList{u"FN=佐藤 花子 TEL=03-1234-5678"_qs}
                                << QStringList{u"4 行目: 読めない行です。"_qs,
                                               u"5 行目: 読めない行です。"_qs};
    QTest::newRow("a card without END, another after")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:佐藤 花子\r\n" + card("3.0", "FN:鈴木 一郎\r\n")
        << QStringList{u"3.0"_qs, u"3.0"_qs} << QStringList{u"FN=佐藤 花子"_qs, u"FN=鈴木 一郎"_qs}
        << QStringList{u"1 行目: カードが END:VCARD で終わっていません。"_qs};
    QTest::newRow("a card without END at the end")
        << card("3.0", "FN:鈴木 一郎\r\n") + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:佐藤 花子\r\n"
        << QStringList{u"3.0"_qs, u"3.0"_qs} << QStringList{u"FN=鈴木 一郎"_qs, u"FN=佐藤 花子"_qs}
        << QStringList{u"5 行目: カードが END:VCARD で終わっていません。"_qs};
    QTest::newRow("an unknown charset")
        << card("2.1", "FN;CHARSET=X-NONE:Hanako\r\n") << QStringList{u"2.1"_qs}
        << QStringList{u"FN=Hanako"_qs}
        << QStringList{u"3 行目: 文字コード X-NONE を読めません。"_qs};
    QTest::newRow("a line outside a card, bad base64")
        << "FN:迷子\r\n" + card("3.0", "PHOTO;ENCODING=b:@@@@\r\nFN:佐藤 花子\r\n")
        << QStringList{u"3.0"_qs} << QStringList{u"PHOTO= FN=佐藤 花子"_qs}
        << QStringList{u"1 行目: カードの外にある行です。"_qs, u"4 行目: データを読めません。"_qs};
}

void TstVCard::readsCardsAndReportsProblems()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, versions);
    QFETCH(QStringList, cards);
    QFETCH(QStringList, problems);

    const VCard::ReadResult result = VCard::read(bytes);
    // Each card is flattened to "NAME=value" joined by spaces, so one comparison checks order,
    // names and text.
    QStringList readVersions;
    QStringList readCards;
    for (const VCard::Card& read : result.cards) {
        readVersions.append(read.version);
        QStringList properties;
        for (const VCard::Property& p : read.properties)
            properties.append(p.name + u'=' + p.value);
        readCards.append(properties.join(u' '));
    }
    QCOMPARE(readVersions, versions);
    QCOMPARE(readCards, cards);
    QCOMPARE(result.problems, problems);
}

// Builds one card that needs escaping, quoting, folding and binary data, and compares the exact
// bytes for the default version and for 4.0.
void TstVCard::writesEscapedAndFolded()
{
    VCard::Card person;
    person.properties.append(
        VCard::Property::makeComponents(u"N"_qs, {u"佐藤;本家"_qs, u"花子"_qs}));
    // The backslash must be doubled and the comma escaped in plain text.
    person.properties.append(VCard::Property::makeText(u"FN"_qs, u"佐藤, 花子\\"_qs));
    VCard::Property tel = VCard::Property::makeText(u"TEL"_qs, u"03-1234-5678"_qs);
    tel.group = u"item1"_qs;
    // The two TYPE values are written as one comma-joined parameter, and X-LABEL is quoted because
    // its value holds a colon.
    tel.params.insert(u"TYPE"_qs, u"work"_qs);
    tel.params.insert(u"TYPE"_qs, u"voice"_qs);
    tel.params.insert(u"X-LABEL"_qs, u"会社:代表"_qs);
    person.properties.append(tel);
    // Thirty three-byte characters force a fold. "NOTE:" is 5 bytes and 23 characters add 69,
    // giving 74; one more would reach 77, past the 75-byte limit.
    person.properties.append(VCard::Property::makeText(u"NOTE"_qs, QString(30, u'あ') + u"\n"_qs));
    person.properties.append(
        VCard::Property::makeData(u"PHOTO"_qs, QByteArray("\x01\x02\x03", 3), u"image/png"_qs));
    // Unlike FN, the comma in a URL is written unescaped.
    person.properties.append(VCard::Property::makeText(u"URL"_qs, u"http://example.jp/a,b"_qs));
    // CRLF, a lone CR and a lone LF in a value each become one "\n" escape, while in a parameter
    // value each becomes a single space.
    VCard::Property memo = VCard::Property::makeText(u"X-MEMO"_qs, u"一\r\n二\r三"_qs);
    memo.params.insert(u"X-WHERE"_qs, u"上\r\n下\r左\n右"_qs);
    person.properties.append(memo);

    // The continuation line holds a space, 7 characters of 3 bytes and the two-byte "\n" escape,
    // 24 bytes in all.
    const QByteArray note =
        "NOTE:" + QString(23, u'あ').toUtf8() + "\r\n " + QString(7, u'あ').toUtf8() + "\\n\r\n";
    // With no version argument the writer produces 3.0.
    QCOMPARE(VCard::write({person}),
             "BEGIN:VCARD\r\nVERSION:3.0\r\nN:佐藤\\;本家;花子\r\nFN:佐藤\\, 花子\\\\\r\n"
             "item1.TEL;TYPE=work,voice;X-LABEL=\"会社:代表\":03-1234-5678\r\n" +
                 note +
                 "PHOTO;ENCODING=b;TYPE=PNG:AQID\r\nURL:http://example.jp/a,b\r\n"
                 "X-MEMO;X-WHERE=上 下 左 右:一\\n二\\n三\r\nEND:VCARD\r\n");
    // Only VERSION and the PHOTO line differ from the 3.0 output.
    QCOMPARE(VCard::write({person}, u"4.0"_qs),
             "BEGIN:VCARD\r\nVERSION:4.0\r\nN:佐藤\\;本家;花子\r\nFN:佐藤\\, 花子\\\\\r\n"
             "item1.TEL;TYPE=work,voice;X-LABEL=\"会社:代表\":03-1234-5678\r\n" +
                 note +
                 "PHOTO:data:image/png;base64,AQID\r\nURL:http://example.jp/a,b\r\n"
                 "X-MEMO;X-WHERE=上 下 左 右:一\\n二\\n三\r\nEND:VCARD\r\n");
}

void TstVCard::writesACardReadAndChanged()
{
    // A 2.1 card from an old phone, its note then changed: the structure of N and ADR stays,
    // the line end inside the address becomes an escape, and the note is the new text.
    VCard::ReadResult result = VCard::read(
        card("2.1", "N;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:" + qp(sjis(u"佐藤;花子"_qs)) +
                        "\r\nADR;HOME;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:;;" +
                        qp(sjis(u"芝公園\r\n2階;港区"_qs)) + "\r\nNOTE:古い\r\n"));
    QCOMPARE(result.cards.size(), 1);
    QCOMPARE(result.cards[0].properties.size(), 3);
    // Index 2 is NOTE, the third property read; only its text is replaced.
    result.cards[0].properties[2].value = u"新しい, メモ"_qs;

    // The output is UTF-8 3.0 with no CHARSET or ENCODING, the bare HOME has become TYPE=HOME, and
    // the CRLF read from the address becomes "\n".
    QCOMPARE(VCard::write(result.cards),
             "BEGIN:VCARD\r\nVERSION:3.0\r\nN:佐藤;花子\r\nADR;TYPE=HOME:;;芝公園\\n2階;港区\r\n"
             "NOTE:新しい\\, メモ\r\nEND:VCARD\r\n");
}

// Only the photo differs: 3.0 carries a TYPE parameter and no media type, while 4.0 carries the
// media type for its data URI.
void TstVCard::roundTrip_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<VCard::Property>("photo");

    VCard::Property photo3 = VCard::Property::makeData(u"PHOTO"_qs, photoBytes(), QString());
    photo3.params.insert(u"TYPE"_qs, u"JPEG"_qs);
    QTest::newRow("3.0") << u"3.0"_qs << photo3;
    QTest::newRow("4.0") << u"4.0"_qs
                         << VCard::Property::makeData(u"PHOTO"_qs, photoBytes(), u"image/jpeg"_qs);
}

// Writes two cards, checks each physical line, then requires reading to give back every property
// unchanged.
void TstVCard::roundTrip()
{
    QFETCH(QString, version);
    QFETCH(VCard::Property, photo);

    VCard::Card hanako;
    hanako.properties.append(
        VCard::Property::makeComponents(u"N"_qs, {u"佐藤"_qs, u"花子"_qs, u""_qs, u""_qs, u""_qs}));
    hanako.properties.append(VCard::Property::makeText(u"FN"_qs, u"佐藤 花子"_qs));
    hanako.properties.append(VCard::Property::makeText(u"X-PHONETIC-LAST-NAME"_qs, u"さとう"_qs));
    // The line feed, comma and long text in the address, and the LABEL holding a semicolon, must
    // all come back unchanged.
    VCard::Property adr = VCard::Property::makeComponents(
        u"ADR"_qs, {u""_qs, u""_qs, u"芝公園4-2-8\n東京タワー下の長い建物の名前がここに入ります"_qs,
                    u"東京都, 港区"_qs, u""_qs, u"105-0011"_qs, u"日本"_qs});
    adr.params.insert(u"TYPE"_qs, u"home"_qs);
    adr.params.insert(u"LABEL"_qs, u"自宅; 2階"_qs);
    hanako.properties.append(adr);
    VCard::Property mail = VCard::Property::makeText(u"EMAIL"_qs, u"hanako@example.jp"_qs);
    mail.group = u"item1"_qs;
    mail.params.insert(u"TYPE"_qs, u"INTERNET"_qs);
    mail.params.insert(u"TYPE"_qs, u"pref"_qs);
    hanako.properties.append(mail);
    // The list item "a,b" must be escaped so that it stays one item.
    hanako.properties.append(VCard::Property::makeList(u"CATEGORIES"_qs, {u"友人"_qs, u"a,b"_qs}));
    // Repeating the text three times makes it long enough to fold several times across backslash,
    // comma, semicolon and line-feed escapes.
    hanako.properties.append(VCard::Property::makeText(
        u"NOTE"_qs,
        u"渋谷で会った。\\ と , と ; と\n改行のある長い長い長い長いメモ。"_qs.repeated(3)));
    hanako.properties.append(photo);
    VCard::Card ichiro;
    ichiro.properties.append(VCard::Property::makeText(u"FN"_qs, u"鈴木 一郎"_qs));

    const QByteArray written = VCard::write({hanako, ichiro}, version);
    QVERIFY(written.endsWith("\r\n"));
    // chopped(1) drops the final '\n' so that split gives no empty last piece. Each piece must
    // then end in '\r', hold at most 75 bytes before it, and contain no other CR.
    const QList<QByteArray> lines = written.chopped(1).split('\n');
    for (const QByteArray& line : lines) {
        QVERIFY2(line.endsWith('\r'), line.constData());
        QVERIFY2(line.size() - 1 <= 75, line.constData());
        QVERIFY2(!line.chopped(1).contains('\r'), line.constData());
    }

    const VCard::ReadResult result = VCard::read(written);
    QCOMPARE(result.problems, QStringList());
    QCOMPARE(result.cards.size(), 2);
    QCOMPARE(result.cards.at(0).version, version);
    const QList<VCard::Card> original = {hanako, ichiro};
    for (qsizetype c = 0; c < 2; ++c) {
        const QList<VCard::Property>& want = original.at(c).properties;
        const QList<VCard::Property>& got = result.cards.at(c).properties;
        QCOMPARE(got.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i) {
            QCOMPARE(got.at(i).group, want.at(i).group);
            QCOMPARE(got.at(i).name, want.at(i).name);
            QCOMPARE(paramsOf(got.at(i)), paramsOf(want.at(i)));
            QCOMPARE(got.at(i).value, want.at(i).value);
            QCOMPARE(got.at(i).data, want.at(i).data);
            // Comparing components() and list() as well checks that splitting gives the same
            // result on both sides.
            QCOMPARE(got.at(i).components(), want.at(i).components());
            QCOMPARE(got.at(i).list(), want.at(i).list());
        }
    }
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object; the moc include that
// follows is needed because the Q_OBJECT class is declared in this file.
QTEST_APPLESS_MAIN(TstVCard)
#include "tst_vcard.moc"
