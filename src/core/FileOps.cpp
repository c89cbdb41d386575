/*
 * Implements the file operations over POSIX calls, through one process-wide instance that use()
 * can swap for a subclass. Every write and sync passes through the virtual writeSome, syncFile and
 * syncFolder. replace and writeFile share one path: createTemp makes a new file beside the target,
 * the bytes are written and synced, and finishTemp closes it, runs the optional check, renames it
 * over the target and syncs the folder. copy instead writes straight into a new file that must not
 * exist yet. On failure each operation stores a message with setError and unlinks the file it
 * made; a folder that cannot be synced is only logged.
 */
#include "core/FileOps.h"

#include "core/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Reads errno as it stands, so it must run right after the failing call, before any other call can
// change errno.
QString systemError(const QString& what, const QString& path)
{
    return what + QStringLiteral("「") + path + QStringLiteral("」: ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

// The file a path names: the target of a symbolic link, so that replacing a linked database
// replaces the file it points to and the link stays.
QByteArray resolved(const QString& path)
{
    const QFileInfo info(path);
    // When a link's target does not exist, canonicalFilePath is empty and the link's own path is
    // used.
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return QFile::encodeName(target);
    }
    return QFile::encodeName(path);
}

// The permission bits of a file, or nothing when there is no such file.
std::optional<mode_t> modeOf(const QByteArray& path)
{
    struct stat st {
    };
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type, e.g. st_mode
    // 0100644 gives 0644.
    return st.st_mode & 07777;
}

std::unique_ptr<FileOps>& currentOps()
{
    // Built on first use; a function-local static is initialised once even when several threads
    // call at the same time.
    static std::unique_ptr<FileOps> ops = std::make_unique<FileOps>();
    return ops;
}

} // namespace

FileOps& FileOps::current()
{
    return *currentOps();
}

void FileOps::use(std::unique_ptr<FileOps> ops)
{
    // A null pointer restores the default instance, so current() never dereferences null;
    // references taken from current() earlier refer to the destroyed instance.
    currentOps() = ops ? std::move(ops) : std::make_unique<FileOps>();
}

ssize_t FileOps::writeSome(int fd, const char* data, size_t size)
{
    return ::write(fd, data, size);
}

int FileOps::syncFile(int fd, const QString&)
{
    return ::fsync(fd);
}

int FileOps::syncFolder(int fd, const QString&)
{
    return ::fsync(fd);
}

bool FileOps::writeAll(int fd, const char* data, size_t size)
{
    size_t written = 0;
    while (written < size) {
        // A short write is continued from where it stopped, e.g. 100 bytes written as 60 then 40;
        // a call cut short by a signal (EINTR) is retried.
        const ssize_t w = writeSome(fd, data + written, size - written);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += size_t(w);
    }
    return true;
}

// Copies the bytes of an open descriptor into another and syncs the target.
bool FileOps::copyBytes(int in, int out, const QString& outPath)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(out, buffer, size_t(n)))
            return false;
    }
    // The copy counts as done only once its bytes are flushed to the disk.
    return syncFile(out, outPath) == 0;
}

bool FileOps::syncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // O_DIRECTORY makes open fail when the path's folder is not a directory.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcFiles) << "folder not opened for its sync:" << folder << std::strerror(errno);
        return false;
    }
    const bool ok = syncFolder(fd, folder) == 0;
    // A folder that cannot be synced leaves the operation standing (the file itself is
    // synced); it is noted for whoever looks.
    if (!ok)
        qCWarning(lcFiles) << "folder not synced:" << folder << std::strerror(errno);
    ::close(fd);
    return ok;
}

int FileOps::createTemp(const QString& target, mode_t mode, QByteArray* tempPath)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Only a name clash (EEXIST) leads to another try; any other error returns -1 at once, with
    // errno left for the caller's message.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = QFile::encodeName(target) + ".tmp-";
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        // O_EXCL guarantees a newly created file, never one that already existed under that name.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            *tempPath = name;
            return fd;
        }
    }
    return -1;
}

// Closes a written temporary file and, when all went well and `accept` agrees, renames it over
// the target; otherwise removes it.
bool FileOps::finishTemp(int out, const QByteArray& tempPath, const QString& target,
                         const CopyCheck& accept, bool ok)
{
    // The descriptor is closed in every case; a close error is recorded only when nothing failed
    // before, so the first message stays.
    if (::close(out) != 0 && ok) {
        setError(systemError(QStringLiteral("書き込めません"), target));
        ok = false;
    }
    QString why;
    // The check sees the closed, complete temporary file while the target is still untouched.
    if (ok && accept && !accept(QFile::decodeName(tempPath), &why)) {
        setError(why);
        ok = false;
    }
    // The temporary file lies in the target's folder, so rename stays on one filesystem and
    // replaces the target in one step.
    if (ok && ::rename(tempPath.constData(), QFile::encodeName(target).constData()) != 0) {
        setError(systemError(QStringLiteral("名前を変更できません"), target));
        ok = false;
    }
    // Any failure removes the temporary file and leaves the target as it was.
    if (!ok) {
        ::unlink(tempPath.constData());
        return false;
    }
    // Makes the rename itself durable; a failure here is logged and the operation still succeeds.
    syncFolderOf(target);
    return true;
}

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
    const mode_t mode = modeOf(QFile::encodeName(from)).value_or(0600);
    // open narrows the mode by the umask; the fchmod that follows sets exactly the original's
    // bits.
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        setError(systemError(QStringLiteral("作成できません"), to));
        ::close(in);
        return false;
    }
    ::fchmod(out, mode);
    bool ok = copyBytes(in, out, to);
    if (!ok)
        setError(systemError(QStringLiteral("書き込めません"), to));
    ::close(in);
    if (::close(out) != 0 && ok) {
        setError(systemError(QStringLiteral("書き込めません"), to));
        ok = false;
    }
    // Unlinking `to` removes only the partial copy, since O_EXCL ensured this call created it.
    if (!ok) {
        ::unlink(QFile::encodeName(to).constData());
        return false;
    }
    syncFolderOf(to);
    return true;
}

bool FileOps::replace(const QString& from, const QString& to, const CopyCheck& accept)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(systemError(QStringLiteral("読み込めません"), from));
        return false;
    }
    // The copy (a backup of the database) gets its original's permissions, never wider ones.
    const mode_t mode = modeOf(QFile::encodeName(from)).value_or(0600);
    QByteArray temp;
    const int out = createTemp(to, mode, &temp);
    if (out < 0) {
        setError(systemError(QStringLiteral("作成できません"), to));
        ::close(in);
        return false;
    }
    ::fchmod(out, mode);
    // copyBytes syncs the temporary file before finishTemp renames it.
    const bool ok = copyBytes(in, out, QFile::decodeName(temp));
    if (!ok)
        setError(systemError(QStringLiteral("書き込めません"), to));
    ::close(in);
    return finishTemp(out, temp, to, accept, ok);
}

bool FileOps::writeFile(const QString& path, const QByteArray& bytes)
{
    // A missing file gives no mode: the new file keeps 0666 narrowed by the umask, while an
    // existing file's bits are set exactly by fchmod.
    const std::optional<mode_t> existing = modeOf(resolved(path));
    QByteArray temp;
    const int out = createTemp(path, existing.value_or(0666), &temp);
    if (out < 0) {
        setError(systemError(QStringLiteral("作成できません"), path));
        return false;
    }
    if (existing)
        ::fchmod(out, *existing);
    // The sync runs only when every byte was written.
    const bool ok = writeAll(out, bytes.constData(), size_t(bytes.size())) &&
                    syncFile(out, QFile::decodeName(temp)) == 0;
    if (!ok)
        setError(systemError(QStringLiteral("書き込めません"), path));
    return finishTemp(out, temp, path, {}, ok);
}

bool FileOps::remove(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        // A file that is already gone counts as removed, so removing twice succeeds.
        if (errno == ENOENT)
            return true;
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
    // When the target does not exist, `from` keeps its own permissions; a failing chmod does not
    // stop the rename.
    if (const std::optional<mode_t> mode = modeOf(target))
        ::chmod(QFile::encodeName(from).constData(), *mode);
    if (::rename(QFile::encodeName(from).constData(), target.constData()) != 0) {
        setError(systemError(QStringLiteral("名前を変更できません"), from));
        return false;
    }
    syncFolderOf(QFile::decodeName(target));
    return true;
}

bool FileOps::sync(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setError(systemError(QStringLiteral("開けません"), path));
        return false;
    }
    const bool ok = syncFile(fd, path) == 0;
    if (!ok)
        setError(systemError(QStringLiteral("書き込めません"), path));
    ::close(fd);
    // The folder is synced only after the file is; a folder failure makes sync return false but is
    // only logged, so errorString keeps its earlier text.
    return ok && syncFolderOf(path);
}
