#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <string_view>

// The one routine that reads a birthday as the user typed it. Validation in the editor, the
// age on the card, the birthday announcement and the editor's display all go through it, so
// a text that one of them accepts is read the same way by the others.
namespace DateText
{

// The date a text names, or nothing when it names no real date. Surrounding blanks are
// ignored; full-width digits and separators count like their half-width forms.
std::optional<QDate> parse(const QString& text);

// A date as its three numbers.
struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
};
// What parse() reads, as numbers, without building a date for the common forms: for reading
// every stored birthday at once.
std::optional<DateParts> parseParts(const QString& text);
// The same of a text as the database keeps it, in UTF-8.
std::optional<DateParts> parseParts(std::string_view utf8);

// Whether a stored text (UTF-8, as the database keeps it) may name a date on this month and
// day: false only when parse() certainly reads no such date from it. Cheap enough to run over
// every stored birthday at start, so that parse() reads only the few texts that remain.
bool mayFallOn(std::string_view utf8, int month, int day);

// "yyyy/mm/dd".
QString format(const QDate& date);

} // namespace DateText
