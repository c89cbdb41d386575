#include "core/DateText.h"

#include <QRegularExpression>

#include <array>

// What a birthday may look like, after the text has been folded to half-width:
//
//   1980/3/25   1980/03/25   1980-3-25   1980.3.25   1980年3月25日
//   昭和55年3月25日   平成元年1月8日   S55/3/25   s55.3.25   H1-1-8   S55年3月25日
//
// Choices, and why:
// - A Western year is written with four digits (0001..9999). "85/3/25" is far more likely to
//   mean 1985 than the year 85, and guessing the century would make the card show an age the
//   user never typed; refusing lets them see the mistake in the editor.
// - Month and day take one or two digits. Digits run together ("19800325") are refused: they
//   are as often a half-typed date or a phone number as a birthday.
// - The punctuation forms use one separator throughout; "1980/3-25" is refused.
// - In the kanji form 年 and 月 are required and the closing 日 may be left off, because
//   people often stop typing once the number is in. The two styles are not mixed
//   ("1980年3/25" is refused).
// - 元 ("first") only stands for year 1 when followed by 年, which is the only way it is
//   written.
// - Blanks may sit between any two parts ("昭和 55 年 3 月 25 日").
// - Era years: 0 is refused. A year past the last one the era reached (昭和65, 平成32) is
//   refused as well; nobody was born in it, so it is a typing slip. Within an era's first and
//   last year the day is not checked against the changeover (昭和64年1月8日 is accepted and
//   read as 1989/01/08) because people, forms and old papers do not all agree on the
//   changeover day, and the Western date meant is never in doubt.
namespace DateText
{

namespace
{

struct Era {
    QStringView kanji;
    QChar initial;
    int firstYear;   // Western year of the era's year 1
    int lastEraYear; // last era year the era reached; 0 while it is the current one
};

constexpr std::array<Era, 5> kEras{{
    {u"明治", u'M', 1868, 45},
    {u"大正", u'T', 1912, 15},
    {u"昭和", u'S', 1926, 64},
    {u"平成", u'H', 1989, 31},
    {u"令和", u'R', 2019, 0},
}};

const Era* findEra(QStringView name)
{
    for (const Era& era : kEras) {
        if (name == era.kanji || (name.size() == 1 && name.front().toUpper() == era.initial))
            return &era;
    }
    return nullptr;
}

// NFKC turns full-width digits, letters, slash, hyphen-minus, full stop and the ideographic
// space into their ASCII forms (and the one-character era signs such as ㍼ into 昭和). Dashes it
// leaves alone are mapped by hand, including the long-vowel mark a Japanese input method
// produces when the hyphen key is pressed in kana mode.
QString fold(const QString& text)
{
    QString s = text.normalized(QString::NormalizationForm_KC);
    for (QChar& c : s) {
        switch (c.unicode()) {
        case 0x2010: // hyphen
        case 0x2011: // non-breaking hyphen
        case 0x2012: // figure dash
        case 0x2013: // en dash
        case 0x2212: // minus sign
        case 0x30FC: // katakana-hiragana prolonged sound mark
            c = u'-';
            break;
        default:
            break;
        }
    }
    return s.trimmed();
}

const QRegularExpression& pattern()
{
    // [0-9] rather than \d: Qt matches Unicode digits with \d, and only ASCII digits are left
    // once the text is folded.
    static const QRegularExpression re(
        QStringLiteral("^(?:(?<era>明治|大正|昭和|平成|令和|[MTSHRmtshr])\\s*)?"
                       "(?<year>[0-9]{1,4}|元)\\s*"
                       "(?:年\\s*(?<km>[0-9]{1,2})\\s*月\\s*(?<kd>[0-9]{1,2})(?:\\s*日)?"
                       "|(?<sep>[/.-])\\s*(?<pm>[0-9]{1,2})\\s*\\k<sep>\\s*(?<pd>[0-9]{1,2}))$"));
    return re;
}

// The form the program itself shows and nearly every stored birthday has: "yyyy/m/d" in
// ASCII with one separator. Read directly, since start-up reads every stored birthday.
// `s` is UTF-16 text or ASCII bytes: anything with size() and characters that compare with
// ASCII ones.
template <typename Text> std::optional<std::optional<DateParts>> parsePlain(const Text& s)
{
    const auto size = qsizetype(s.size());
    auto at = [&](qsizetype i) { return char16_t(s[size_t(i)]); };
    auto digits = [&](qsizetype from, qsizetype count, int& value) {
        value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = at(i);
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    if (size < 8 || size > 10)
        return std::nullopt;
    const char16_t sep = at(4);
    if (sep != u'/' && sep != u'-' && sep != u'.')
        return std::nullopt;
    qsizetype second = 5;
    while (second < size && at(second) != sep)
        ++second;
    if (second < 6 || second > 7 || size - second - 1 < 1 || size - second - 1 > 2)
        return std::nullopt;
    int year, month, day;
    if (!digits(0, 4, year) || !digits(5, second - 5, month) ||
        !digits(second + 1, size - second - 1, day))
        return std::nullopt;
    // Checked by hand rather than through QDate: start-up and the coming birthdays read every
    // stored birthday, nearly all of them in this form.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::optional<DateParts>();
    return std::optional<DateParts>(DateParts{year, month, day});
}

// The plain form typed in full width ("１９８０／０３／２５"), as a Japanese input method gives
// it: full-width ASCII is what NFKC would make ASCII, so the plain reading applies.
std::optional<std::optional<DateParts>> parseWidePlain(QStringView s)
{
    if (s.size() < 8 || s.size() > 10)
        return std::nullopt;
    std::array<char16_t, 10> narrow{};
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0xFF01 && c <= 0xFF5E)
            narrow[size_t(i)] = char16_t(c - 0xFEE0);
        else if (c < 0x80)
            narrow[size_t(i)] = c;
        else
            return std::nullopt;
    }
    return parsePlain(std::u16string_view(narrow.data(), size_t(s.size())));
}

std::optional<QDate> toDate(const std::optional<DateParts>& parts)
{
    if (!parts)
        return std::nullopt;
    return QDate(parts->year, parts->month, parts->day);
}

} // namespace

std::optional<DateParts> parseParts(std::string_view utf8)
{
    if (const auto plain = parsePlain(utf8))
        return *plain;
    return parseParts(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::optional<DateParts> parseParts(const QString& text)
{
    if (const auto plain =
            parsePlain(std::u16string_view(QStringView(text).utf16(), size_t(text.size()))))
        return *plain;
    if (const auto wide = parseWidePlain(text))
        return *wide;
    const std::optional<QDate> date = parse(text);
    if (!date)
        return std::nullopt;
    DateParts parts;
    date->getDate(&parts.year, &parts.month, &parts.day);
    return parts;
}

std::optional<QDate> parse(const QString& text)
{
    if (const auto plain =
            parsePlain(std::u16string_view(QStringView(text).utf16(), size_t(text.size()))))
        return toDate(*plain);
    if (const auto wide = parseWidePlain(text))
        return toDate(*wide);
    const QRegularExpressionMatch m = pattern().match(fold(text));
    if (!m.hasMatch())
        return std::nullopt;

    const bool kanjiForm = m.hasCaptured(u"km");
    const int month = (kanjiForm ? m.captured(u"km") : m.captured(u"pm")).toInt();
    const int day = (kanjiForm ? m.captured(u"kd") : m.captured(u"pd")).toInt();
    const QString yearText = m.captured(u"year");

    int year = 0;
    if (m.hasCaptured(u"era")) {
        const Era* era = findEra(m.capturedView(u"era"));
        if (!era)
            return std::nullopt;
        int eraYear = 0;
        if (yearText == u"元") {
            if (!kanjiForm)
                return std::nullopt;
            eraYear = 1;
        } else {
            eraYear = yearText.toInt();
        }
        if (eraYear < 1 || (era->lastEraYear != 0 && eraYear > era->lastEraYear))
            return std::nullopt;
        year = era->firstYear + eraYear - 1;
    } else {
        if (yearText.size() != 4) // also rules out 元 without an era
            return std::nullopt;
        year = yearText.toInt();
    }

    if (year < 1 || year > 9999)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool mayFallOn(std::string_view utf8, int month, int day)
{
    // parse() takes the month and the day each from a whole run of one or two digits, after
    // NFKC has folded the text. Runs are looked for in the bytes, where the folding is known:
    // full-width digits become digits, other full-width ASCII, the ideographic space and the
    // unified ideographs (年, 月, 日, era names) never do. Any other character might, and
    // leaves the question to parse().
    bool monthSeen = false;
    bool daySeen = false;
    int run = 0;
    int length = 0;
    auto endRun = [&] {
        if (length >= 1 && length <= 2) {
            monthSeen = monthSeen || run == month;
            daySeen = daySeen || run == day;
        }
        run = 0;
        length = 0;
    };
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int digit = -1;
        if (lead < 0x80) {
            if (lead >= '0' && lead <= '9')
                digit = lead - '0';
            ++i;
        } else {
            // Only three-byte sequences are of the known kinds.
            if ((lead & 0xF0) != 0xE0 || i + 2 >= utf8.size())
                return true;
            const auto second = static_cast<unsigned char>(utf8[i + 1]);
            const auto third = static_cast<unsigned char>(utf8[i + 2]);
            if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80)
                return true;
            const char32_t code =
                char32_t(lead & 0x0F) << 12 | char32_t(second & 0x3F) << 6 | char32_t(third & 0x3F);
            if (code >= 0xFF10 && code <= 0xFF19)
                digit = int(code - 0xFF10);
            else if (!(code >= 0xFF01 && code <= 0xFF5E) && code != 0x3000 &&
                     !(code >= 0x4E00 && code <= 0x9FFF))
                return true;
            i += 3;
        }
        if (digit < 0) {
            endRun();
        } else {
            if (length < 3)
                run = run * 10 + digit;
            ++length;
        }
    }
    endRun();
    return monthSeen && daySeen;
}

QString format(const QDate& date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return date.toString(QStringLiteral("yyyy/MM/dd"));
    // By hand: QDate::toString reads its pattern anew for every date, and an import formats
    // thousands of them.
    const auto digits = [](char16_t* at, int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            at[i] = char16_t(u'0' + value % 10);
    };
    char16_t text[10] = {0, 0, 0, 0, u'/', 0, 0, u'/', 0, 0};
    digits(text, date.year(), 4);
    digits(text + 5, date.month(), 2);
    digits(text + 8, date.day(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

} // namespace DateText
