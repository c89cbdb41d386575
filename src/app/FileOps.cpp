/*
 * Thin POSIX wrappers for the file steps on the database, each reporting failure through
 * setError() with a message built from errno. copy() and replace() follow the same path: open the
 * source, create the target (exclusive for copy(), a mkstemp temporary for replace()), give it the
 * source's permission bits, stream and fsync the bytes with copyBytes(), close, and on success
 * sync the folder entry. Any failure after the target was created unlinks it, so a failed call
 * leaves no partial file. replace() adds the optional accept check and an atomic rename, and
 * rename() resolves a symbolic link before replacing.
 */
#include "app/FileOps.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Reads errno when called, so each caller calls it straight after the failing call and before
// close() or other calls that could change errno.
QString systemError(const QString& what, const QString& path)
{
    return what + QStringLiteral("「") + path + QStringLiteral("」: ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

// An fsync of the folder makes a created, renamed or removed name survive a crash; only sync()
// takes this result into account.
bool syncFolderOf(const QString& path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Copies the bytes of an open descriptor into another and syncs the target.
bool copyBytes(int in, int out)
{
    // 64 KiB read buffer on the stack.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // A read of 0 bytes is the end of the source.
        if (n == 0)
            break;
        if (n < 0) {
            // Interrupted by a signal before any data moved, so the same read is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        ssize_t written = 0;
        // write() may take part of a chunk: with 65536 read and 40000 written, the next write
        // sends the remaining 25536 from buffer + 40000.
        while (written < n) {
            const ssize_t w = ::write(out, buffer + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            written += w;
        }
    }
    // The data is on the disk before the caller renames the file or reports success.
    return ::fsync(out) == 0;
}

// The file a path names: the target of a symbolic link, so that replacing a linked database
// replaces the file it points to and the link stays.
QByteArray resolved(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // canonicalFilePath() is empty for a dangling link; the link's own path is then used.
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return QFile::encodeName(target);
    }
    return QFile::encodeName(path);
}

// The permission bits of a file, or 0644 for none.
mode_t modeOf(const QByteArray& path)
{
    struct stat st {
    };
    // Keeps the permission bits including setuid, setgid and sticky (07777).
    return ::stat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0644;
}

} // namespace

bool FileOps::exists(const QString& path)
{
    return QFileInfo::exists(path);
}

bool FileOps::copy(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(systemError(QStringLiteral("読み込めません"), from));
        return false;
    }
    // A copy is never readable by more people than its original.
    const mode_t mode = modeOf(QFile::encodeName(from));
    // O_EXCL makes this fail when the target exists, so copy() never overwrites a file.
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        setError(systemError(QStringLiteral("作成できません"), to));
        ::close(in);
        return false;
    }
    ::fchmod(out, mode);
    bool ok = copyBytes(in, out);
    if (!ok)
        setError(systemError(QStringLiteral("書き込めません"), to));
    ::close(in);
    // close() can report a deferred write error; the first message is kept when copying already
    // failed.
    if (::close(out) != 0 && ok) {
        setError(systemError(QStringLiteral("書き込めません"), to));
        ok = false;
    }
    // The target was created by this call because of O_EXCL, so unlinking it removes only the
    // partial copy.
    if (!ok) {
        ::unlink(QFile::encodeName(to).constData());
        return false;
    }
    syncFolderOf(to);
    return true;
}

bool FileOps::replace(const QString& from, const QString& to, const CopyCheck& accept)
{
    // The temporary name sits beside the target, so the rename stays in one filesystem; mkstemp()
    // rewrites the XXXXXX in tmpl in place, and later lines use tmpl as the temporary's name.
    QByteArray tmpl = QFile::encodeName(to) + ".tmp-XXXXXX";
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(systemError(QStringLiteral("読み込めません"), from));
        return false;
    }
    const int out = ::mkstemp(tmpl.data());
    if (out < 0) {
        setError(systemError(QStringLiteral("作成できません"), to));
        ::close(in);
        return false;
    }
    // The copy (a backup of the database) gets its original's permissions, never wider ones.
    ::fchmod(out, modeOf(QFile::encodeName(from)));
    bool ok = copyBytes(in, out);
    if (!ok)
        setError(systemError(QStringLiteral("書き込めません"), to));
    ::close(in);
    if (::close(out) != 0 && ok) {
        setError(systemError(QStringLiteral("書き込めません"), to));
        ok = false;
    }
    QString why;
    // The check sees only a complete, synced and closed copy; an empty function skips it, and its
    // reason becomes the error.
    if (ok && accept && !accept(QFile::decodeName(tmpl), &why)) {
        setError(why);
        ok = false;
    }
    if (ok && ::rename(tmpl.constData(), QFile::encodeName(to).constData()) != 0) {
        setError(systemError(QStringLiteral("名前を変更できません"), to));
        ok = false;
    }
    // On any failure only the temporary is removed; the target keeps its old contents.
    if (!ok) {
        ::unlink(tmpl.constData());
        return false;
    }
    syncFolderOf(to);
    return true;
}

bool FileOps::remove(const QString& path)
{
    // A file that is already gone counts as removed, so repeating remove() succeeds.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        setError(systemError(QStringLiteral("削除できません"), path));
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool FileOps::rename(const QString& from, const QString& to)
{
    // A file put in place of another keeps the permissions of the one it replaces.
    const QByteArray target = resolved(to);
    struct stat st {
    };
    // When the target does not exist yet, stat fails and the source keeps its own mode.
    if (::stat(target.constData(), &st) == 0)
        ::chmod(QFile::encodeName(from).constData(), st.st_mode & 07777);
    // Renaming onto the resolved path leaves a symbolic link at `to` in place.
    if (::rename(QFile::encodeName(from).constData(), target.constData()) != 0) {
        setError(systemError(QStringLiteral("名前を変更できません"), from));
        return false;
    }
    syncFolderOf(to);
    return true;
}

bool FileOps::sync(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(systemError(QStringLiteral("開けません"), path));
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok)
        setError(systemError(QStringLiteral("書き込めません"), path));
    ::close(fd);
    return ok && syncFolderOf(path);
}
