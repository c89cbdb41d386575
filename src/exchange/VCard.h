#pragma once

#include <QByteArray>
#include <QList>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <optional>

// Reading and writing vCard files, as other address books and old phones exchange people.
// This knows the file format only: what each property means to this book is decided above.
//
// Reading takes versions 2.1, 3.0 and 4.0, in UTF-8 (with or without a byte-order mark) or,
// when the bytes are not UTF-8, in Shift_JIS as old Japanese phones write it. Writing gives
// 3.0 or 4.0 in UTF-8.
namespace VCard
{

struct Property {
    // "item1" of "item1.TEL", else empty.
    QString group;
    // Upper case: "TEL", "X-PHONETIC-LAST-NAME".
    QString name;
    // Upper-case names; values as written, unquoted, one entry a value ("TYPE=cell,voice" is
    // two entries; a 2.1 bare "TEL;CELL" is TYPE=CELL). QMultiMap::values() gives the values
    // of a name last-read first. ENCODING and CHARSET are applied while reading and not kept;
    // a data: URI's media type is kept as MEDIATYPE.
    QMultiMap<QString, QString> params;
    // The text: quoted-printable and the charset decoded, line ends as "\n", the escapes
    // \n \, \; \\ (and any other backslash pair) resolved. URIs (VALUE=uri, URL) are written
    // back unescaped.
    QString value;
    // The decoded bytes of base64 data (2.1 BASE64, 3.0 ENCODING=b, a data: URI); empty
    // otherwise, and then value holds the text.
    QByteArray data;
    // The text with its escapes still in, which components() and list() split. Reading fills
    // it; the make functions below fill it. write() writes it while value is still what it
    // reads as, else writes value escaped.
    QString raw;

    // The value split at unescaped ';' (N, ADR, ORG), each part unescaped.
    QStringList components() const;
    // The value split at unescaped ',' (CATEGORIES, NICKNAME), each part unescaped.
    QStringList list() const;
    // Whether a TYPE parameter names this type, case-insensitively ("TYPE=work,voice",
    // "TYPE=\"work,voice\"" and 2.1's bare "WORK;VOICE" alike).
    bool hasType(const QString& type) const;

    // A text property: value escaped when written.
    static Property makeText(const QString& name, const QString& value);
    // A structured property (N, ADR): each part escaped, joined by ';'.
    static Property makeComponents(const QString& name, const QStringList& parts);
    // A list property (CATEGORIES, NICKNAME): each item escaped, joined by ','.
    static Property makeList(const QString& name, const QStringList& items);
    // Binary data (PHOTO) with its media type, "image/jpeg".
    static Property makeData(const QString& name, const QByteArray& bytes,
                             const QString& mediaType);
};

struct Card {
    // "2.1", "3.0", "4.0" as the card says; empty when it says none.
    QString version;
    // Every property but BEGIN, VERSION and END, in the file's order.
    QList<Property> properties;

    // The properties of this name (case-insensitive), in order.
    QList<Property> all(const QString& name) const;
    std::optional<Property> first(const QString& name) const;
};

struct ReadResult {
    QList<Card> cards;
    // What could not be read, one short sentence each for the user, with the line number:
    // "12 行目: 読めない行です。". A bad line is skipped and the rest read; a card that does not
    // end is kept.
    QStringList problems;
};

ReadResult read(const QByteArray& bytes);

// Writes "3.0", or "4.0" when asked: CRLF line ends, lines folded at 75 octets without
// splitting a UTF-8 character, text escaped, data as ENCODING=b (3.0) or a data: URI (4.0).
QByteArray write(const QList<Card>& cards, const QString& version = QStringLiteral("3.0"));

} // namespace VCard
