#pragma once

#include <QString>

class FileOps;

// Whole-file work on the database: setting a damaged file aside and putting the backup in
// its place. Nothing here deletes a database, and no step separates a database from the
// "-journal" that may lie beside it.
namespace DatabaseFiles
{

QString journalOf(const QString& dbPath);

// Renames a damaged database, with its journal, to "<name>.damaged-yyyyMMdd-HHmmss".
// Gives the new name, or an empty text on failure.
QString setAside(FileOps& files, const QString& dbPath, QString* error = nullptr);

enum class RestoreResult {
    Restored,
    NoBackup,  // nothing was touched
    BadBackup, // the backup is no usable database; nothing was touched
    Failed,    // a file step failed; the current file is as it was
};

enum class CurrentFile {
    MaybeDamaged, // checked, and set aside first when damaged
    Whole,        // known to be whole (and perhaps held open): replaced without a look
};

// Copies the backup to a temporary file beside the database, checks the copy, sets a
// damaged current file aside and renames the copy over the database. The backup stays.
// `setAsidePath` receives where a damaged current file was put, if it was.
RestoreResult restoreFromBackup(FileOps& files, const QString& dbPath, const QString& backupPath,
                                QString* error = nullptr, QString* setAsidePath = nullptr,
                                CurrentFile current = CurrentFile::MaybeDamaged);

// Removes what an interrupted compaction, backup, restore or export left beside the database,
// the backup and the export: only the program's own temporary names, never a database, a
// backup or an export.
void removeLeftovers(FileOps& files, const QString& dbPath, const QString& backupPath,
                     const QString& compactPath, const QString& csvPath);

} // namespace DatabaseFiles
