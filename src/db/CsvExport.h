#pragma once

#include <QString>

class ContactDb;

// Writes everybody, with the name of the meeting place, to a CSV file in Shift_JIS with CR LF
// line ends: a header line, then one line per person of twenty quoted fields.
namespace CsvExport
{

struct Result {
    bool ok = false;
    int people = 0;
    // Characters that Shift_JIS has no code for; each was written as "?".
    int unmappable = 0;
    QString error;
};

// Writes the whole file or nothing: on any failure the file is left as it was before.
Result write(ContactDb& db, const QString& path);

} // namespace CsvExport
