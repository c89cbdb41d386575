#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The one routine that reads a birthday as the user typed it. Validation in the editor, the
// age on the card, the birthday announcement and the editor's display all go through it, so
// a text that one of them accepts is read the same way by the others.
namespace DateText
{

// The date a text names, or nothing when it names no real date. Surrounding blanks are
// ignored; full-width digits and separators count like their half-width forms.
std::optional<QDate> parse(const QString& text);

// "yyyy/mm/dd".
QString format(const QDate& date);

} // namespace DateText
