#include "db/CsvExport.h"

#include "core/PersonFields.h"
#include "db/ContactDb.h"

#include <QStringEncoder>

#include <array>
#include <optional>

namespace CsvExport
{

namespace
{

// Where each export column's value stands in a row.
using CsvPositions = std::array<int, std::tuple_size_v<std::decay_t<decltype(csvColumns())>>>;

// No order is asked for: people come out in the order in which the file holds them. A person
// whose place code names no place is written too, with an empty place.
const QString SelectText =
    QStringLiteral("SELECT TB_MstData.* , TB_ContactPosition.ContactPositionNM"
                   " FROM TB_MstData LEFT JOIN TB_ContactPosition"
                   " ON TB_ContactPosition.ContactPositionCD = TB_MstData.ContactPositionCD;");

// Where each field's column stands in a row of SelectText: the contact table's columns in
// their declared order, then the place's name. Reading by position spares a lookup by name
// for every value of tens of thousands of rows.
std::optional<CsvPositions> fieldPositions(ContactDb& db, QString* error)
{
    QStringList columns;
    ResultSet info = db.query(QStringLiteral("SELECT name FROM pragma_table_info('TB_MstData')"));
    while (info.next())
        columns << info.text(QStringLiteral("name"));
    if (!info.ok()) {
        *error = info.errorText();
        return std::nullopt;
    }
    columns << QStringLiteral("ContactPositionNM");
    CsvPositions positions{};
    for (size_t i = 0; i < csvColumns().size(); ++i) {
        const std::optional<Field> field = csvColumns()[i].field;
        const QLatin1String column(field ? fieldInfo(*field).column : "ContactPositionNM");
        // A column the file lacks reads as empty, as an absent value would.
        positions[i] = -1;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (columns[c].compare(column, Qt::CaseInsensitive) == 0) {
                positions[i] = int(c);
                break;
            }
        }
    }
    return positions;
}

void appendField(QString& out, const QString& value)
{
    out += u'"';
    if (value.contains(u'"')) {
        QString doubled = value;
        doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        out += doubled;
    } else {
        out += value;
    }
    out += u'"';
}

QString sexWord(const QVariant& stored)
{
    // Only a stored 0 is a woman; anything else, an empty cell included, counts as a man.
    return !stored.isNull() && stored.toString() == u"0" ? QStringLiteral("女")
                                                         : QStringLiteral("男");
}

// Seven JIS characters that the converter knows only by the forms the Windows code page gives
// them: 〜 (what input methods here type) is ～ there, and so on. Zero for any other character.
char16_t windowsForm(char16_t c)
{
    switch (c) {
    case u'\u301C':
        return u'\uFF5E'; // 〜 → ～
    case u'\u2212':
        return u'\uFF0D'; // − → －
    case u'\u2016':
        return u'\u2225'; // ‖ → ∥
    case u'\u00A2':
        return u'\uFFE0'; // ¢ → ￠
    case u'\u00A3':
        return u'\uFFE1'; // £ → ￡
    case u'\u00AC':
        return u'\uFFE2'; // ¬ → ￢
    case u'\u2014':
        return u'\u2015'; // — → ―
    default:
        return 0;
    }
}

// Shift_JIS bytes of a text; a character without a code (after the substitutions above)
// becomes "?" and is counted.
class Encoder
{
public:
    QByteArray encode(QStringView text, int& unmappable)
    {
        QByteArray bytes = converter().encode(text);
        if (!m_converter->hasError())
            return bytes;

        // The converter's own stand-in for a missing character is a double-byte sign; we write
        // "?" and count each one, so the text goes again one character at a time.
        bytes.clear();
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype n =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                    ? 2
                    : 1;
            QByteArray piece = converter().encode(text.sliced(i, n));
            if (m_converter->hasError() && n == 1) {
                // The marks Windows writes in their place, as it does itself for this code page.
                if (const char16_t substitute = windowsForm(text[i].unicode())) {
                    piece = converter().encode(QStringView(&substitute, 1));
                }
            }
            if (m_converter->hasError()) {
                bytes += '?';
                ++unmappable;
            } else {
                bytes += piece;
            }
            i += n;
        }
        return bytes;
    }

private:
    // A converter keeps saying it met an error once it has, even after resetState(): each
    // error costs a new one.
    QStringEncoder& converter()
    {
        if (!m_converter || m_converter->hasError())
            m_converter.emplace("Shift_JIS");
        return *m_converter;
    }
    std::optional<QStringEncoder> m_converter;
};

QString headerLine()
{
    QString out;
    for (const CsvColumn& c : csvColumns()) {
        if (!out.isEmpty())
            out += u',';
        appendField(out, QString::fromUtf16(c.header));
    }
    return out;
}

} // namespace

Result build(ContactDb& db)
{
    Result result;
    const auto positions = fieldPositions(db, &result.error);
    if (!positions)
        return result;
    ResultSet rows = db.query(SelectText);
    if (!rows.ok()) {
        result.error = rows.errorText();
        return result;
    }

    Encoder encoder;
    const QByteArray lineEnd("\r\n");
    QByteArray& out = result.bytes;
    out += encoder.encode(headerLine(), result.unmappable) + lineEnd;

    QString text;
    while (rows.next()) {
        text.clear();
        for (size_t i = 0; i < csvColumns().size(); ++i) {
            if (i > 0)
                text += u',';
            const QVariant value = rows.value((*positions)[i]);
            // The sex is written as a word rather than a number.
            appendField(text,
                        csvColumns()[i].field == Field::Sex ? sexWord(value) : value.toString());
        }
        out += encoder.encode(text, result.unmappable) + lineEnd;
        ++result.people;
    }
    if (!rows.ok()) {
        result.error = rows.errorText();
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace CsvExport
