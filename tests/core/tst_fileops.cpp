/*
 * Checks that FileOps gives backups, copies and renamed files the database's own permission bits,
 * and writes through a database that is a symbolic link. Each file is written first and then given
 * an exact mode, so the results do not depend on the umask.
 */
#include "core/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace
{

// lstat reads the entry itself and does not follow a link. If the call fails, the zeroed struct
// gives mode 0.
mode_t modeOf(const QString& path)
{
    struct stat st {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

void write(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // chmod sets the mode after the write, so the umask has no effect on it.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The database and its backup are never readable by more people than the database, and a
// database that is a symbolic link stays one.
class TstFileOps : public QObject
{
    Q_OBJECT

private slots:
    void permissionsFollowTheDatabase_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("owner only") << 0600;
        QTest::newRow("group may read") << 0640;
        QTest::newRow("everybody may read") << 0644;
    }
    void permissionsFollowTheDatabase()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("Memora.mdb"));
        write(db, "database", mode_t(mode));
        FileOps files;

        // A backup, replacing an older one that everybody could read.
        const QString bak = dir.filePath(QStringLiteral("Memora.bak"));
        write(bak, "old backup", 0644);
        // The old backup was readable by everyone, but after the replace its mode is the
        // database's mode.
        QVERIFY(files.replace(db, bak));
        QCOMPARE(read(bak), QByteArray("database"));
        QCOMPARE(int(modeOf(bak)), mode);

        // A copy (the first step of a restore) and a compacted file put in place.
        const QString copy = dir.filePath(QStringLiteral("Memora.mdb.restoring"));
        QVERIFY(files.copy(bak, copy));
        QCOMPARE(int(modeOf(copy)), mode);
        const QString compacted = dir.filePath(QStringLiteral("Memora_.mdb"));
        write(compacted, "compacted", 0644);
        // The compacted file was written as 0644, yet the database keeps its earlier mode once the
        // file is put in its place.
        QVERIFY(files.rename(compacted, db));
        QCOMPARE(read(db), QByteArray("compacted"));
        QCOMPARE(int(modeOf(db)), mode);
    }

    void aLinkedDatabaseStaysALink()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
        const QString real = dir.filePath(QStringLiteral("data/book.db"));
        write(real, "old", 0600);
        const QString link = dir.filePath(QStringLiteral("Memora.mdb"));
        QVERIFY(QFile::link(real, link));
        const QString compacted = dir.filePath(QStringLiteral("data/Memora_.mdb"));
        write(compacted, "compacted", 0644);
        FileOps files;
        // Renaming onto the link must put the new contents into the link's target. The link stays
        // a link, and the target keeps its 0600 mode.
        QVERIFY(files.rename(compacted, link));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), real);
        QCOMPARE(read(real), QByteArray("compacted"));
        QCOMPARE(int(modeOf(real)), 0600);
    }
};

// Builds a main function with a Qt core application and no GUI.
QTEST_GUILESS_MAIN(TstFileOps)
#include "tst_fileops.moc"
