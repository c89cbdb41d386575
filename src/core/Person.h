#pragma once

#include "core/PersonFields.h"

#include <QString>
#include <QVariant>

#include <array>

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
