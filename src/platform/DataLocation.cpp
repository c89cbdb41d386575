/*
 * Decides where the data lives and makes its first copy of the database. resolve() treats a
 * database or backup file beside the executable as a portable install that keeps its data there;
 * otherwise data goes under the user's XDG data folder. prepare() takes resolve()'s result: on a
 * first non-portable start it creates that folder, owner-only, and copies the shipped empty
 * database into it, returning a message for the user or an empty string.
 */
#include "platform/DataLocation.h"

#include "core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace DataLocation
{

namespace
{

const QString DatabaseName = QStringLiteral("Memora.mdb");
const QString BackupName = QStringLiteral("Memora.bak");

} // namespace

QString userDataDir()
{
    // The XDG rule itself: an unset or relative $XDG_DATA_HOME means ~/.local/share.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(base).filePath(QStringLiteral("pipora"));
}

Places resolve(const QString& exeDir)
{
    Places places;
    // The shared files sit at ../share/pipora, counted from the executable's folder.
    places.resourceDir = QDir::cleanPath(QDir(exeDir).filePath(QStringLiteral("../share/pipora")));
    const QDir here(exeDir);
    places.portable = QFileInfo::exists(here.filePath(DatabaseName)) ||
                      QFileInfo::exists(here.filePath(BackupName));
    places.dataDir = places.portable ? QDir::cleanPath(exeDir) : userDataDir();
    return places;
}

QString prepare(const Places& places)
{
    // An existing data folder counts as set up, even when the database in it is missing.
    if (places.portable || QFileInfo::exists(places.dataDir))
        return QString();
    const QString shipped = QDir(places.resourceDir).filePath(DatabaseName);
    if (!QFileInfo::exists(shipped)) {
        return QStringLiteral("空のデータベース「") + QDir::toNativeSeparators(shipped) +
               QStringLiteral("」がありません。プログラムを入れ直してください。");
    }
    const QString parent = QFileInfo(places.dataDir).path();
    // mkdir and not mkpath for the last step, so the folder gets mode 0700 from the start.
    if (!QDir().mkpath(parent) ||
        ::mkdir(QFile::encodeName(places.dataDir).constData(), 0700) != 0) {
        return QStringLiteral("データのフォルダ「") + QDir::toNativeSeparators(places.dataDir) +
               QStringLiteral("」を作れませんでした。");
    }
    const QString target = QDir(places.dataDir).filePath(DatabaseName);
    if (!FileOps::current().copy(shipped, target)) {
        const QString why = FileOps::current().errorString();
        // Nothing half made stays behind: the next start tries again.
        QFile::remove(target);
        QDir().rmdir(places.dataDir);
        return QStringLiteral("空のデータベースを「") + QDir::toNativeSeparators(places.dataDir) +
               QStringLiteral("」に置けませんでした。\n") + why;
    }
    // The shipped file is read-only for everybody; the user's copy is theirs to write.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return QString();
}

QString programFile(const QString& exeDir, const QString& resourceDir, const QString& name)
{
    const QString beside = QDir(exeDir).filePath(name);
    // The installed copy is used only when it exists; otherwise the path beside the executable
    // comes back even though no file is there.
    if (QFileInfo::exists(beside) || resourceDir.isEmpty())
        return beside;
    const QString installed = QDir(resourceDir).filePath(name);
    return QFileInfo::exists(installed) ? installed : beside;
}

} // namespace DataLocation
