#include "db/DatabaseFiles.h"

#include "app/Clock.h"
#include "app/FileOps.h"
#include "db/ContactDb.h"

namespace DatabaseFiles
{

QString journalOf(const QString& dbPath)
{
    return dbPath + QStringLiteral("-journal");
}

QString setAside(FileOps& files, const QString& dbPath, QString* error)
{
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = dbPath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; files.exists(aside) || files.exists(journalOf(aside)); ++n)
        aside = dbPath + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);

    // The journal goes first so that a crash in between never leaves it beside a file it
    // does not belong to.
    const bool hasJournal = files.exists(journalOf(dbPath));
    if (hasJournal && !files.rename(journalOf(dbPath), journalOf(aside))) {
        if (error)
            *error = files.errorString();
        return {};
    }
    if (!files.rename(dbPath, aside)) {
        if (error)
            *error = files.errorString();
        if (hasJournal)
            files.rename(journalOf(aside), journalOf(dbPath));
        return {};
    }
    return aside;
}

RestoreResult restoreFromBackup(FileOps& files, const QString& dbPath, const QString& backupPath,
                                QString* error)
{
    if (!files.exists(backupPath))
        return RestoreResult::NoBackup;

    const QString temp = dbPath + QStringLiteral(".restoring");
    auto failed = [&](RestoreResult result, const QString& text) {
        files.remove(temp);
        files.remove(journalOf(temp));
        if (error)
            *error = text;
        return result;
    };

    files.remove(temp);
    if (!files.copy(backupPath, temp))
        return failed(RestoreResult::Failed, files.errorString());
    QString checkError;
    if (ContactDb::check(temp, &checkError) != ContactDb::OpenStatus::Ok)
        return failed(RestoreResult::BadBackup, checkError);

    if (files.exists(dbPath) && ContactDb::check(dbPath) == ContactDb::OpenStatus::Damaged) {
        QString asideError;
        if (setAside(files, dbPath, &asideError).isEmpty())
            return failed(RestoreResult::Failed, asideError);
    }
    // A journal left beside the old file would be played back into the restored one.
    if (files.exists(journalOf(dbPath))) {
        const QString orphan = dbPath + QStringLiteral(".orphaned-") +
                               Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                               QStringLiteral("-journal");
        if (!files.rename(journalOf(dbPath), orphan))
            return failed(RestoreResult::Failed, files.errorString());
    }
    if (!files.rename(temp, dbPath))
        return failed(RestoreResult::Failed, files.errorString());
    return RestoreResult::Restored;
}

} // namespace DatabaseFiles
