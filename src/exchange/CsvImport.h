#pragma once

#include "exchange/Incoming.h"

#include <QByteArray>
#include <QList>
#include <QString>

// People from a CSV file with the export's header: the book's own export in Shift_JIS, or the
// same columns saved as UTF-8 by a spreadsheet. Columns are found by their header's name, in
// any order; unknown columns are left out.
namespace CsvImport
{

struct Result {
    QList<Incoming> people;
    // Why nothing could be read ("見出しの行に…"), or empty.
    QString error;
};

Result read(const QByteArray& bytes);

// The fields of a CSV text: quoted fields may hold commas, doubled quotes and line breaks.
QList<QStringList> records(const QString& text);

} // namespace CsvImport
