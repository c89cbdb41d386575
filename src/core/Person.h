#pragma once

#include "core/PersonFields.h"

#include <QString>
#include <QVariant>

#include <array>

// The files of the earlier versions break lines with CR LF (their boxes show a bare LF as no
// break at all): text boxes get LF, the file gets CR LF, and a stored text stays as it was.
inline QString linesForTheBox(QString stored)
{
    return stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
inline QString linesForTheFile(QString typed)
{
    return typed.replace(u'\n', QStringLiteral("\r\n"));
}

// One person's stored row, field by field, with the name of their meeting place.
class Person
{
public:
    QVariant value(Field field) const { return m_values[size_t(field)]; }
    // The text of a field; empty for a field that holds nothing.
    QString text(Field field) const { return m_values[size_t(field)].toString(); }
    void set(Field field, QVariant value) { m_values[size_t(field)] = std::move(value); }

    // The meeting place's name, read with the person: empty when their code names no place.
    QString placeName;

private:
    std::array<QVariant, FieldCount> m_values;
};
