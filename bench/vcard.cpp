// Reading and writing vCard files of many people, timed inside this process:
//   vcard generate FILE COUNT   writes COUNT made-up people to FILE as vCard 3.0
//   vcard read FILE TIMES       reads FILE into memory, then parses it TIMES + 1 times with
//                               VCard::read, the first not kept
//   vcard write COUNT TIMES     makes the first COUNT of the same people into cards, then writes
//                               them TIMES + 1 times with VCard::write(cards, "3.0"), the first
//                               not kept
// The people are drawn the same way every run: Japanese names with their readings
// (X-PHONETIC-LAST-NAME, X-PHONETIC-FIRST-NAME), one to three phone numbers with their types,
// an e-mail address, an address, a birthday, a note (commas, semicolons and line ends among it)
// and categories; every tenth person has a 160 x 160 JPEG photo. The file has CRLF line ends
// and lines folded at 75 octets, never inside a UTF-8 character; it is written here line by
// line, not by the writer under test.
// read prints "cards N", "properties N" (VERSION not counted), "problems N" and "ms MS...";
// write prints "bytes N" and "ms MS...": the processor time (user and system) of this process
// in milliseconds, from the bytes or the cards in memory until VCard::read or VCard::write
// returns; freeing the result is not timed. Processor time, not wall time, so that other work
// on a busy machine weighs less on the figures.
#include "exchange/VCard.h"
#include "db/ContactDb.h"
#include "db/PeopleImport.h"
#include "exchange/PersonVCard.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

namespace
{

struct Name {
    const char16_t* written;
    const char16_t* reading;
    const char* latin;
};

const Name families[] = {
    {u"佐藤", u"サトウ", "sato"},
    {u"鈴木", u"スズキ", "suzuki"},
    {u"高橋", u"タカハシ", "takahashi"},
    {u"田中", u"タナカ", "tanaka"},
    {u"伊藤", u"イトウ", "ito"},
    {u"渡辺", u"ワタナベ", "watanabe"},
    {u"山本", u"ヤマモト", "yamamoto"},
    {u"中村", u"ナカムラ", "nakamura"},
    {u"小林", u"コバヤシ", "kobayashi"},
    {u"加藤", u"カトウ", "kato"},
    {u"吉田", u"ヨシダ", "yoshida"},
    {u"山田", u"ヤマダ", "yamada"},
    {u"佐々木", u"ササキ", "sasaki"},
    {u"山口", u"ヤマグチ", "yamaguchi"},
    {u"松本", u"マツモト", "matsumoto"},
    {u"井上", u"イノウエ", "inoue"},
    {u"木村", u"キムラ", "kimura"},
    {u"林", u"ハヤシ", "hayashi"},
    {u"斎藤", u"サイトウ", "saito"},
    {u"清水", u"シミズ", "shimizu"},
    {u"長谷川", u"ハセガワ", "hasegawa"},
    {u"石川", u"イシカワ", "ishikawa"},
    {u"森", u"モリ", "mori"},
    {u"池田", u"イケダ", "ikeda"},
};

const Name givens[] = {
    {u"翔太", u"ショウタ", "shota"},   {u"蓮", u"レン", "ren"},
    {u"大輝", u"ダイキ", "daiki"},     {u"陽菜", u"ヒナ", "hina"},
    {u"美咲", u"ミサキ", "misaki"},    {u"結衣", u"ユイ", "yui"},
    {u"健一", u"ケンイチ", "kenichi"}, {u"直樹", u"ナオキ", "naoki"},
    {u"恵子", u"ケイコ", "keiko"},     {u"裕子", u"ユウコ", "yuko"},
    {u"和也", u"カズヤ", "kazuya"},    {u"拓也", u"タクヤ", "takuya"},
    {u"明美", u"アケミ", "akemi"},     {u"真由美", u"マユミ", "mayumi"},
    {u"浩", u"ヒロシ", "hiroshi"},     {u"誠", u"マコト", "makoto"},
    {u"花子", u"ハナコ", "hanako"},    {u"太郎", u"タロウ", "taro"},
    {u"さくら", u"サクラ", "sakura"},  {u"悠斗", u"ユウト", "yuto"},
};

struct Place {
    const char16_t* prefecture;
    const char16_t* city;
    const char* areaCode;
};

const Place places[] = {
    {u"東京都", u"新宿区", "03"},        {u"大阪府", u"大阪市北区", "06"},
    {u"神奈川県", u"横浜市中区", "045"}, {u"愛知県", u"名古屋市中区", "052"},
    {u"福岡県", u"福岡市博多区", "092"}, {u"北海道", u"札幌市中央区", "011"},
    {u"京都府", u"京都市左京区", "075"}, {u"宮城県", u"仙台市青葉区", "022"},
};

const char16_t* const towns[] = {u"本町", u"中央", u"栄", u"緑町", u"桜台", u"旭町", u"若葉"};
const char16_t* const buildings[] = {u"グランドメゾン", u"サンハイツ", u"コーポ桜",
                                     u"パークサイド若葉", u"ライオンズマンション"};
const char16_t* const phrases[] = {
    u"大学の同期",           u"取引先の担当者",     u"年賀状は毎年送る",   u"電話は夕方以降が良い",
    u"子どもが二人",         u"趣味は釣りとゴルフ", u"引っ越しの予定あり", u"メールの返信が早い",
    u"誕生日にはお花を贈る", u"前職の上司",         u"町内会の役員",       u"犬を飼っている",
};
const char16_t* const extras[] = {u"内線 214; 直通は代表から", u"連絡は携帯優先, 土日は不可",
                                  u"旧姓 山田"};
const char16_t* const categoryNames[] = {u"友人", u"仕事", u"家族", u"学校", u"趣味", u"取引先"};
const char* const domains[] = {"example.jp", "example.com", "example.ne.jp", "example.co.jp"};

struct Phone {
    QStringList types;
    QString number;
};

struct Person {
    QString family, given, familyReading, givenReading;
    QList<Phone> phones;
    QString email;
    // ADR: post office box, extended, street, locality, region, postal code, country.
    QStringList address;
    QString birthday;
    QString note;
    QStringList categories;
    QByteArray photo;
};

// A photo-like JPEG: a smooth pattern with some grain, different for each variant.
QByteArray makePhoto(int variant)
{
    std::mt19937 random(1000 + variant);
    QImage image(160, 160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random() % 16);
            line[x] = qRgb((x + variant * 20 + grain) & 0xff, (y * 3 / 2 + grain) & 0xff,
                           ((x + y) / 2 + variant * 7 + grain) & 0xff);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// The people in a fixed order, drawn the same way every run: the first N are the same whatever
// the count. mt19937's output is fixed by the standard, so they are the same everywhere.
std::vector<Person> makePeople(int count)
{
    std::vector<QByteArray> photos;
    for (int i = 0; i < 8; ++i)
        photos.push_back(makePhoto(i));
    std::mt19937 random(20240611);
    // One draw a statement: the order of the operands of + or of a call's arguments is not
    // fixed, that of statements is.
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    auto pick = [&](auto& list) -> auto&
    {
        return list[random() % std::size(list)];
    };
    auto digits = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + char16_t(random() % 10));
        return s;
    };
    auto number = [&](const char* prefix) -> QString {
        const QString exchange = digits(4);
        const QString line = digits(4);
        return QString::fromLatin1(prefix) + u'-' + exchange + u'-' + line;
    };
    std::vector<Person> people;
    people.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Person p;
        const Name& family = pick(families);
        const Name& given = pick(givens);
        p.family = QString::fromUtf16(family.written);
        p.given = QString::fromUtf16(given.written);
        p.familyReading = QString::fromUtf16(family.reading);
        p.givenReading = QString::fromUtf16(given.reading);
        const Place& place = pick(places);
        p.phones.append({{u"CELL"_qs}, number("090")});
        if (below(2))
            p.phones.append({{u"HOME"_qs, u"VOICE"_qs}, number(place.areaCode)});
        if (below(3) == 0)
            p.phones.append({{u"WORK"_qs}, number(place.areaCode)});
        const QString mailbox = digits(3);
        p.email = QString::fromLatin1(given.latin) + u'.' + QString::fromLatin1(family.latin) +
                  mailbox + u'@' + QString::fromLatin1(pick(domains));
        const QString town = QString::fromUtf16(pick(towns));
        const int chome = 1 + below(5);
        const int block = 1 + below(30);
        const int house = 1 + below(20);
        QString street = town + QString::number(chome) + u"丁目"_qs + QString::number(block) +
                         u'-' + QString::number(house);
        if (below(2)) {
            const QString building = QString::fromUtf16(pick(buildings));
            const int floor = 1 + below(12);
            const int room = 1 + below(9);
            street += u' ' + building + u' ' + QString::number(floor * 100 + room) + u"号室"_qs;
        }
        const QString city = QString::fromUtf16(place.city);
        const QString postcodeArea = digits(3);
        const QString postcodeTown = digits(4);
        p.address = {QString(),
                     QString(),
                     street,
                     city,
                     QString::fromUtf16(place.prefecture),
                     postcodeArea + u'-' + postcodeTown,
                     u"日本"_qs};
        const int year = 1940 + below(66);
        const int month = 1 + below(12);
        const int day = 1 + below(28);
        p.birthday = QString::asprintf("%04d-%02d-%02d", year, month, day);
        const int sentences = 1 + below(3);
        for (int s = 0; s < sentences; ++s) {
            if (s > 0 && below(2))
                p.note += u'\n';
            const int clauses = 1 + below(3);
            for (int c = 0; c < clauses; ++c) {
                if (c > 0)
                    p.note += u'、';
                p.note += QString::fromUtf16(pick(phrases));
            }
            p.note += u'。';
        }
        if (below(4) == 0)
            p.note += QString::fromUtf16(pick(extras));
        p.categories.append(QString::fromUtf16(pick(categoryNames)));
        if (below(3) == 0) {
            const QString second = QString::fromUtf16(pick(categoryNames));
            if (second != p.categories.front())
                p.categories.append(second);
        }
        if (i % 10 == 0)
            p.photo = photos[std::size_t(i / 10) % photos.size()];
        people.push_back(std::move(p));
    }
    return people;
}

// --- The file, written line by line ---

QString escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\n')
            out += u"\\n";
        else if (c == u'\\' || c == u',' || c == u';')
            out += u'\\' + QString(c);
        else
            out += c;
    }
    return out;
}

QString joinedEscaped(const QStringList& parts, QChar separator)
{
    QStringList out;
    for (const QString& part : parts)
        out.append(escaped(part));
    return out.join(separator);
}

// 75 octets a line, each continuation after one blank, never inside a UTF-8 character.
void appendFolded(QByteArray& out, const QByteArray& line)
{
    qsizetype start = 0;
    qsizetype room = 75;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        while ((uchar(line.at(end)) & 0xC0) == 0x80)
            --end;
        out += line.mid(start, end - start) + "\r\n ";
        start = end;
        room = 74;
    }
    out += line.mid(start) + "\r\n";
}

QByteArray fileOf(const std::vector<Person>& people)
{
    QByteArray out;
    for (const Person& p : people) {
        auto line = [&](const QString& text) { appendFolded(out, text.toUtf8()); };
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        line(u"N:"_qs + joinedEscaped({p.family, p.given, {}, {}, {}}, u';'));
        line(u"FN:"_qs + escaped(p.family + u' ' + p.given));
        line(u"X-PHONETIC-LAST-NAME:"_qs + escaped(p.familyReading));
        line(u"X-PHONETIC-FIRST-NAME:"_qs + escaped(p.givenReading));
        for (const Phone& phone : p.phones)
            line(u"TEL;TYPE="_qs + phone.types.join(u',') + u':' + escaped(phone.number));
        line(u"EMAIL;TYPE=INTERNET:"_qs + p.email);
        line(u"ADR;TYPE=HOME:"_qs + joinedEscaped(p.address, u';'));
        line(u"BDAY:"_qs + p.birthday);
        line(u"NOTE:"_qs + escaped(p.note));
        line(u"CATEGORIES:"_qs + joinedEscaped(p.categories, u','));
        if (!p.photo.isEmpty())
            appendFolded(out, "PHOTO;ENCODING=b;TYPE=JPEG:" + p.photo.toBase64());
        out += "END:VCARD\r\n";
    }
    return out;
}

// --- The cards, as an export makes them ---

VCard::Property typed(VCard::Property property, const QStringList& types)
{
    for (const QString& type : types)
        property.params.insert(u"TYPE"_qs, type);
    return property;
}

QList<VCard::Card> cardsOf(const std::vector<Person>& people)
{
    using VCard::Property;
    QList<VCard::Card> cards;
    cards.reserve(qsizetype(people.size()));
    for (const Person& p : people) {
        VCard::Card card;
        card.version = u"3.0"_qs;
        QList<Property>& out = card.properties;
        out.append(Property::makeComponents(u"N"_qs, {p.family, p.given, {}, {}, {}}));
        out.append(Property::makeText(u"FN"_qs, p.family + u' ' + p.given));
        out.append(Property::makeText(u"X-PHONETIC-LAST-NAME"_qs, p.familyReading));
        out.append(Property::makeText(u"X-PHONETIC-FIRST-NAME"_qs, p.givenReading));
        for (const Phone& phone : p.phones)
            out.append(typed(Property::makeText(u"TEL"_qs, phone.number), phone.types));
        out.append(typed(Property::makeText(u"EMAIL"_qs, p.email), {u"INTERNET"_qs}));
        out.append(typed(Property::makeComponents(u"ADR"_qs, p.address), {u"HOME"_qs}));
        out.append(Property::makeText(u"BDAY"_qs, p.birthday));
        out.append(Property::makeText(u"NOTE"_qs, p.note));
        out.append(Property::makeList(u"CATEGORIES"_qs, p.categories));
        if (!p.photo.isEmpty())
            out.append(Property::makeData(u"PHOTO"_qs, p.photo, u"image/jpeg"_qs));
        cards.append(std::move(card));
    }
    return cards;
}

// The processor time of this process so far, in milliseconds.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void printTimes(QTextStream& out, const std::vector<double>& times)
{
    out << "ms";
    for (double ms : times)
        out << ' ' << QString::number(ms, 'f', 3);
    out << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == u"import" || mode == u"people" || mode == u"read-wall") {
        // Importing, as the import window stores people: the file read, every card made a
        // person and fitted to the fields, everybody stored in one transaction into a copy of
        // an empty book; beside reading alone, to the people ("people") or the parse only
        // ("read-wall"). All in wall time, the commit's disk sync included.
        const bool importing = mode == u"import";
        if (argc != (importing ? 5 : 4)) {
            err << "usage: vcard import FILE EMPTY_DB TIMES | people FILE TIMES | read-wall FILE "
                   "TIMES\n";
            return 2;
        }
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << file.fileName() << '\n';
            return 1;
        }
        const QByteArray bytes = file.readAll();
        const int times = std::max(1, atoi(argv[importing ? 4 : 3]));
        std::vector<double> kept;
        qsizetype stored = 0;
        for (int i = 0; i <= times; ++i) {
            const QString db = QString::fromLocal8Bit(argv[2]) + u".mdb"_qs;
            ContactDb connection;
            if (importing) {
                QFile::remove(db);
                if (!QFile::copy(QString::fromLocal8Bit(argv[3]), db) ||
                    connection.open(db) != ContactDb::OpenStatus::Ok) {
                    err << "cannot open a copy of " << argv[3] << '\n';
                    return 1;
                }
            }
            QElapsedTimer clock;
            clock.start();
            const VCard::ReadResult result = VCard::read(bytes);
            if (importing) {
                PeopleImport::Batch batch;
                batch.newPlace = u"取り込み"_qs;
                for (Incoming& in : PersonVCard::fromCards(result.cards)) {
                    in.person.set(Field::Sex, 1);
                    batch.added << in.person;
                }
                const auto done = PeopleImport::store(connection, batch, u"2026/12/13"_qs);
                if (!done) {
                    err << done.error() << '\n';
                    return 1;
                }
                stored = done->added.size();
            } else if (mode == u"people") {
                stored = PersonVCard::fromCards(result.cards).size();
            } else {
                stored = result.cards.size();
            }
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (i > 0)
                kept.push_back(ms);
        }
        out << "people " << stored << '\n';
        printTimes(out, kept);
        return 0;
    }
    if (argc != 4 || (mode != u"generate" && mode != u"read" && mode != u"write")) {
        err << "usage: vcard generate FILE COUNT | read FILE TIMES | write COUNT TIMES | "
               "import FILE EMPTY_DB TIMES | people FILE TIMES | read-wall FILE TIMES\n";
        return 2;
    }

    if (mode == u"generate") {
        QFile file(QString::fromLocal8Bit(argv[2]));
        const QByteArray bytes = fileOf(makePeople(std::max(1, atoi(argv[3]))));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            err << "cannot write " << file.fileName() << '\n';
            return 1;
        }
        return 0;
    }

    const int times = std::max(1, atoi(argv[3]));
    std::vector<double> kept;
    if (mode == u"read") {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "cannot read " << file.fileName() << '\n';
            return 1;
        }
        const QByteArray bytes = file.readAll();
        qsizetype cards = 0;
        qsizetype properties = 0;
        qsizetype problems = 0;
        for (int i = 0; i <= times; ++i) {
            const double start = cpuMs();
            const VCard::ReadResult result = VCard::read(bytes);
            const double ms = cpuMs() - start;
            if (i > 0)
                kept.push_back(ms);
            cards = result.cards.size();
            properties = 0;
            for (const VCard::Card& card : result.cards)
                properties += card.properties.size();
            problems = result.problems.size();
        }
        out << "cards " << cards << "\nproperties " << properties << "\nproblems " << problems
            << '\n';
    } else {
        const QList<VCard::Card> cards = cardsOf(makePeople(std::max(1, atoi(argv[2]))));
        qsizetype bytes = 0;
        for (int i = 0; i <= times; ++i) {
            const double start = cpuMs();
            const QByteArray written = VCard::write(cards, u"3.0"_qs);
            const double ms = cpuMs() - start;
            if (i > 0)
                kept.push_back(ms);
            bytes = written.size();
        }
        out << "bytes " << bytes << '\n';
    }
    printTimes(out, kept);
    return 0;
}
