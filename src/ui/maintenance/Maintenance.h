#pragma once

#include "ui/main/DatabaseSession.h"

class QString;
class QWidget;
struct AppState;

// Work on the database file as a whole, with the messages that tell the user how it went.
// Each routine ends with the database open again from the file that holds complete data, and
// leaves no temporary file behind when a step fails.
namespace Maintenance
{

// Writes a compacted copy beside the database, checks it, and renames it over the database.
void CompactDb(AppState& state, QWidget* parent);

// Copies the database byte for byte over the backup, through a temporary file that is checked
// first: the previous backup stays whole until a good copy takes its place.
void BackUpDb(AppState& state, QWidget* parent);

// Puts the backup in place of the database, and tells how it went. In every case the
// database is open again when it returns (unless the file itself can no longer be opened).
DatabaseSession::RestoreOutcome RestoreFromBackup(AppState& state, QWidget* parent);

// Writes everybody to the CSV file beside the database and offers to open it.
void ExportCsv(AppState& state, QWidget* parent);

// Opens a document with the program the desktop associates with it; the result is not
// looked at.
void ShellOpenDocument(const QString& path);

} // namespace Maintenance
