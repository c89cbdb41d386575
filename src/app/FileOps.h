#pragma once

#include <QString>

#include <functional>

// Every operation on the database files goes through here, so that tests can make any single
// step fail. Each returns true on success; on failure errorString() says why.
class FileOps
{
public:
    virtual ~FileOps() = default;

    virtual bool exists(const QString& path);
    // Copies byte for byte to a new file with the same permissions; fails when the target
    // exists.
    virtual bool copy(const QString& from, const QString& to);
    // Looks at a finished copy before it takes the place of its target: false, with the
    // reason, keeps the target as it was.
    using CopyCheck = std::function<bool(const QString& copy, QString* why)>;
    // Writes the bytes of `from` to `to` safely: a temporary file in the target's folder,
    // flushed and synced, checked by `accept` when given, then renamed over the target in one
    // step. The target gets the permissions of `from`.
    virtual bool replace(const QString& from, const QString& to, const CopyCheck& accept = {});
    virtual bool remove(const QString& path);
    // Renames in one step, replacing an existing target, whose permissions the file takes. A
    // target that is a symbolic link stays: the file it points to is replaced.
    virtual bool rename(const QString& from, const QString& to);
    // Flushes a file's contents and its folder entry to the disk.
    virtual bool sync(const QString& path);

    QString errorString() const { return m_error; }

protected:
    void setError(const QString& error) { m_error = error; }

private:
    QString m_error;
};
