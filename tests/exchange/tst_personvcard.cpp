/*
 * Checks the vCard exchange of person records in both directions, using the QtTest data-driven
 * pattern where each slot's _data twin fills the rows. Fixture files are parsed by VCard::read,
 * mapped by PersonVCard::fromCard and then fitToFields, and compared field by field through the
 * shown helper. For export, people built by storedPeople go through PersonVCard::toCard and
 * VCard::write. That output is read back by this code, and also by a python3 vobject script whose
 * JSON output is compared with the expected values. A last table feeds cards with texts that need
 * cutting or cleaning and checks what lands in the field, in 備考 and in the notes.
 */
#include "core/PersonFields.h"
#include "exchange/PersonVCard.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>
#include <utility>

namespace
{

// The fixtures: cards written the way phones and address books write them.
//   phone-2.1-sjis.vcf  an old phone's 2.1 cards in Shift_JIS, raw and quoted-printable (0x5C
//                       trail bytes in 表, 十, ソ, 能; a soft break inside a character), readings
//                       in half-width kana under SOUND;X-IRMC-N
//   smartphone-3.0.vcf  a smartphone's 3.0 card: X-PHONETIC-*, four phones (one FAX), three
//                       mails, grouped ADR and URL, ORG and TITLE, CATEGORIES, a JPEG inside
//   webmail-4.0.vcf     a web mail's 4.0 cards: N;SORT-AS, tel: URIs in global form, a birthday
//                       without a year and one as text, GENDER, a linked and a remote photo,
//                       FN with the given name first, a company with no one's name
QByteArray fixture(const QString& name)
{
    // QFINDTESTDATA looks for the path next to the test binary and in the source tree, so the
    // fixtures are found from either place.
    QFile file(QFINDTESTDATA(u"fixtures/vcard/"_qs + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

// Linear scan of personFields by column name. A misspelt column in a data row stops the whole run
// with qFatal instead of quietly comparing against empty text.
Field fieldNamed(const QString& column)
{
    for (const FieldInfo& f : personFields()) {
        if (column == QLatin1String(f.column))
            return f.field;
    }
    qFatal("no field %s", qPrintable(column));
}

// The fields a card carries: all but the ID, the place's code, the photos' file names and the
// dates of the record.
QList<Field> cardFields()
{
    // Keeps personFields' order, so a failing comparison in roundTrip names fields in the same
    // order as the field table.
    QList<Field> out;
    for (const FieldInfo& f : personFields()) {
        switch (f.field) {
        case Field::Id:
        case Field::Place:
        case Field::Image0:
        case Field::Image1:
        case Field::Image2:
        case Field::InsertTime:
        case Field::LastUpdateTime:
            break;
        default:
            out << f.field;
        }
    }
    return out;
}

// What the import window shows of a person: one field, or "places", "notes", "photos", each
// item on a line of its own; a photo as its ending and either its file or, for one carried
// inside the card, "photo.jpg" when its bytes are that fixture's.
QString shown(const Incoming& in, const QString& what)
{
    // Example: for the 4.0 fixture's first card, "photos" yields "png /home/user/写真/ichiro.png"
    // because that photo has a path. An embedded photo whose bytes differ from photo.jpg would
    // show as, say, "png 1234 bytes".
    if (what == u"places")
        return in.places.join(u'\n');
    if (what == u"notes")
        return in.notes.join(u'\n');
    if (what == u"photos") {
        const QByteArray jpeg = fixture(u"photo.jpg"_qs);
        QStringList out;
        for (const Incoming::Photo& p : in.photos) {
            const QString where = !p.path.isEmpty() ? p.path
                                  : p.data == jpeg  ? u"photo.jpg"_qs
                                                    : u"%1 bytes"_qs.arg(p.data.size());
            out << p.suffix + u' ' + where;
        }
        return out.join(u'\n');
    }
    // Sex is checked before the generic text lookup so that an unset value reads "(none)" rather
    // than empty. A set value shows its stored number, for example "0" for GENDER:F in the 4.0
    // rows.
    if (what == u"Sex") {
        const QVariant sex = in.person.value(Field::Sex);
        return sex.isNull() ? u"(none)"_qs : sex.toString();
    }
    return in.person.text(fieldNamed(what));
}

// The image is side by side+2 (24×26 for the JPEG), filled with the colour and given a white
// top-left square of side/2. The three pictures differ in format, colour and size, so their bytes
// differ and pictureOf can tell them apart by bytes alone.
QByteArray picture(const char* format, const QColor& colour, int side)
{
    QImage image(side, side + 2, QImage::Format_RGB32);
    image.fill(colour);
    QPainter(&image).fillRect(0, 0, side / 2, side / 2, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A missing image format plugin ends the run here rather than yielding empty photo bytes that
    // would compare equal everywhere.
    if (!image.save(&buffer, format))
        qFatal("cannot make a %s picture", format);
    return bytes;
}

// Values are set in list order. The place name is kept apart from the fields, matching cardFields
// leaving Place out.
Person personOf(std::initializer_list<std::pair<Field, QVariant>> values, const QString& place)
{
    Person p;
    for (const auto& [field, value] : values)
        p.set(field, value);
    p.placeName = place;
    return p;
}

// One stored record plus what the export is expected to produce for it. The storedPeople rows give
// photos in the order the import must return them.
struct StoredPerson {
    // The record the export writes; its field texts are the expected import results.
    Person person;
    // Raw bytes of the photos, taken from pictures(); roundTrip compares them index by index with
    // the imported photos.
    QList<QByteArray> photos;
    // What the card's N holds: a Japanese name split at its first blank, another at its last.
    QString family;
    // Empty when the name has no blank, as in 山田花子, or when there is no name at all.
    QString given;
};

// Three pictures, each with the file ending the import gives it and its media type.
struct Picture {
    // Encoded image bytes, made by picture() at each call to pictures().
    QByteArray bytes;
    QString suffix;
    QString mediaType;
};
// Each call encodes the images afresh. pictureOf compares bytes from storedPeople's call with a
// later call, so the tests rely on the encoder giving identical bytes each time.
QList<Picture> pictures()
{
    return {{picture("JPEG", Qt::darkBlue, 24), u"jpg"_qs, u"image/jpeg"_qs},
            {picture("PNG", Qt::darkGreen, 16), u"png"_qs, u"image/png"_qs},
            {picture("BMP", Qt::darkRed, 8), u"bmp"_qs, u"image/bmp"_qs}};
}

// Looks up a photo's kind by exact byte equality. Bytes matching none of the three end the run
// with qFatal.
const Picture& pictureOf(const QList<Picture>& all, const QByteArray& bytes)
{
    for (const Picture& p : all) {
        if (p.bytes == bytes)
            return p;
    }
    qFatal("not one of the pictures");
}

// People as the book stores them: line breaks as CR LF, full- and half-width blanks, the
// characters that vCard escapes, both sexes and none.
QList<std::pair<const char*, StoredPerson>> storedPeople()
{
    // Order is JPEG, PNG, BMP. The second person takes {PNG, JPEG}, so an import that sorted or
    // reordered photos would fail roundTrip.
    QList<QByteArray> three;
    for (const Picture& p : pictures())
        three << p.bytes;
    // Each pair's tag becomes part of a roundTrip row name. The first person's texts carry commas,
    // semicolons, a backslash, quotes, CR LF and an empty line, and its URLs carry commas. Those
    // URLs make the vobject comparison an expected failure. The second person's remark repeats 40
    // times so that folding happens many times.
    return {
        {"every field, full-width blank, a man",
         {personOf(
              {{Field::NickName, u"たろう"_qs},
               {Field::Sex, 1},
               {Field::ContactEtc, u"同窓会, 二次会; 幹事"_qs},
               {Field::Name, u"山田　太郎"_qs},
               {Field::Furigana, u"やまだ　たろう"_qs},
               {Field::Tel, u"03-1234-5678"_qs},
               {Field::PHS, u"070-1111-2222"_qs},
               {Field::PB, u"020-3333-4444"_qs},
               {Field::Handy, u"090-5555-6666"_qs},
               {Field::Yubin, u"100-0001"_qs},
               {Field::Address, u"東京都千代田区千代田1-1\r\nサンプル荘 2号室"_qs},
               {Field::MailAddress, u"taro@example.jp"_qs},
               {Field::MailAddress2, u"yamada.taro+work@example.com"_qs},
               {Field::HP, u"https://example.jp/taro?a=1,2;b=3"_qs},
               {Field::HP2, u"http://example.com/~taro/index.html#a;b,c"_qs},
               {Field::Birthday, u"1980/01/02"_qs},
               {Field::Bikou, u"一行目\r\n二行目, 三; 四\\五 \"引用\"\r\n\r\n〜空行の後〜"_qs}},
              u"駅前, 北口"_qs),
          three, u"山田"_qs, u"太郎"_qs}},
        {"half-width blank, a woman, a photo less, a long remark",
         {personOf({{Field::NickName, u"はな"_qs},
                    {Field::Sex, 0},
                    {Field::ContactEtc, u"テニス"_qs},
                    {Field::Name, u"佐藤 花子"_qs},
                    {Field::Furigana, u"さとう はなこ"_qs},
                    {Field::Handy, u"080-1234-5678"_qs},
                    {Field::Yubin, u"530-0001"_qs},
                    {Field::Address, u"大阪府大阪市北区梅田1-2-3"_qs},
                    {Field::MailAddress, u"hana@example.jp"_qs},
                    {Field::Birthday, u"1995/12/31"_qs},
                    // Long enough to be folded many times, blanks among the folds.
                    {Field::Bikou, QString(u"長い 備考、 "_qs.repeated(40) + u"\r\n おわり "_qs)}},
                   u"テニス部"_qs),
          {three[1], three[0]},
          u"佐藤"_qs,
          u"花子"_qs}},
        {"a name in Latin letters, no sex, nothing else",
         {personOf({{Field::NickName, u"John"_qs},
                    {Field::Name, u"John Ronald Smith"_qs},
                    {Field::Furigana, u"じょん ろなるど すみす"_qs}},
                   QString()),
          {},
          u"Smith"_qs,
          u"John Ronald"_qs}},
        {"a name without a blank, a nickname with a comma, a reading in half-width kana",
         {personOf({{Field::NickName, u"はな,ちゃん"_qs},
                    {Field::Sex, 0},
                    {Field::Name, u"山田花子"_qs},
                    {Field::Furigana, u"ﾔﾏﾀﾞ ﾊﾅｺ"_qs},
                    {Field::Tel, u"0120-000-111"_qs}},
                   u"会社"_qs),
          {},
          u"山田花子"_qs,
          QString()}},
        {"a nickname only",
         {personOf({{Field::NickName, u"ポチ"_qs}, {Field::Sex, 1}}, QString()),
          {},
          QString(),
          QString()}},
    };
}

// A python3 that has vobject, or empty.
QString pythonWithVobject()
{
    // /usr/bin/python3 is tried first, then whatever python3 PATH finds, which may be the same
    // file. The first one that imports vobject and exits normally with code 0 wins. A candidate
    // that fails to start makes waitForFinished return false, and the next one is tried.
    QStringList candidates{u"/usr/bin/python3"_qs};
    const QString onPath = QStandardPaths::findExecutable(u"python3"_qs);
    if (!onPath.isEmpty())
        candidates << onPath;
    for (const QString& python : candidates) {
        QProcess p;
        // waitForFinished(-1) waits without a time limit for the interpreter to finish importing.
        p.start(python, {u"-c"_qs, u"import vobject"_qs});
        if (p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return python;
    }
    return QString();
}

} // namespace

// QtTest runs each private slot once per row of its _data twin, with QFETCH reading that row's
// columns.
class TstPersonVCard : public QObject
{
    Q_OBJECT

private slots:
    void fixturesRead_data();
    void fixturesRead();
    void importsFields_data();
    void importsFields();
    void roundTrip_data();
    void roundTrip();
    void textsTheEditorRefuses_data();
    void textsTheEditorRefuses();
    void anotherReaderReadsTheExport_data();
    void anotherReaderReadsTheExport();
};

// These counts bound the card indexes that importsFields uses: cards 0–1 of the 2.1 file, 0 of the
// 3.0 file and 0–3 of the 4.0 file.
void TstPersonVCard::fixturesRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("cards");
    QTest::newRow("2.1") << u"phone-2.1-sjis.vcf"_qs << 2;
    QTest::newRow("3.0") << u"smartphone-3.0.vcf"_qs << 1;
    QTest::newRow("4.0") << u"webmail-4.0.vcf"_qs << 4;
}

// The fixtures themselves read cleanly, so that what the next test sees is the mapping's.
void TstPersonVCard::fixturesRead()
{
    QFETCH(QString, file);
    QFETCH(int, cards);
    // No problems may be reported, so a failure in importsFields points at the mapping into a
    // person rather than at parsing.
    const VCard::ReadResult result = VCard::read(fixture(file));
    QCOMPARE(result.problems, QStringList());
    QCOMPARE(result.cards.size(), cards);
}

void TstPersonVCard::importsFields_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Keeps each expectation on one line: row tag, file, 0-based card, column or shown keyword,
    // expected text.
    const auto row = [](const char* tag, const QString& file, int card, const QString& field,
                        const QString& expected) {
        QTest::newRow(tag) << file << card << field << expected;
    };

    const QString f21 = u"phone-2.1-sjis.vcf"_qs;
    // 2.1 rows: Shift_JIS and quoted-printable decoded, family and given joined by a full-width
    // blank, and half-width SOUND readings turned into full-width katakana. Numbers beyond the
    // fields go to 備考 as "label：number", each also noted.
    row("2.1 name from N, family first", f21, 0, u"Name"_qs, u"表　十和子"_qs);
    row("2.1 reading from SOUND in full-width kana", f21, 0, u"Furigana"_qs, u"オモテ　トワコ"_qs);
    row("2.1 nickname from the given name", f21, 0, u"NickName"_qs, u"十和子"_qs);
    row("2.1 HOME;VOICE", f21, 0, u"Tel"_qs, u"03-1111-2222"_qs);
    row("2.1 CELL", f21, 0, u"Handy"_qs, u"090-3333-4444"_qs);
    row("2.1 PAGER", f21, 0, u"PB"_qs, u"020-5555-6666"_qs);
    row("2.1 no PHS", f21, 0, u"PHS"_qs, QString());
    row("2.1 first mail", f21, 0, u"MailAddress"_qs, u"towako@example.ne.jp"_qs);
    row("2.1 second mail", f21, 0, u"MailAddress2"_qs, u"towako.o@example.jp"_qs);
    row("2.1 postal code", f21, 0, u"Yubin"_qs, u"150-0001"_qs);
    row("2.1 address in Japanese order", f21, 0, u"Address"_qs, u"東京都渋谷区表参道4-5-6"_qs);
    row("2.1 birthday", f21, 0, u"Birthday"_qs, u"1985/03/12"_qs);
    // 備考 lines are joined with CR LF: the card's own note first, then each overflow item as
    // "label：value".
    row("2.1 note, then the second voice number", f21, 0, u"Bikou"_qs,
        u"ソフトボール部\r\n副部長\r\n電話：03-7777-8888"_qs);
    row("2.1 no sex", f21, 0, u"Sex"_qs, u"(none)"_qs);
    row("2.1 notes", f21, 0, u"notes"_qs, u"電話の番号「03-7777-8888」は備考に入れます"_qs);
    // The second card's name and reading come from quoted-printable lines, one with a soft break
    // inside a character.
    row("2.1 quoted-printable name", f21, 1, u"Name"_qs, u"能見　大介"_qs);
    row("2.1 quoted-printable voiced kana", f21, 1, u"Furigana"_qs, u"ノウミ　ダイスケ"_qs);
    row("2.1 first of two CELL", f21, 1, u"Handy"_qs, u"080-1234-5678"_qs);
    row("2.1 second CELL into remarks", f21, 1, u"Bikou"_qs, u"携帯：070-8765-4321"_qs);
    row("2.1 second CELL noted", f21, 1, u"notes"_qs,
        u"携帯の番号「070-8765-4321」は備考に入れます"_qs);

    // 3.0 rows: FN kept as written, the X-PHONETIC reading joined with a full-width blank, ORG,
    // TITLE, FAX, the third phone and the third mail appended to 備考 in that order, and CATEGORIES
    // split into places.
    const QString f30 = u"smartphone-3.0.vcf"_qs;
    row("3.0 FN kept", f30, 0, u"Name"_qs, u"佐藤 花子"_qs);
    row("3.0 reading from X-PHONETIC-*", f30, 0, u"Furigana"_qs, u"さとう　はなこ"_qs);
    row("3.0 NICKNAME", f30, 0, u"NickName"_qs, u"はなちゃん"_qs);
    row("3.0 CELL,VOICE,pref", f30, 0, u"Handy"_qs, u"090-1111-2222"_qs);
    row("3.0 HOME,VOICE", f30, 0, u"Tel"_qs, u"03-3333-4444"_qs);
    row("3.0 no pager", f30, 0, u"PB"_qs, QString());
    row("3.0 grouped first mail", f30, 0, u"MailAddress"_qs, u"hanako@example.jp"_qs);
    row("3.0 second mail", f30, 0, u"MailAddress2"_qs, u"h.sato@example.com"_qs);
    row("3.0 grouped URL with a comma", f30, 0, u"HP"_qs, u"https://example.jp/hanako?a=1,2"_qs);
    row("3.0 no second URL", f30, 0, u"HP2"_qs, QString());
    row("3.0 postal code", f30, 0, u"Yubin"_qs, u"100-0005"_qs);
    row("3.0 address, Japan left out", f30, 0, u"Address"_qs,
        u"東京都千代田区丸の内1-2-3サンプルビル４階"_qs);
    row("3.0 birthday", f30, 0, u"Birthday"_qs, u"1990/04/01"_qs);
    row("3.0 remarks: note, org, title, FAX, third phone, third mail", f30, 0, u"Bikou"_qs,
        u"テニス仲間\r\n毎週土曜, 午前\r\n所属：株式会社サンプル 営業部\r\n役職：課長\r\n"
        u"FAX：03-5555-6666\r\n電話：03-7777-8888\r\nメールアドレス：old@example.net"_qs);
    // Two categories give two places, shown one per line.
    row("3.0 categories", f30, 0, u"places"_qs, u"テニス部\n大学"_qs);
    row("3.0 photo inside", f30, 0, u"photos"_qs, u"jpg photo.jpg"_qs);
    row("3.0 no sex", f30, 0, u"Sex"_qs, u"(none)"_qs);
    row("3.0 notes", f30, 0, u"notes"_qs,
        u"所属「株式会社サンプル 営業部」は備考に入れます\n"
        u"役職「課長」は備考に入れます\n"
        u"FAXの番号「03-5555-6666」は備考に入れます\n"
        u"電話の番号「03-7777-8888」は備考に入れます\n"
        u"メールアドレス「old@example.net」は備考に入れます"_qs);

    // 4.0 rows over the four cards. A birthday without a year or given as text, and a remote photo
    // link, go to 備考 with a note. The remote photo gives no photo entry.
    const QString f40 = u"webmail-4.0.vcf"_qs;
    row("4.0 FN kept", f40, 0, u"Name"_qs, u"鈴木 一郎"_qs);
    row("4.0 reading from SORT-AS", f40, 0, u"Furigana"_qs, u"すずき　いちろう"_qs);
    row("4.0 nickname from the given name", f40, 0, u"NickName"_qs, u"一郎"_qs);
    row("4.0 tel: URI, cell, in the national form", f40, 0, u"Handy"_qs, u"090-1234-5678"_qs);
    row("4.0 tel: URI, home, in the national form", f40, 0, u"Tel"_qs, u"03-1234-5678"_qs);
    row("4.0 mail", f40, 0, u"MailAddress"_qs, u"ichiro@example.com"_qs);
    row("4.0 GENDER:F", f40, 0, u"Sex"_qs, u"0"_qs);
    row("4.0 no birthday without a year", f40, 0, u"Birthday"_qs, QString());
    row("4.0 birthday without a year into remarks", f40, 0, u"Bikou"_qs,
        u"料理教室で知り合う\r\n誕生日：5月5日"_qs);
    row("4.0 birthday without a year noted", f40, 0, u"notes"_qs,
        u"年のない誕生日「5月5日」は備考に入れます"_qs);
    row("4.0 photo by file", f40, 0, u"photos"_qs, u"png /home/user/写真/ichiro.png"_qs);
    row("4.0 no categories", f40, 0, u"places"_qs, QString());
    row("4.0 Latin FN kept", f40, 1, u"Name"_qs, u"Taro Yamada"_qs);
    row("4.0 no reading", f40, 1, u"Furigana"_qs, QString());
    row("4.0 first NICKNAME", f40, 1, u"NickName"_qs, u"Taro"_qs);
    row("4.0 GENDER:M", f40, 1, u"Sex"_qs, u"1"_qs);
    row("4.0 Latin address in its order", f40, 1, u"Address"_qs,
        u"1-2-3 Roppongi, Minato-ku, Tokyo"_qs);
    row("4.0 postal code of a Latin address", f40, 1, u"Yubin"_qs, u"106-0032"_qs);
    row("4.0 URL", f40, 1, u"HP"_qs, u"https://example.com/~taro"_qs);
    row("4.0 birthday as text", f40, 1, u"Birthday"_qs, QString());
    row("4.0 text birthday and photo link into remarks", f40, 1, u"Bikou"_qs,
        u"誕生日：circa 1980\r\n写真：https://example.com/taro.jpg"_qs);
    row("4.0 remote photo not fetched", f40, 1, u"photos"_qs, QString());
    row("4.0 text birthday and photo link noted", f40, 1, u"notes"_qs,
        u"日付として読めない誕生日「circa 1980」は備考に入れます\n"
        u"ネット上の写真は取り込まず、リンクを備考に入れます"_qs);
    // FN written given name first is stored family name first, joined by a full-width blank.
    row("4.0 FN given name first: family name first", f40, 2, u"Name"_qs, u"佐藤　花子"_qs);
    row("4.0 no reading, none made up", f40, 2, u"Furigana"_qs, QString());
    // A card with only ORG leaves Name empty; the nickname comes from ORG and the whole ORG goes
    // to 備考.
    row("4.0 a company only: no name", f40, 3, u"Name"_qs, QString());
    row("4.0 a company only: nickname from ORG", f40, 3, u"NickName"_qs, u"株式会社サンプル"_qs);
    row("4.0 a company only: ORG whole into remarks", f40, 3, u"Bikou"_qs,
        u"所属：株式会社サンプル 総務部"_qs);
    row("4.0 a company only: the number", f40, 3, u"Tel"_qs, u"06-1234-5678"_qs);
}

void TstPersonVCard::importsFields()
{
    QFETCH(QString, file);
    QFETCH(int, card);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    // The fixture is read again for every row, so each row starts from a fresh parse.
    const VCard::ReadResult result = VCard::read(fixture(file));
    QVERIFY(card < result.cards.size());
    // The position passed is 1-based (card + 1), and the next check confirms it is carried into
    // the Incoming. The comparison is made after fitToFields, so it checks the fitted result.
    Incoming in = PersonVCard::fromCard(result.cards.at(card), card + 1);
    fitToFields(in);
    QCOMPARE(in.position, card + 1);
    QCOMPARE(shown(in, field), expected);
}

void TstPersonVCard::roundTrip_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("index");
    const auto people = storedPeople();
    // Only 4.0 and 3.0 are exported. Rows are named "version tag", for example "3.0 a nickname
    // only", and carry an index into storedPeople, which the test body rebuilds.
    for (const QString& version : {u"4.0"_qs, u"3.0"_qs}) {
        for (int i = 0; i < people.size(); ++i) {
            QTest::addRow("%s %s", qPrintable(version), people.at(i).first) << version << i;
        }
    }
}

// A person written by the export and read by the import is the same person: every field, the
// photos' bytes, the place; nothing noted.
void TstPersonVCard::roundTrip()
{
    QFETCH(QString, version);
    QFETCH(int, index);
    const auto people = storedPeople();
    const StoredPerson& stored = people.at(index).second;

    // One card is written and read back in the same version; the read must report no problems and
    // keep the version.
    const QByteArray bytes =
        VCard::write({PersonVCard::toCard(stored.person, stored.photos, version)}, version);
    const VCard::ReadResult read = VCard::read(bytes);
    QCOMPARE(read.problems, QStringList());
    QCOMPARE(read.cards.size(), 1);
    QCOMPARE(read.cards.at(0).version, version);
    Incoming in = PersonVCard::fromCard(read.cards.at(0), 1);
    fitToFields(in);

    // Compares the text of every card field. The failure message carries both texts and the whole
    // written card, so an escaping or folding error can be seen at once.
    for (const Field f : cardFields()) {
        const QString label = QString::fromLatin1(fieldInfo(f).column);
        QVERIFY2(in.person.text(f) == stored.person.text(f),
                 qPrintable(label + u": «"_qs + in.person.text(f) + u"» instead of «"_qs +
                            stored.person.text(f) + u"»\n"_qs + QString::fromUtf8(bytes)));
    }
    // Separately checks that an unset sex stays unset and a set one stays set.
    QCOMPARE(in.person.value(Field::Sex).isNull(), stored.person.value(Field::Sex).isNull());
    // A non-empty place name comes back as exactly one place; an empty one gives no places.
    QCOMPARE(in.places, stored.person.placeName.isEmpty() ? QStringList()
                                                          : QStringList{stored.person.placeName});
    QCOMPARE(in.photos.size(), stored.photos.size());
    const QList<Picture> all = pictures();
    // Photos must come back embedded (no path), in the stored order, byte for byte, with the file
    // ending of their picture kind.
    for (qsizetype i = 0; i < stored.photos.size(); ++i) {
        QVERIFY(in.photos.at(i).path.isEmpty());
        QVERIFY2(in.photos.at(i).data == stored.photos.at(i), qPrintable(QString::number(i)));
        QCOMPARE(in.photos.at(i).suffix, pictureOf(all, stored.photos.at(i)).suffix);
    }
    // A faithful round trip produces no notes at all.
    QCOMPARE(in.notes, QStringList());
}

void TstPersonVCard::anotherReaderReadsTheExport_data()
{
    // Same rows as roundTrip, so each exported version is checked per person.
    roundTrip_data();
}

// What our export says, as a reader written by others (python3-vobject) understands it.
void TstPersonVCard::anotherReaderReadsTheExport()
{
    QFETCH(QString, version);
    QFETCH(int, index);
    // Without a python3 that imports vobject the row is skipped, not failed.
    const QString python = pythonWithVobject();
    if (python.isEmpty())
        QSKIP("python3-vobject is not installed (scripts/setup-deps installs it)");
    const QString script = QFINDTESTDATA("exchange/vobject_fields.py");
    QVERIFY(!script.isEmpty());

    // Everybody in one file, as the export writes them.
    const auto people = storedPeople();
    // Every person is written into one file, so card boundaries must hold too. Each row then
    // checks only its own card, matched by index.
    QList<VCard::Card> cards;
    for (const auto& [tag, stored] : people)
        cards << PersonVCard::toCard(stored.person, stored.photos, version);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(u"export.vcf"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(VCard::write(cards, version));
    file.close();

    // The script gets the file path as its only argument. On failure its stderr becomes the
    // message.
    QProcess process;
    process.start(python, {script, file.fileName()});
    QVERIFY(process.waitForFinished(-1));
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             errors.constData());
    QJsonParseError jsonError;
    // The script's stdout must be a JSON array with one object per card, in file order.
    const QJsonDocument json = QJsonDocument::fromJson(process.readAllStandardOutput(), &jsonError);
    QVERIFY2(json.isArray(), qPrintable(jsonError.errorString()));
    const QJsonArray read = json.array();
    QCOMPARE(read.size(), people.size());

    // QJsonValue::toArray gives an empty array for a missing or non-array value, so an absent key
    // compares equal to an empty expected list.
    const auto strings = [](const QJsonValue& v) {
        QStringList out;
        for (const QJsonValue& item : v.toArray())
            out << item.toString();
        return out;
    };
    const qsizetype i = index;
    const Person& p = people.at(i).second.person;
    const QJsonObject card = read.at(i).toObject();
    const QString name = p.text(Field::Name);
    const QString nickname = p.text(Field::NickName);
    QCOMPARE(card.value(u"version").toString(), version);
    // A person without a name, like the nickname-only one, exports their nickname as FN.
    QCOMPARE(card.value(u"fn").toString(), name.isEmpty() ? nickname : name);
    QCOMPARE(card.value(u"nickname").toString(), nickname);
    QCOMPARE(card.value(u"family").toString(), people.at(i).second.family);
    QCOMPARE(card.value(u"given").toString(), people.at(i).second.given);
    QCOMPARE(card.value(u"phonetic").toString(), p.text(Field::Furigana));
    // The reading is expected under sortAs for 4.0 and under sortString for 3.0, besides phonetic.
    if (version == u"4.0")
        QCOMPARE(card.value(u"sortAs").toString(), p.text(Field::Furigana));
    else
        QCOMPARE(card.value(u"sortString").toString(), p.text(Field::Furigana));

    QStringList tels;
    // Expected phones in field order Tel, Handy, PHS, PB with the types shown; empty fields are
    // skipped. For the first person: "voice 03-1234-5678", "cell 090-5555-6666", "x-phs
    // 070-1111-2222", "pager 020-3333-4444".
    for (const auto& [field, type] : {std::pair{Field::Tel, "voice"},
                                      {Field::Handy, "cell"},
                                      {Field::PHS, "x-phs"},
                                      {Field::PB, "pager"}}) {
        if (!p.text(field).isEmpty())
            tels << QString::fromLatin1(type) + u' ' + p.text(field);
    }
    QCOMPARE(strings(card.value(u"tels")), tels);
    QStringList mails{p.text(Field::MailAddress), p.text(Field::MailAddress2)};
    mails.removeAll(QString());
    QCOMPARE(strings(card.value(u"emails")), mails);
    QStringList urls{p.text(Field::HP), p.text(Field::HP2)};
    urls.removeAll(QString());
    // Only the first person's URLs contain commas. Continue lets the remaining checks run; if the
    // comparison then passes, QtTest reports an unexpected pass.
    if (urls.join(QString()).contains(u','))
        QEXPECT_FAIL("",
                     "vobject reads a URL as text, a list cut at its first comma; the "
                     "export writes URIs unescaped, as both versions of the format say",
                     Continue);
    QCOMPARE(strings(card.value(u"urls")), urls);
    // The expected note is 備考 passed through linesForTheBox, not the stored text itself.
    QCOMPARE(card.value(u"note").toString(), linesForTheBox(p.text(Field::Bikou)));
    QCOMPARE(strings(card.value(u"categories")),
             p.placeName.isEmpty() ? QStringList() : QStringList{p.placeName});
    QCOMPARE(card.value(u"meetingNote").toString(), p.text(Field::ContactEtc));
    QStringList address;
    // The address list is [Yubin, Address through linesForTheBox] when either is non-empty, and
    // empty otherwise.
    if (!p.text(Field::Yubin).isEmpty() || !p.text(Field::Address).isEmpty())
        address << p.text(Field::Yubin) << linesForTheBox(p.text(Field::Address));
    QCOMPARE(strings(card.value(u"address")), address);

    const QString birthday = p.text(Field::Birthday);
    QString bday;
    if (!birthday.isEmpty()) {
        // Example: "1980/01/02" is expected as "19800102" in 4.0 and as "1980-01-02" in 3.0.
        bday = birthday;
        bday.replace(u'/', version == u"4.0" ? QString() : u"-"_qs);
    }
    QCOMPARE(card.value(u"bday").toString(), bday);
    const QVariant sex = p.value(Field::Sex);
    // Unset sex gives no gender; 0 maps to F in 4.0 and Female in 3.0, and any other value maps to
    // M or Male.
    const QString gender = sex.isNull()        ? QString()
                           : version == u"4.0" ? (sex.toInt() == 0 ? u"F"_qs : u"M"_qs)
                           : sex.toInt() == 0  ? u"Female"_qs
                                               : u"Male"_qs;
    QCOMPARE(card.value(u"gender").toString(), gender);

    // Each photo is expected as "media type, byte count", in stored order, for example "image/png"
    // followed by the PNG's size.
    QStringList photos;
    const QList<Picture> all = pictures();
    for (const QByteArray& photo : people.at(i).second.photos)
        photos << pictureOf(all, photo).mediaType + u' ' + QString::number(photo.size());
    if (version == u"4.0" && !photos.isEmpty())
        QEXPECT_FAIL("",
                     "vobject reads a 4.0 data: URI as text too, and keeps it up to its "
                     "comma, before the data",
                     Continue);
    QCOMPARE(strings(card.value(u"photos")), photos);
}

void TstPersonVCard::textsTheEditorRefuses_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("notes");
    // The 2.1 header includes a nickname, so each card still carries something besides the text
    // under test.
    const QByteArray begin = "BEGIN:VCARD\r\nVERSION:2.1\r\nNICKNAME:n\r\n";
    const QByteArray end = "END:VCARD\r\n";
    // "=00" decodes to a NUL between "ab" and "cd". The NUL is dropped, 備考 stays empty and one
    // note is given.
    QTest::newRow("a NUL in a quoted-printable name")
        << begin + "FN;ENCODING=QUOTED-PRINTABLE:ab=00cd\r\n" + end << u"Name"_qs << u"abcd"_qs
        << QString() << u"名前から保存できない文字を除きます"_qs;
    // Twenty-five characters; the nickname keeps the first 20, and 備考 gets "ニックネーム：" with all 25.
    const QString longNick = u"あいうえおかきくけこさしすせそたちつてとなにぬねの"_qs;
    QTest::newRow("a nickname past twenty characters")
        << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:x\r\nNICKNAME:" + longNick.toUtf8() + "\r\n" + end
        << u"NickName"_qs << longNick.left(20) << u"ニックネーム："_qs + longNick
        << u"ニックネームを２０文字に切り、全体を備考に入れます"_qs;
    // "03-1234-5678" is 12 characters, so the 13-character cut keeps the trailing blank as well.
    QTest::newRow("a phone number past thirteen characters")
        << begin + "TEL;HOME:03-1234-5678 ext. 99\r\n" + end << u"Tel"_qs << u"03-1234-5678 "_qs
        << u"電話番号：03-1234-5678 ext. 99"_qs
        << u"電話番号を１３文字に切り、全体を備考に入れます"_qs;
    // The NUL is removed first and the 60 x's are then cut to 50. 備考 gets the 60 x's without the
    // NUL, and the two notes come in that order.
    QTest::newRow("a NUL and a long name together")
        << begin + "FN;ENCODING=QUOTED-PRINTABLE:=00" + QByteArray(60, 'x') + "\r\n" + end
        << u"Name"_qs << QString(50, u'x') << u"名前："_qs + QString(60, u'x')
        << u"名前から保存できない文字を除きます\n名前を５０文字に切り、全体を備考に入れます"_qs;
}

// What the editor would refuse is made storable, each change noted for the preview, and
// nothing the file said is lost: a cut text goes whole into 備考.
void TstPersonVCard::textsTheEditorRefuses()
{
    QFETCH(QByteArray, card);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(QString, remarks);
    QFETCH(QString, notes);
    // Goes through fromCards without fitToFields, so these limits and the cleaning are expected
    // from the conversion itself; each card gives one Incoming.
    const VCard::ReadResult read = VCard::read(card);
    QCOMPARE(read.cards.size(), 1);
    const QList<Incoming> people = PersonVCard::fromCards(read.cards);
    QCOMPARE(people.size(), 1);
    QCOMPARE(shown(people[0], field), expected);
    QCOMPARE(people[0].person.text(Field::Bikou), remarks);
    QCOMPARE(people[0].notes.join(u'\n'), notes);
}

QTEST_MAIN(TstPersonVCard)
#include "tst_personvcard.moc"
