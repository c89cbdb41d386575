#include "exchange/VCard.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace VCard
{
namespace
{

// One property line after unfolding, still bytes: the charset is known only once its
// parameters are read.
struct LogicalLine {
    QByteArray bytes;
    int lineNumber = 0;
};

// Calls line(bytes, number) for each line, without its CR, LF or CRLF.
template <typename Line> void forEachPhysicalLine(QByteArrayView bytes, Line line)
{
    int number = 1;
    qsizetype start = 0;
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    // The next CR and the next LF, each looked for with memchr and again only once passed.
    auto next = [&](char c, qsizetype from) {
        const void* found =
            from < size ? std::memchr(data + from, c, size_t(size - from)) : nullptr;
        return found ? static_cast<const char*>(found) - data : size;
    };
    qsizetype cr = next('\r', 0);
    qsizetype lf = next('\n', 0);
    while (start < size) {
        if (cr < start)
            cr = next('\r', start);
        if (lf < start)
            lf = next('\n', start);
        qsizetype i = std::min(cr, lf);
        if (i == size)
            break;
        line(bytes.sliced(start, i - start), number++);
        if (i == cr && i + 1 == lf)
            ++i;
        start = i + 1;
    }
    if (start < size)
        line(bytes.sliced(start), number);
}

// Whether text holds word, ASCII letters in any case and, when told, blanks skipped in text:
// what a header says, without a copy of it in upper case for every line.
bool containsWord(QByteArrayView text, QByteArrayView word, bool skipBlanks = false)
{
    for (qsizetype start = 0; start < text.size(); ++start) {
        qsizetype i = start;
        qsizetype matched = 0;
        while (matched < word.size() && i < text.size()) {
            const char c = text.at(i++);
            if (skipBlanks && c == ' ')
                continue;
            if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != word.at(matched))
                break;
            ++matched;
        }
        if (matched == word.size())
            return true;
    }
    return false;
}

// Where the name and parameters end: the first colon outside double quotes, or -1.
qsizetype colonAt(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == '"')
            quoted = !quoted;
        else if (line.at(i) == ':' && !quoted)
            return i;
    }
    return -1;
}

bool headerSays(QByteArrayView line, QByteArrayView word)
{
    const qsizetype colon = colonAt(line);
    if (colon < 0)
        return false;
    return containsWord(line.first(colon), word);
}

bool isBase64Header(QByteArrayView line)
{
    const qsizetype colon = colonAt(line);
    if (colon < 0)
        return false;
    const QByteArrayView header = line.first(colon);
    return containsWord(header, "ENCODING=B", true) || containsWord(header, ";BASE64", true);
}

// Joins folded lines (a line starting with a blank continues the one before, less that
// blank), quoted-printable soft breaks ("=" at the end joins the next line as it is) and
// 2.1's base64 lines, which some phones write without the blank. A blank line ends a line.
QList<LogicalLine> logicalLines(const QByteArray& bytes)
{
    QList<LogicalLine> lines;
    bool open = false;
    bool quotedPrintable = false;
    bool base64 = false;
    bool softBreak = false;
    forEachPhysicalLine(bytes, [&](QByteArrayView text, int number) {
        if (open && softBreak) {
            lines.last().bytes += text;
        } else if (text.isEmpty()) {
            open = false;
            return;
        } else if (open && (text.front() == ' ' || text.front() == '\t')) {
            lines.last().bytes += text.sliced(1);
        } else if (open && base64 && !text.contains(':')) {
            lines.last().bytes += text;
        } else {
            // The bytes stay in the file's buffer until a folded line is appended to them.
            lines.append({QByteArray::fromRawData(text.data(), text.size()), number});
            open = true;
            quotedPrintable = headerSays(text, "QUOTED-PRINTABLE");
            base64 = isBase64Header(text);
        }
        softBreak = quotedPrintable && lines.last().bytes.endsWith('=');
        if (softBreak)
            lines.last().bytes.chop(1);
    });
    return lines;
}

QByteArray decodeQuotedPrintable(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '=' && i + 2 < text.size()) {
            const QByteArray hex = text.sliced(i + 1, 2).toByteArray();
            bool ok = false;
            const int byte = hex.toInt(&ok, 16);
            if (ok) {
                bytes += char(byte);
                i += 2;
                continue;
            }
        }
        bytes += text.at(i);
    }
    return bytes;
}

// Splits at separators outside double quotes; each piece trimmed and unquoted.
QStringList splitOutsideQuotes(QStringView text, QChar separator)
{
    QStringList pieces;
    pieces.reserve(text.count(separator) + 1);
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            pieces.append(text.sliced(start, i - start).trimmed().toString());
            start = i + 1;
        }
    }
    pieces.append(text.sliced(start).trimmed().toString());
    for (QString& p : pieces) {
        if (p.size() >= 2 && p.startsWith(u'"') && p.endsWith(u'"'))
            p = p.mid(1, p.size() - 2);
    }
    return pieces;
}

QString unescape(const QString& text)
{
    // Most values hold no escape: they are shared, not copied.
    if (!text.contains(u'\\'))
        return text;
    QString out(text.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            *to++ = (next == u'n' || next == u'N') ? QChar(u'\n') : next;
        } else {
            *to++ = text.at(i);
        }
    }
    out.truncate(to - out.constData());
    return out;
}

// Any line end the text holds (CRLF and CR too) becomes \n: a bare CR written out would end
// the line for a reader.
QString escape(QString text)
{
    const auto special = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\\' || c == u',' || c == u';';
    };
    // Most text has nothing to escape: it is shared, not copied.
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    text.replace(u"\r\n"_qs, u"\n"_qs);
    text.replace(u'\r', u'\n');
    QString out;
    out.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if (c == u'\n')
            out += u"\\n";
        else if (c == u'\\' || c == u',' || c == u';')
            out += u'\\' + QString(c);
        else
            out += c;
    }
    return out;
}

QStringList splitUnescaped(const QString& raw, QChar separator)
{
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == u'\\' && i + 1 < raw.size()) {
            part += raw.at(i);
            part += raw.at(++i);
        } else if (raw.at(i) == separator) {
            parts.append(unescape(part));
            part.clear();
        } else {
            part += raw.at(i);
        }
    }
    parts.append(unescape(part));
    return parts;
}

QString newlinesAsLf(QString text)
{
    if (!text.contains(u'\r'))
        return text;
    text.replace(u"\r\n"_qs, u"\n"_qs);
    text.replace(u'\r', u'\n');
    return text;
}

bool isUriValued(const Property& property)
{
    static const QStringList uriNames = {u"URL"_qs,       u"PHOTO"_qs,  u"LOGO"_qs,  u"SOUND"_qs,
                                         u"KEY"_qs,       u"SOURCE"_qs, u"FBURL"_qs, u"CALURI"_qs,
                                         u"CALADRURI"_qs, u"IMPP"_qs,   u"MEMBER"_qs};
    const QString value = u"VALUE"_qs;
    for (auto v = property.params.constFind(value); v != property.params.cend() && v.key() == value;
         ++v) {
        if (v->compare(u"uri"_qs, Qt::CaseInsensitive) == 0 ||
            v->compare(u"url"_qs, Qt::CaseInsensitive) == 0)
            return true;
    }
    return uriNames.contains(property.name);
}

QString problem(int line, const QString& what)
{
    return QString::number(line) + u" 行目: "_qs + what;
}

struct Parsed {
    Property property;
    QStringList problems;
    bool ok = true;
};

// The file's decoder: by its enumerator when it is UTF-8, which spares looking the name up for
// every line.
QStringDecoder decoderFor(const QByteArray& codec)
{
    if (codec == "UTF-8")
        return QStringDecoder(QStringDecoder::Utf8);
    return QStringDecoder(codec.constData());
}

// What a property name may hold, upper case: ^[A-Z0-9-]+$.
bool isValidName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'))
            return false;
    }
    return true;
}

Parsed parseLine(const LogicalLine& line, const QByteArray& fileCodec)
{
    Parsed result;
    const qsizetype colon = colonAt(line.bytes);
    if (colon <= 0) {
        result.ok = false;
        return result;
    }
    QStringDecoder fileDecoder = decoderFor(fileCodec);
    const QString header = fileDecoder.decode(QByteArrayView(line.bytes).first(colon));
    const QByteArrayView valueBytes = QByteArrayView(line.bytes).sliced(colon + 1);

    QStringList tokens = splitOutsideQuotes(header, u';');
    QString name = tokens.takeFirst();
    Property& p = result.property;
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        p.group = name.left(dot);
        name = name.mid(dot + 1);
    }
    p.name = name.toUpper();
    if (!isValidName(p.name)) {
        result.ok = false;
        return result;
    }

    QString encoding;
    QString charset;
    for (const QString& token : std::as_const(tokens)) {
        if (token.isEmpty())
            continue;
        const qsizetype equals = token.indexOf(u'=');
        QString paramName;
        QStringList values;
        if (equals < 0) {
            static const QStringList encodings = {u"QUOTED-PRINTABLE"_qs, u"BASE64"_qs, u"8BIT"_qs,
                                                  u"7BIT"_qs, u"B"_qs};
            paramName = encodings.contains(token.toUpper()) ? u"ENCODING"_qs : u"TYPE"_qs;
            values = {token};
        } else {
            paramName = QStringView(token).first(equals).trimmed().toString().toUpper();
            values = splitOutsideQuotes(QStringView(token).sliced(equals + 1), u',');
        }
        if (paramName == u"ENCODING")
            encoding = values.value(0).toUpper();
        else if (paramName == u"CHARSET")
            charset = values.value(0);
        else
            for (const QString& v : std::as_const(values))
                p.params.insert(paramName, v);
    }

    if (encoding == u"B" || encoding == u"BASE64") {
        QByteArray compact = valueBytes.toByteArray();
        compact.removeIf([](char c) { return c == ' ' || c == '\t'; });
        const auto decoded =
            QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            result.problems.append(problem(line.lineNumber, u"データを読めません。"_qs));
        else
            p.data = *decoded;
        return result;
    }

    const QByteArray decodedBytes =
        encoding == u"QUOTED-PRINTABLE" ? decodeQuotedPrintable(valueBytes) : QByteArray();
    const QByteArrayView textBytes =
        encoding == u"QUOTED-PRINTABLE" ? QByteArrayView(decodedBytes) : valueBytes;
    QByteArray codec = fileCodec;
    if (!charset.isEmpty()) {
        // ICU, behind QStringDecoder on this Qt, knows the names old phones give Shift_JIS
        // (SHIFT_JIS, SJIS, CP932, Windows-31J, MS932) and reads them all with the NEC and
        // IBM characters (①, ㈱) those phones write.
        codec = charset.trimmed().toLatin1();
        if (!QStringDecoder(codec.constData()).isValid()) {
            result.problems.append(
                problem(line.lineNumber, u"文字コード "_qs + charset + u" を読めません。"_qs));
            codec = fileCodec;
        }
    }
    QStringDecoder decoder = decoderFor(codec);
    p.raw = newlinesAsLf(decoder.decode(textBytes));

    if (isUriValued(p)) {
        // A data: URI carries the bytes inline; any other URI stays text.
        static const QRegularExpression dataUri(u"^data:([^;,]*)(;[^,]*)?;base64,(.*)$"_qs,
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = dataUri.match(p.raw);
        if (match.hasMatch()) {
            const auto decoded = QByteArray::fromBase64Encoding(
                match.captured(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                result.problems.append(problem(line.lineNumber, u"データを読めません。"_qs));
            } else {
                p.data = *decoded;
                if (!match.captured(1).isEmpty())
                    p.params.insert(u"MEDIATYPE"_qs, match.captured(1));
            }
            p.raw.clear();
            return result;
        }
    }
    // URIs too: some address books write "http\://" in 3.0, and a backslash has no place
    // in a URI otherwise.
    p.value = unescape(p.raw);
    return result;
}

} // namespace

QStringList Property::components() const
{
    return splitUnescaped(raw, u';');
}

QStringList Property::list() const
{
    return splitUnescaped(raw, u',');
}

bool Property::hasType(const QString& type) const
{
    for (auto it = params.constFind(u"TYPE"_qs); it != params.cend() && it.key() == u"TYPE"; ++it) {
        for (const QStringView one : QStringView(*it).tokenize(u','))
            if (one.trimmed().compare(type, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

Property Property::makeText(const QString& name, const QString& value)
{
    Property p;
    p.name = name.toUpper();
    p.value = value;
    p.raw = escape(value);
    return p;
}

// A property whose value is parts, each escaped, joined by the separator.
static Property joinedProperty(const QString& name, const QStringList& parts, QChar separator)
{
    Property p;
    p.name = name.toUpper();
    QStringList escaped;
    for (const QString& part : parts)
        escaped.append(escape(part));
    p.raw = escaped.join(separator);
    p.value = unescape(p.raw);
    return p;
}

Property Property::makeComponents(const QString& name, const QStringList& parts)
{
    return joinedProperty(name, parts, u';');
}

Property Property::makeList(const QString& name, const QStringList& items)
{
    return joinedProperty(name, items, u',');
}

Property Property::makeData(const QString& name, const QByteArray& bytes, const QString& mediaType)
{
    Property p;
    p.name = name.toUpper();
    p.data = bytes;
    if (!mediaType.isEmpty())
        p.params.insert(u"MEDIATYPE"_qs, mediaType);
    return p;
}

QList<Property> Card::all(const QString& name) const
{
    QList<Property> found;
    for (const Property& p : properties)
        if (p.name.size() == name.size() && p.name.compare(name, Qt::CaseInsensitive) == 0)
            found.append(p);
    return found;
}

std::optional<Property> Card::first(const QString& name) const
{
    for (const Property& p : properties)
        if (p.name.size() == name.size() && p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return std::nullopt;
}

ReadResult read(const QByteArray& bytes)
{
    QByteArray content = bytes;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    // Judged after unfolding: a writer may fold inside a UTF-8 character.
    const QList<LogicalLine> lines = logicalLines(content);
    // Valid as a whole, every line is valid once unfolded: a fold or a soft break between the
    // bytes of one character would make the whole invalid.
    const bool utf8 = content.isValidUtf8() ||
                      std::all_of(lines.cbegin(), lines.cend(),
                                  [](const LogicalLine& line) { return line.bytes.isValidUtf8(); });
    const QByteArray fileCodec =
        utf8 ? QByteArrayLiteral("UTF-8") : QByteArrayLiteral("Windows-31J");

    ReadResult result;
    std::optional<Card> card;
    int cardLine = 0;
    auto unfinished = [&] {
        result.problems.append(problem(cardLine, u"カードが END:VCARD で終わっていません。"_qs));
        result.cards.append(*card);
        card.reset();
    };
    for (const LogicalLine& line : lines) {
        const QByteArrayView trimmed = QByteArrayView(line.bytes).trimmed();
        if (trimmed.compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0) {
            if (card)
                unfinished();
            card = Card();
            cardLine = line.lineNumber;
            continue;
        }
        if (trimmed.compare("END:VCARD", Qt::CaseInsensitive) == 0 && card) {
            result.cards.append(std::move(*card));
            card.reset();
            continue;
        }
        if (!card) {
            result.problems.append(problem(line.lineNumber, u"カードの外にある行です。"_qs));
            continue;
        }
        Parsed parsed = parseLine(line, fileCodec);
        result.problems += parsed.problems;
        if (!parsed.ok) {
            result.problems.append(problem(line.lineNumber, u"読めない行です。"_qs));
            continue;
        }
        if (parsed.property.name == u"VERSION")
            card->version = parsed.property.value.trimmed();
        else
            card->properties.append(std::move(parsed.property));
    }
    if (card)
        unfinished();
    return result;
}

namespace
{

QString quotedIfNeeded(QString value)
{
    // Neither a quote nor a line end can stand in a 3.0 parameter.
    value.remove(u'"');
    value.replace(u"\r\n"_qs, u" "_qs);
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    if (value.contains(u':') || value.contains(u';') || value.contains(u','))
        value = u'"' + value + u'"';
    return value;
}

QString subtypeOf(const QString& mediaType)
{
    return mediaType.section(u'/', 1).toUpper();
}

// Folds at 75 octets, each continuation starting with one blank, never inside a UTF-8
// character: a reader that decodes each physical line would otherwise see broken bytes.
void appendFolded(QByteArray& out, const QByteArray& line)
{
    qsizetype start = 0;
    qsizetype room = 75;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        while (end > start && (uchar(line.at(end)) & 0xC0) == 0x80)
            --end;
        out += QByteArrayView(line).sliced(start, end - start);
        out += "\r\n ";
        start = end;
        room = 74;
    }
    out += QByteArrayView(line).sliced(start);
    out += "\r\n";
}

QByteArray propertyLine(const Property& property, bool four)
{
    QMultiMap<QString, QString> params = property.params;
    // Removing from a shared map copies it even when the key is not there.
    for (const QString& kept : {u"ENCODING"_qs, u"CHARSET"_qs})
        if (params.contains(kept))
            params.remove(kept);
    QByteArray value;
    if (!property.data.isEmpty()) {
        const QString mediaType = params.value(u"MEDIATYPE"_qs);
        params.remove(u"MEDIATYPE"_qs);
        const QByteArray base64 = property.data.toBase64();
        if (four) {
            QString type = mediaType;
            if (type.isEmpty() && !params.value(u"TYPE"_qs).isEmpty())
                type = u"image/"_qs + params.value(u"TYPE"_qs).toLower();
            if (type.isEmpty())
                type = u"application/octet-stream"_qs;
            value = "data:" + type.toUtf8() + ";base64," + base64;
        } else {
            if (!mediaType.isEmpty() && !params.contains(u"TYPE"_qs))
                params.insert(u"TYPE"_qs, subtypeOf(mediaType));
            params.insert(u"ENCODING"_qs, u"b"_qs);
            value = base64;
        }
    } else if (isUriValued(property)) {
        value = property.value.toUtf8();
    } else {
        const bool rawHolds = !property.raw.isEmpty() && unescape(property.raw) == property.value;
        QString text = rawHolds ? property.raw : escape(property.value);
        if (text.contains(u'\n'))
            text.replace(u"\n"_qs, u"\\n"_qs);
        value = text.toUtf8();
    }

    // The name and parameters as text, made bytes once: the parts meet at ASCII separators,
    // so the bytes are those each part gives on its own.
    QString header;
    if (!property.group.isEmpty())
        header += property.group + u'.';
    header += property.name.toUpper();
    const QStringList names = params.uniqueKeys();
    for (const QString& name : names) {
        QStringList values = params.values(name);
        std::reverse(values.begin(), values.end());
        header += u';' + name.toUpper() + u'=';
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                header += u',';
            header += quotedIfNeeded(values.at(i));
        }
    }
    QByteArray line = header.toUtf8();
    line.reserve(line.size() + 1 + value.size());
    line += ':';
    line += value;
    return line;
}

} // namespace

QByteArray write(const QList<Card>& cards, const QString& version)
{
    const bool four = version == u"4.0";
    QByteArray out;
    for (const Card& card : cards) {
        out += "BEGIN:VCARD\r\n";
        out += four ? "VERSION:4.0\r\n" : "VERSION:3.0\r\n";
        for (const Property& property : card.properties) {
            const QString name = property.name.toUpper();
            if (name == u"BEGIN" || name == u"END" || name == u"VERSION")
                continue;
            appendFolded(out, propertyLine(property, four));
        }
        out += "END:VCARD\r\n";
    }
    return out;
}

} // namespace VCard
