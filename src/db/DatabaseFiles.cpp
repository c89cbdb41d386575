#include "db/DatabaseFiles.h"

#include "core/Clock.h"
#include "core/FileOps.h"
#include "db/ContactDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

RestoreResult restoreFromBackup(FileOps& files, const QString& linkOrDbPath,
                                const QString& backupPath, QString* error, QString* setAsidePath,
                                CurrentFile current)
{
    // A database that is a symbolic link stays one: the work happens beside the file it points
    // to (where the engine keeps its journal too), so the final rename stays on one disk.
    const QFileInfo info(linkOrDbPath);
    const QString dbPath = info.isSymLink() && !info.canonicalFilePath().isEmpty()
                               ? info.canonicalFilePath()
                               : linkOrDbPath;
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

    // The restored file is readable by no more people than the file it replaces, also when
    // that one is damaged and set aside first.
    if (files.exists(dbPath))
        QFile::setPermissions(temp, QFile::permissions(dbPath));
    if (current == CurrentFile::MaybeDamaged && files.exists(dbPath) &&
        ContactDb::check(dbPath) == ContactDb::OpenStatus::Damaged) {
        QString asideError;
        const QString aside = setAside(files, dbPath, &asideError);
        if (aside.isEmpty())
            return failed(RestoreResult::Failed, asideError);
        if (setAsidePath)
            *setAsidePath = aside;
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

void removeLeftovers(FileOps& files, const QString& dbPath, const QString& backupPath,
                     const QString& compactPath, const QString& csvPath)
{
    const QString restoring = dbPath + QStringLiteral(".restoring");
    for (const QString& path : {compactPath, restoring}) {
        files.remove(path);
        files.remove(journalOf(path));
    }
    // Copies are written to "<target>.tmp-XXXXXX" before they are renamed into place. The
    // names are compared by hand: a wildcard filter would compile a pattern at every start.
    for (const QString& target : {backupPath, restoring, compactPath, csvPath}) {
        const QFileInfo info(target);
        const QString prefix = info.fileName() + QStringLiteral(".tmp-");
        const QDir folder = info.dir();
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : names) {
            if (name.size() == prefix.size() + 6 && name.startsWith(prefix, Qt::CaseInsensitive))
                files.remove(folder.filePath(name));
        }
    }
}

} // namespace DatabaseFiles
