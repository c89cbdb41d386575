/*
 * Tests the CSV import: splitting text into records, reading the book's Shift_JIS export and the
 * UTF-8 files a spreadsheet saves, finding columns by their header names, refusing files without
 * that header, and handling birthdays that are no date. The round-trip tests share state set up
 * once in initTestCase: a fixture database filled from storedRows(), one CsvExport of it, and that
 * export's import in m_direct. When soffice is installed, the state also holds the import of the
 * export after soffice opened and re-saved it. Each round-trip row picks a stored person by index,
 * finds them by the nickname the import gives, and compares described() with expectedOf(), so both
 * helpers must list lines in the same order.
 */
#include "TestSupport.h"

#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/CsvExport.h"
#include "exchange/CsvImport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

namespace
{

// Encodes test text as the export does. qFatal stops the run when a character has no Shift_JIS
// form, rather than carrying on with bytes that no longer spell the text.
QByteArray shiftJis(const QString& text)
{
    QStringEncoder encoder("Shift_JIS");
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        qFatal("no Shift_JIS for %s", qPrintable(text));
    return bytes;
}

// The export's header line, as the book has always written it.
const QString ExportHeader =
    u"\"ニックネーム\",\"性別\",\"誕生日\",\"出会った場所\",\"出会った場所の情報\",\"名前\","
    u"\"ふりがな\",\"電話\",\"PHS\",\"ポケットベル\",\"携帯\",\"郵便番号\",\"住所\","
    u"\"メールアドレス１\",\"メールアドレス２\",\"ホームページ１\",\"ホームページ２\",\"備考\","
    u"\"作成日\",\"更新日\""_qs;

// The fields the CSV carries, the place's name aside.
QList<Field> csvFields()
{
    // Keeps csvColumns() order, which fixes the order of the lines from both described() and
    // expectedOf().
    QList<Field> out;
    for (const CsvColumn& c : csvColumns()) {
        if (c.field)
            out << *c.field;
    }
    return out;
}

// Each field a person holds, as "Column=text", the empty ones left out; then the places and
// the notes.
QStringList described(const Incoming& in)
{
    QStringList out;
    // Fields come in csvFields() order whatever order the file had, so a file with moved columns
    // still gives the same list; fields with a null value are left out.
    for (const Field f : csvFields()) {
        const QVariant value = in.person.value(f);
        if (!value.isNull())
            out << QLatin1String(fieldInfo(f).column) + u'=' + value.toString();
    }
    for (const QString& place : in.places)
        out << u"place="_qs + place;
    for (const QString& note : in.notes)
        out << u"note="_qs + note;
    return out;
}

// A person as stored in the database, and what the import must give back for them where the
// Shift_JIS file changes it.
struct StoredRow {
    // tag names the data row, and row is what addContact stores.
    const char* tag;
    ContactRow row;
    // The name the import should give for the row's place id; it is empty where no place has that
    // id.
    QString placeName;
    // Column → text; Sex as "0", "1"; "place", "note".
    QList<std::pair<QString, QString>> changed;
};

QList<StoredRow> storedRows()
{
    // Collects the extra columns, keyed by the column names expectedOf looks them up by.
    const auto other = [](std::initializer_list<std::pair<QString, QVariant>> values) {
        QHash<QString, QVariant> out;
        for (const auto& [column, value] : values)
            out.insert(column, value);
        return out;
    };
    // The rows, in order: first, every field, with commas, semicolons, quotes and CR LF inside
    // values. Second, Windows-only forms of marks, which come back in the forms listed in changed,
    // and names with Shift_JIS trail bytes of 0x5C. Third, a null sex and place 8, which
    // initTestCase gives no name, so no place is expected and Sex reads back as 1. Fourth, an
    // emoji and ¥, which come back as ?, so that row is found as えみ?. Last, a birthday that is no
    // date, which moves into the remarks with a note.
    return {
        {"every field",
         {.id = 1,
          .nickName = u"たろう"_qs,
          .sex = 1,
          .place = 1,
          .name = u"山田　太郎"_qs,
          .birthday = u"1980/01/02"_qs,
          .other = other({{u"ContactEtc"_qs, u"同窓会"_qs},
                          {u"Furigana"_qs, u"やまだ　たろう"_qs},
                          {u"Tel"_qs, u"03-1234-5678"_qs},
                          {u"PHS"_qs, u"070-1111-2222"_qs},
                          {u"PB"_qs, u"020-333-4444"_qs},
                          {u"Handy"_qs, u"090-5555-6666"_qs},
                          {u"Yubin"_qs, u"100-0001"_qs},
                          {u"Address"_qs, u"東京都千代田区千代田1-1\r\nサンプル荘 2号室"_qs},
                          {u"MailAddress"_qs, u"taro@example.jp"_qs},
                          {u"MailAddress2"_qs, u"t.yamada@example.com"_qs},
                          {u"HP"_qs, u"http://example.jp/a,b;c"_qs},
                          {u"HP2"_qs, u"https://example.com/?q=\"x\""_qs},
                          {u"Bikou"_qs, u"みんなに\"先生\"と呼ばれる\r\n二行目, 三行目\r\n"_qs},
                          {u"InsertTime"_qs, u"2020/01/01"_qs},
                          {u"LastUpdateTime"_qs, u"2021/02/03"_qs}})},
         u"駅前, 北口"_qs,
         {}},
        {"marks in their Windows forms, 0x5C trail bytes, a woman",
         {.id = 2,
          .nickName = u"ﾊﾅｺ"_qs,
          .sex = 0,
          .place = 2,
          .name = u"表 ソラ"_qs,
          .other = other({{u"Furigana"_qs, u"おもて そら"_qs},
                          {u"ContactEtc"_qs, u"髙島屋の前"_qs},
                          {u"Bikou"_qs, u"①番の席 〜よろしく − ‖ — ¢£¬"_qs},
                          {u"InsertTime"_qs, u"2020/05/05"_qs}})},
         u"テニス部"_qs,
         {{u"Bikou"_qs, u"①番の席 ～よろしく － ∥ ― ￠￡￢"_qs}}},
        {"no sex, a place that is gone, nothing else",
         {.id = 3, .nickName = u"じろう"_qs, .sex = QVariant(), .place = 8},
         QString(),
         // The export writes 男 for anybody not stored as a woman.
         {{u"Sex"_qs, u"1"_qs}}},
        {"characters Shift_JIS lacks, a birthday written out",
         {.id = 4,
          .nickName = u"えみ😀"_qs,
          .place = 1,
          .birthday = u"1975年3月4日"_qs,
          .other = other({{u"Bikou"_qs, u"¥100"_qs}})},
         u"駅前, 北口"_qs,
         {{u"NickName"_qs, u"えみ?"_qs}, {u"Bikou"_qs, u"?100"_qs}}},
        {"a birthday that is no date",
         {.id = 5,
          .nickName = u"ゆき"_qs,
          .place = 2,
          .birthday = u"昭和の頃"_qs,
          .other = other({{u"Bikou"_qs, u"メモ"_qs}})},
         u"テニス部"_qs,
         {{u"Birthday"_qs, QString()},
          {u"Bikou"_qs, u"メモ\r\n誕生日：昭和の頃"_qs},
          {u"note"_qs, u"日付として読めない誕生日「昭和の頃」は備考に入れます"_qs}}},
    };
}

// What the import of the export must give for a stored row, as described() lists it.
QStringList expectedOf(const StoredRow& stored)
{
    // Starts from what the row stores for each field, lets changed override it, and drops fields
    // whose text ends up empty, as described() drops unset ones. The place and the note follow in
    // the order described() writes them.
    QHash<QString, QString> changed;
    for (const auto& [column, text] : stored.changed)
        changed.insert(column, text);
    QStringList out;
    for (const Field f : csvFields()) {
        const QString column = QLatin1String(fieldInfo(f).column);
        QString text;
        switch (f) {
        case Field::NickName:
            text = stored.row.nickName;
            break;
        case Field::Sex:
            // A null sex gives an empty text here, so Sex is expected only when changed supplies a
            // value, as in the row with no sex.
            text = stored.row.sex.toString();
            break;
        case Field::Name:
            text = stored.row.name;
            break;
        case Field::Birthday:
            text = stored.row.birthday;
            break;
        default:
            text = stored.row.other.value(column).toString();
        }
        // An override with empty text, like the Birthday of the last row, removes the field from
        // the expectation.
        text = changed.value(column, text);
        if (!text.isEmpty())
            out << column + u'=' + text;
    }
    if (!stored.placeName.isEmpty())
        out << u"place="_qs + stored.placeName;
    if (changed.contains(u"note"_qs))
        out << u"note="_qs + changed.value(u"note"_qs);
    return out;
}

// The import is searched by the nickname it produces. A nickname that the Shift_JIS file altered
// is therefore taken from changed: えみ😀 arrives as えみ?.
QString importedNickname(const StoredRow& stored)
{
    for (const auto& [column, text] : stored.changed) {
        if (column == u"NickName")
            return text;
    }
    return stored.row.nickName;
}

// Returns the first person with that nickname, or null. The stored rows' nicknames are all
// distinct, so the first match is the only one.
const Incoming* findPerson(const QList<Incoming>& people, const QString& nickname)
{
    for (const Incoming& in : people) {
        if (in.person.text(Field::NickName) == nickname)
            return &in;
    }
    return nullptr;
}

} // namespace

class TstCsvImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void records_data();
    void records();
    void readsEveryEncoding_data();
    void readsEveryEncoding();
    void readsColumnsInAnyOrder();
    void refusesAFileWithoutItsHeader_data();
    void refusesAFileWithoutItsHeader();
    void birthdays_data();
    void birthdays();
    void roundTripThroughTheDatabase_data();
    void roundTripThroughTheDatabase();
    void roundTripThroughASpreadsheet_data();
    void roundTripThroughASpreadsheet();

private:
    // The database's people exported once, read back directly and through LibreOffice.
    std::unique_ptr<AppFixture> m_fixture;
    CsvExport::Result m_export;
    CsvImport::Result m_direct;
    std::optional<CsvImport::Result> m_spreadsheet;
    QString m_spreadsheetSkipped;
    QString m_spreadsheetFailed;
};

// Cases for the bare record splitter. CR, LF and CR LF each end a line, and blank lines yield no
// record. Empty text yields no records at all, not one empty record.
void TstCsvImport::records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("expected");

    QTest::newRow("plain, CR LF") << u"a,b,c\r\nd,e,f\r\n"_qs
                                  << QList<QStringList>{{u"a"_qs, u"b"_qs, u"c"_qs},
                                                        {u"d"_qs, u"e"_qs, u"f"_qs}};
    QTest::newRow("quoted comma") << u"\"駅前, 北口\",x\r\n"_qs
                                  << QList<QStringList>{{u"駅前, 北口"_qs, u"x"_qs}};
    // Inside quotes a doubled quote is one quote, so the cell written as four quotes holds a
    // single quote character.
    QTest::newRow("doubled quotes") << u"\"みんなに\"\"先生\"\"と\",\"\"\"\"\r\n"_qs
                                    << QList<QStringList>{{u"みんなに\"先生\"と"_qs, u"\""_qs}};
    QTest::newRow("CR LF inside quotes")
        << u"\"一行目\r\n二行目\",x\r\ny,z\r\n"_qs
        << QList<QStringList>{{u"一行目\r\n二行目"_qs, u"x"_qs}, {u"y"_qs, u"z"_qs}};
    QTest::newRow("LF inside quotes, as spreadsheets save")
        << u"\"一行目\n二行目\",x\n"_qs << QList<QStringList>{{u"一行目\n二行目"_qs, u"x"_qs}};
    // A trailing comma still opens a last, empty field, with or without a line end after it.
    QTest::newRow("empty last field")
        << u"a,b,\r\nc,d,\r\n"_qs
        << QList<QStringList>{{u"a"_qs, u"b"_qs, u""_qs}, {u"c"_qs, u"d"_qs, u""_qs}};
    QTest::newRow("empty last field, no line end")
        << u"a,b,"_qs << QList<QStringList>{{u"a"_qs, u"b"_qs, u""_qs}};
    QTest::newRow("empty quoted fields")
        << u"\"\",\"\",\"\"\r\n"_qs << QList<QStringList>{{u""_qs, u""_qs, u""_qs}};
    QTest::newRow("unquoted empty fields")
        << u"a,,,b\r\n"_qs << QList<QStringList>{{u"a"_qs, u""_qs, u""_qs, u"b"_qs}};
    QTest::newRow("LF-only lines")
        << u"a,b\nc,d\n"_qs << QList<QStringList>{{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}};
    QTest::newRow("CR-only lines")
        << u"a,b\rc,d\r"_qs << QList<QStringList>{{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}};
    QTest::newRow("blank lines") << u"\r\na,b\r\n\r\n\n\rc,d\r\n\r\n"_qs
                                 << QList<QStringList>{{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}};
    QTest::newRow("no line end at the end")
        << u"a,b\r\nc,\"d\""_qs << QList<QStringList>{{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}};
    QTest::newRow("a quote inside an unquoted field")
        << u"5\"2,x\r\n"_qs << QList<QStringList>{{u"5\"2"_qs, u"x"_qs}};
    QTest::newRow("a quoted field left open")
        << u"a,\"b\r\nc"_qs << QList<QStringList>{{u"a"_qs, u"b\r\nc"_qs}};
    QTest::newRow("nothing") << QString() << QList<QStringList>{};
}

void TstCsvImport::records()
{
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, expected);
    QCOMPARE(CsvImport::records(text), expected);
}

void TstCsvImport::readsEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // ﾊﾅｺ in half-width kana, 表 and ソ with the trail byte 0x5C, ① and 髙 of the Windows
    // code page, line breaks and doubled quotes inside quotes.
    const QStringList cells = {u"ﾊﾅｺ"_qs,
                               u"女"_qs,
                               u"1985/3/12"_qs,
                               u"駅前, 北口"_qs,
                               u"同窓会"_qs,
                               u"表 ソラ"_qs,
                               u"おもて そら"_qs,
                               u"03-1234-5678"_qs,
                               u"070-1111-2222"_qs,
                               u"020-333-4444"_qs,
                               u"090-5555-6666"_qs,
                               u"100-0001"_qs,
                               u"東京都千代田区\r\n千代田1-1"_qs,
                               u"hana@example.jp"_qs,
                               QString(),
                               u"http://example.jp/a,b"_qs,
                               QString(),
                               u"①番の席で\"先生\"と\r\n呼ばれる 髙"_qs,
                               u"2020/01/01"_qs,
                               u"2021/02/03"_qs};
    // The export quotes every cell and ends lines with CR LF; a spreadsheet leaves empty cells
    // bare and breaks lines, inside cells too, with LF.
    const auto file = [&cells](bool spreadsheet) {
        QStringList quoted;
        for (const QString& cell : cells) {
            QString text = cell;
            text.replace(u"\""_qs, u"\"\""_qs);
            if (spreadsheet)
                text.replace(u"\r\n"_qs, u"\n"_qs);
            quoted << (spreadsheet && cell.isEmpty() ? QString() : u'"' + text + u'"');
        }
        const QString end = spreadsheet ? u"\n"_qs : u"\r\n"_qs;
        return QString(ExportHeader + end + quoted.join(u',') + end);
    };
    QTest::newRow("Shift_JIS, as the book exports") << shiftJis(file(false));
    // EF BB BF is the UTF-8 byte-order mark.
    QTest::newRow("UTF-8 with a byte-order mark") << "\xEF\xBB\xBF" + file(false).toUtf8();
    QTest::newRow("UTF-8 without") << file(false).toUtf8();
    QTest::newRow("UTF-8 as a spreadsheet saves it") << file(true).toUtf8();
}

void TstCsvImport::readsEveryEncoding()
{
    QFETCH(QByteArray, bytes);
    // Every variant must give the same single person. 女 becomes Sex 0, the empty second mail and
    // home page are left out, and the 出会った場所 column gives the place. Line breaks inside cells come
    // back as CR LF, even where the file had LF.
    const CsvImport::Result result = CsvImport::read(bytes);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.people.size(), 1);
    QCOMPARE(
        described(result.people.at(0)),
        QStringList({u"NickName=ﾊﾅｺ"_qs, u"Sex=0"_qs, u"Birthday=1985/3/12"_qs,
                     u"ContactEtc=同窓会"_qs, u"Name=表 ソラ"_qs, u"Furigana=おもて そら"_qs,
                     u"Tel=03-1234-5678"_qs, u"PHS=070-1111-2222"_qs, u"PB=020-333-4444"_qs,
                     u"Handy=090-5555-6666"_qs, u"Yubin=100-0001"_qs,
                     u"Address=東京都千代田区\r\n千代田1-1"_qs, u"MailAddress=hana@example.jp"_qs,
                     u"HP=http://example.jp/a,b"_qs, u"Bikou=①番の席で\"先生\"と\r\n呼ばれる 髙"_qs,
                     u"InsertTime=2020/01/01"_qs, u"LastUpdateTime=2021/02/03"_qs,
                     u"place=駅前, 北口"_qs}));
}

// Columns are found by their names: a spreadsheet may have moved them, added its own, left
// some out, cut a line short, or left rows with nothing in them.
void TstCsvImport::readsColumnsInAnyOrder()
{
    // 会社 is no column of the book and is ignored, and はな's line ends after five of its six cells.
    // じろう has 不明 as sex and a place of one space, and neither value is taken. The last two lines,
    // empty cells and a quoted space, give no person.
    const QString text = u"備考,会社,名前,性別,ニックネーム,出会った場所\r\n"
                         u"\"一行目\n二行目\",株式会社サンプル,山田 太郎,男,たろう,駅前\r\n"
                         u",,佐藤 花子,女,はな\r\n"
                         u"メモ,,,不明,じろう, \r\n"
                         // Rows of empty cells, as spreadsheets leave below a table.
                         u",,,,,\r\n,,\" \",,,\r\n"_qs;
    const CsvImport::Result result = CsvImport::read(text.toUtf8());
    QCOMPARE(result.error, QString());
    QCOMPARE(result.people.size(), 3);
    QCOMPARE(described(result.people.at(0)),
             QStringList({u"NickName=たろう"_qs, u"Sex=1"_qs, u"Name=山田 太郎"_qs,
                          u"Bikou=一行目\r\n二行目"_qs, u"place=駅前"_qs}));
    QCOMPARE(described(result.people.at(1)),
             QStringList({u"NickName=はな"_qs, u"Sex=0"_qs, u"Name=佐藤 花子"_qs}));
    QCOMPARE(described(result.people.at(2)),
             QStringList({u"NickName=じろう"_qs, u"Bikou=メモ"_qs}));
}

void TstCsvImport::refusesAFileWithoutItsHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    // Without a ニックネーム column the file is refused, even when its first line is a person written
    // the way the export writes one.
    const QString noHeader = u"見出しの行に「ニックネーム」などの項目名がありません。"_qs;
    QTest::newRow("no nickname column")
        << u"名前,ふりがな\r\n山田 太郎,やまだ たろう\r\n"_qs.toUtf8() << noHeader;
    QTest::newRow("no known column") << QByteArray("a,b,c\r\n1,2,3\r\n") << noHeader;
    QTest::newRow("people without the header line")
        << shiftJis(u"\"たろう\",\"男\",\"1980/01/02\"\r\n"_qs) << noHeader;
    // An empty file and a file of blank lines only get their own message instead of the header
    // message.
    QTest::newRow("empty file") << QByteArray() << u"ファイルに何も書かれていません。"_qs;
    QTest::newRow("blank lines only")
        << QByteArray("\r\n\r\n\n") << u"ファイルに何も書かれていません。"_qs;
}

void TstCsvImport::refusesAFileWithoutItsHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const CsvImport::Result result = CsvImport::read(bytes);
    QCOMPARE(result.error, error);
    // An error comes with no people at all.
    QCOMPARE(result.people.size(), 0);
}

void TstCsvImport::birthdays_data()
{
    // A birthday in the book's form, or in another form that reads as a date, is kept as written.
    // One that is no date, like 30 February, goes to the end of the remarks after a CR LF with
    // 誕生日： in front, or stands alone when there are no remarks, and a note is added.
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("the book's form")
        << u"1980/01/02"_qs << QString() << QStringList{u"Birthday=1980/01/02"_qs};
    QTest::newRow("kept as written") << u"1980年1月2日"_qs << u"メモ"_qs
                                     << QStringList{u"Birthday=1980年1月2日"_qs, u"Bikou=メモ"_qs};
    QTest::newRow("no such day, after the remarks")
        << u"1980/02/30"_qs << u"メモ"_qs
        << QStringList{u"Bikou=メモ\r\n誕生日：1980/02/30"_qs,
                       u"note=日付として読めない誕生日「1980/02/30」は備考に入れます"_qs};
    QTest::newRow("words, no remarks")
        << u"昭和の頃"_qs << QString()
        << QStringList{u"Bikou=誕生日：昭和の頃"_qs,
                       u"note=日付として読めない誕生日「昭和の頃」は備考に入れます"_qs};
}

void TstCsvImport::birthdays()
{
    QFETCH(QString, birthday);
    QFETCH(QString, remarks);
    QFETCH(QStringList, expected);
    // One person, たろう, with the birthday and the remarks quoted, encoded in Shift_JIS as the
    // export writes it.
    const QString text = u"ニックネーム,誕生日,備考\r\nたろう,\""_qs + birthday + u"\",\""_qs +
                         remarks + u"\"\r\n"_qs;
    const CsvImport::Result result = CsvImport::read(shiftJis(text));
    QCOMPARE(result.error, QString());
    QCOMPARE(result.people.size(), 1);
    QCOMPARE(described(result.people.at(0)), QStringList{u"NickName=たろう"_qs} + expected);
}

void TstCsvImport::initTestCase()
{
    m_fixture = std::make_unique<AppFixture>();
    // Only places 1 and 2 exist, so place 8 of the third stored row has no name.
    m_fixture->addPlace(1, u"駅前, 北口"_qs);
    m_fixture->addPlace(2, u"テニス部"_qs);
    for (const StoredRow& stored : storedRows())
        m_fixture->addContact(stored.row);
    {
        // The database is opened only for the export, in its own block, so ContactDb goes out of
        // scope before the reading starts.
        ContactDb db;
        QCOMPARE(db.open(m_fixture->path(u"Memora.mdb"_qs)), ContactDb::OpenStatus::Ok);
        m_export = CsvExport::build(db);
    }
    // A failed check here fails initTestCase, and QtTest then runs none of the class's tests.
    QVERIFY(m_export.ok);
    m_direct = CsvImport::read(m_export.bytes);

    // LibreOffice, started once: it opens the export as Windows-31J (its code 60: the ① and
    // 髙 of the export are of that code page) with every column as text, and saves UTF-8.
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_qs);
    // The skip is kept for the spreadsheet rows rather than called with QSKIP here, since a QSKIP
    // in initTestCase would skip every test of the class.
    if (soffice.isEmpty()) {
        m_spreadsheetSkipped = u"LibreOffice (soffice) is not installed"_qs;
        return;
    }
    // The temporary directory, holding the profile, the input and the saved file, is removed when
    // this function returns, so the saved file is read before then.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile in(dir.filePath(u"export.csv"_qs));
    QVERIFY(in.open(QIODevice::WriteOnly));
    in.write(m_export.bytes);
    in.close();
    // One number/2 pair per column, joined with slashes below: for three columns this gives
    // 1/2/2/2/3/2.
    QStringList textColumns;
    for (int c = 1; c <= int(csvColumns().size()); ++c)
        textColumns << QString::number(c) + u"/2"_qs;
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    // The -env:UserInstallation argument gives soffice a profile of its own inside the temporary
    // directory.
    office.start(
        soffice,
        {u"-env:UserInstallation="_qs + QUrl::fromLocalFile(dir.filePath(u"profile"_qs)).toString(),
         u"--headless"_qs,
         u"--infilter=CSV:44,34,60,1,"_qs + textColumns.join(u'/') + u",0,true,false"_qs,
         u"--convert-to"_qs, u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false,true"_qs,
         u"--outdir"_qs, dir.filePath(u"saved"_qs), in.fileName()});
    // A timeout of -1 waits without a time limit.
    QVERIFY(office.waitForFinished(-1));
    // With the channels merged, this is all soffice printed, kept for the failure message.
    const QByteArray said = office.readAll();
    QFile saved(dir.filePath(u"saved/export.csv"_qs));
    // A failed conversion is recorded rather than verified here, so the direct round trip still
    // runs and only the spreadsheet rows fail.
    if (office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0 ||
        !saved.open(QIODevice::ReadOnly)) {
        m_spreadsheetFailed =
            u"LibreOffice did not convert the file: "_qs + QString::fromUtf8(said);
        return;
    }
    m_spreadsheet = CsvImport::read(saved.readAll());
}

void TstCsvImport::cleanupTestCase()
{
    m_fixture.reset();
}

void TstCsvImport::roundTripThroughTheDatabase_data()
{
    // Rows carry an index rather than the row itself, so each test takes its row from a fresh
    // storedRows() call.
    QTest::addColumn<int>("index");
    const QList<StoredRow> rows = storedRows();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows.at(i).tag) << i;
}

// Everybody exported and read back has every field the file carries, as stored; what the
// Shift_JIS file cannot hold comes back as the export wrote it.
void TstCsvImport::roundTripThroughTheDatabase()
{
    QFETCH(int, index);
    const StoredRow stored = storedRows().at(index);
    // The export must count every stored person, including the third row with its missing place.
    QCOMPARE(m_export.people, int(storedRows().size()));
    QCOMPARE(m_direct.error, QString());
    QCOMPARE(m_direct.people.size(), storedRows().size());
    // The person is found by nickname, so the test assumes nothing about the order of people in
    // the file.
    const Incoming* in = findPerson(m_direct.people, importedNickname(stored));
    QVERIFY(in);
    QCOMPARE(described(*in), expectedOf(stored));
}

void TstCsvImport::roundTripThroughASpreadsheet_data()
{
    // The same rows as the direct round trip.
    roundTripThroughTheDatabase_data();
}

// The export opened in a real spreadsheet and saved as UTF-8 CSV reads as the export itself.
void TstCsvImport::roundTripThroughASpreadsheet()
{
    QFETCH(int, index);
    // Without soffice each row is skipped. With it installed, a failed conversion fails each row
    // and shows soffice's output.
    if (!m_spreadsheetSkipped.isEmpty())
        QSKIP(qPrintable(m_spreadsheetSkipped));
    QVERIFY2(m_spreadsheet, qPrintable(m_spreadsheetFailed));
    QCOMPARE(m_spreadsheet->error, QString());
    QCOMPARE(m_spreadsheet->people.size(), storedRows().size());
    const StoredRow stored = storedRows().at(index);
    const QString nickname = importedNickname(stored);
    const Incoming* direct = findPerson(m_direct.people, nickname);
    const Incoming* spreadsheet = findPerson(m_spreadsheet->people, nickname);
    QVERIFY(direct);
    QVERIFY(spreadsheet);
    // Comparing with the direct import first singles out what the spreadsheet changed; the second
    // check ties both imports to the stored data.
    QCOMPARE(described(*spreadsheet), described(*direct));
    QCOMPARE(described(*spreadsheet), expectedOf(stored));
}

QTEST_MAIN(TstCsvImport)
#include "tst_csvimport.moc"
