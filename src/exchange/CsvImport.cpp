/*
 * Reads a CSV export back into people to import. The bytes are decoded as UTF-8 (with or without a
 * BOM) or else as Shift_JIS, split into records by a quote-aware parser, and the header row is
 * matched against csvColumns(). Each later row then becomes an Incoming with its fields, places
 * and notes. A failure fills result.error and returns no people.
 */
#include "exchange/CsvImport.h"

#include "core/DateText.h"
#include "core/PersonFields.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace CsvImport
{

// A quote opens a quoted field only at the start of a field, and a quote anywhere else is ordinary
// text. Inside quotes, "" is one quote and commas and line breaks are kept. Outside quotes, CR, LF
// or CR LF ends a record.
QList<QStringList> records(const QString& text)
{
    QList<QStringList> out;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    const auto endField = [&] {
        record << field;
        field.clear();
        fieldStarted = false;
    };
    const auto endRecord = [&] {
        endField();
        // A line with nothing on it is no record.
        if (!(record.size() == 1 && record.first().isEmpty()))
            out << record;
        record.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // A last record without a final line break still gets ended. Text that ends with a line break
    // leaves everything empty, so no extra record is made.
    if (fieldStarted || !field.isEmpty() || !record.isEmpty())
        endRecord();
    return out;
}

namespace
{

QString decoded(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // A single invalid UTF-8 sequence sends the whole file to Shift_JIS.
    if (!utf8.hasError())
        return text;
    QStringDecoder sjis("Shift_JIS");
    return sjis.decode(bytes);
}

} // namespace

Result read(const QByteArray& bytes)
{
    Result result;
    const QList<QStringList> rows = records(decoded(bytes));
    if (rows.isEmpty()) {
        result.error = QStringLiteral("ファイルに何も書かれていません。");
        return result;
    }

    // Which column of the file holds each column of the export.
    const QStringList header = rows.first();
    // at[c] is the file's column for export column c, or -1. Columns may come in any order, and
    // columns the export does not know are ignored.
    std::array<int, std::tuple_size_v<std::decay_t<decltype(csvColumns())>>> at{};
    bool any = false;
    bool nickname = false;
    for (size_t c = 0; c < csvColumns().size(); ++c) {
        at[c] = int(header.indexOf(QString::fromUtf16(csvColumns()[c].header)));
        any = any || at[c] >= 0;
        if (at[c] >= 0 && csvColumns()[c].field == Field::NickName)
            nickname = true;
    }
    // Without a nickname column the first row is not taken for a header, and nothing is imported.
    if (!any || !nickname) {
        result.error = QStringLiteral("見出しの行に「ニックネーム」などの項目名がありません。");
        return result;
    }

    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        // A spreadsheet may save rows below the table that are only commas: no one is there.
        if (std::all_of(row.cbegin(), row.cend(),
                        [](const QString& cell) { return cell.trimmed().isEmpty(); }))
            continue;
        Incoming in;
        // The record's number, counting the header as 1, so the first person is 2.
        in.position = int(r + 1);
        for (size_t c = 0; c < csvColumns().size(); ++c) {
            // Cells missing from a short row leave their fields unset.
            if (at[c] < 0 || at[c] >= row.size())
                continue;
            const QString value = row[at[c]];
            const std::optional<Field> field = csvColumns()[c].field;
            // A column with no field holds a meeting place, and each non-empty one is added to the
            // person's places.
            if (!field) {
                if (!value.trimmed().isEmpty())
                    in.places << value.trimmed();
            } else if (*field == Field::Sex) {
                // Any value other than 女 or 男 leaves Sex unset.
                if (value.trimmed() == u"女")
                    in.person.set(Field::Sex, 0);
                else if (value.trimmed() == u"男")
                    in.person.set(Field::Sex, 1);
            } else if (!value.isEmpty()) {
                // A spreadsheet saves line breaks as LF; the book keeps CR LF.
                in.person.set(*field, fieldInfo(*field).lines
                                          ? linesForTheFile(linesForTheBox(value))
                                          : value);
            }
        }
        // A birthday that DateText cannot parse is cleared and kept in the remarks, with a note
        // saying so.
        if (const QString birthday = in.person.text(Field::Birthday);
            !birthday.isEmpty() && !DateText::parse(birthday)) {
            in.person.set(Field::Birthday, QVariant());
            in.addToRemarks(QStringLiteral("誕生日"), birthday);
            in.notes << QStringLiteral("日付として読めない誕生日「") + birthday +
                            QStringLiteral("」は備考に入れます");
        }
        result.people << in;
    }
    return result;
}

} // namespace CsvImport
