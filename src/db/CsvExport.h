#pragma once

#include <QByteArray>
#include <QString>

class ContactDb;

// Everybody, with the name of the meeting place, as a CSV file in Shift_JIS with CR LF line
// ends: a header line, then one line per person of twenty quoted fields.
namespace CsvExport
{

struct Result {
    bool ok = false;
    int people = 0;
    // Characters that Shift_JIS has no code for; each was written as "?".
    int unmappable = 0;
    QString error;
    // The whole file, when ok.
    QByteArray bytes;
};

// Reads everybody and makes the file's contents; writing them is the caller's (all at once,
// so that a failure leaves the previous file as it was).
Result build(ContactDb& db);

} // namespace CsvExport
