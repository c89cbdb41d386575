#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <sys/types.h>

// Every operation on the database files, the backup and the export goes through here, so that
// tests can make any single step fail, fail a write at any byte, or see every sync. Each
// operation returns true on success; on failure errorString() says why.
class FileOps
{
public:
    virtual ~FileOps() = default;

    // The one instance the program works through; tests put one of their own in its place.
    static FileOps& current();
    static void use(std::unique_ptr<FileOps> ops);

    virtual bool exists(const QString& path);
    // Copies byte for byte to a new file with the same permissions, synced; fails when the
    // target exists.
    virtual bool copy(const QString& from, const QString& to);
    // Looks at a finished copy before it takes the place of its target: false, with the
    // reason, keeps the target as it was.
    using CopyCheck = std::function<bool(const QString& copy, QString* why)>;
    // Writes the bytes of `from` to `to` safely: a temporary file in the target's folder,
    // flushed and synced, checked by `accept` when given, then renamed over the target in one
    // step. The target gets the permissions of `from`.
    virtual bool replace(const QString& from, const QString& to, const CopyCheck& accept = {});
    // Writes `bytes` as the whole of `path` the same safe way. The file keeps its permissions;
    // a new one gets the usual ones for a new file.
    virtual bool writeFile(const QString& path, const QByteArray& bytes);
    virtual bool remove(const QString& path);
    // Renames in one step, replacing an existing target, whose permissions the file takes. A
    // target that is a symbolic link stays: the file it points to is replaced.
    virtual bool rename(const QString& from, const QString& to);
    // Flushes a file's contents and its folder entry to the disk.
    virtual bool sync(const QString& path);

    QString errorString() const { return m_error; }

protected:
    void setError(const QString& error) { m_error = error; }

    // The system calls that every operation above writes and syncs through: write(2), fsync(2)
    // of a file, and fsync(2) of a folder. Each returns what the call returns and leaves errno
    // as it does.
    virtual ssize_t writeSome(int fd, const char* data, size_t size);
    virtual int syncFile(int fd, const QString& path);
    virtual int syncFolder(int fd, const QString& folder);

private:
    bool copyBytes(int in, int out, const QString& outPath);
    bool writeAll(int fd, const char* data, size_t size);
    bool syncFolderOf(const QString& path);
    // A new temporary file beside `target`, named "<target>.tmp-XXXXXX", created with `mode`
    // (the process's umask applies); -1 on failure.
    int createTemp(const QString& target, mode_t mode, QByteArray* tempPath);
    bool finishTemp(int out, const QByteArray& tempPath, const QString& target,
                    const CopyCheck& accept, bool ok);

    QString m_error;
};
