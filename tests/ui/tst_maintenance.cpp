/*
 * Drives the disk-maintenance window and its four operations (compacting, backing up, restoring
 * and exporting to CSV) against real database files in a fresh program folder, then checks the
 * message boxes shown, the bytes and rows left on disk and the main window afterwards. Most slots
 * build data through the fixture, start the main window, make a maintenance window, queue answers
 * for the boxes and press a button. Failures come from FileOps subclasses installed with
 * FileOps::use: one fails or spoils a named step, one runs out of room or fails a sync, one logs
 * syncs and renames, one spoils a copy before its check. The kill tests run this same executable
 * again with environment variables that make the constructor call runChild, which kills itself at
 * a counted step, and then inspect what the dead child left.
 */
#include "TestSupport.h"

#include "core/FileOps.h"
#include "db/ContactDb.h"
#include "db/CsvExport.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/Twips.h"
#include "ui/Artwork.h"
#include "ui/main/ContactList.h"
#include "ui/main/DatabaseSession.h"
#include "ui/main/Frm_Main.h"
#include "ui/maintenance/Frm_Disk.h"
#include "ui/maintenance/Maintenance.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{

// Expected texts of the message boxes, compared whole by verifyBox; each ...Failed text ends in a
// newline because its cause is appended after it, as in CompactFailed + Injected.
const QString CompactQuestion = QStringLiteral(
    "ディスクの最適化を行います。必ずバックアップをとってから実行して下さい。よろしいですか？");
const QString CompactDone = QStringLiteral("データベースの最適化が終了しました。");
// The first line of a failed compaction; the cause follows on the next line, so expected messages
// are built as CompactFailed + cause.
const QString CompactFailed =
    QStringLiteral("データベースの最適化ができませんでした。データベースは元のままです。\n");
const QString BackupFailed = QStringLiteral(
    "データベースのバックアップができませんでした。バックアップファイルは以前のままです。\n");
const QString RestoreDone = QStringLiteral("データベースの復元が終了しました。");
const QString RestoreFailed =
    QStringLiteral("データベースを復元できませんでした。データベースファイルは元のままです。\n");
const QString BadBackup = QStringLiteral(
    "「Memora.bak」はデータベースとして読み込めません。データベースは復元されませんでした。");
// The text FailingFiles gives the step it fails; expected messages end with it, so a failure
// reported with any other cause does not pass.
const QString Injected = QStringLiteral("（テストで失敗させた手順）");

// Every path inside a message goes through this, because the boxes show paths with the platform's
// separators.
QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The backup question names the backup file itself inside the program folder.
QString backupQuestion(const QString& dir)
{
    return QStringLiteral("バックアップを行います。よろしいですか？バックアップファイルは「") +
           native(dir + QStringLiteral("/Memora.bak")) + QStringLiteral("」になります。");
}

// Unlike backupQuestion, this text has a space inside each bracket around the path; verifyBox
// compares exactly, so the spaces matter.
QString backupDone(const QString& dir)
{
    return QStringLiteral("データベースのバックアップが終了しました。バックアップファイルは「 ") +
           native(dir + QStringLiteral("/Memora.bak")) +
           QStringLiteral(" 」になります。フロッピーディスクなどに各自保管して下さい。");
}

// The restore question names the folder, not the backup file.
QString restoreQuestion(const QString& dir)
{
    return QStringLiteral("データベースの復元を行います。よろしいですか？「") + native(dir) +
           QStringLiteral("」に「Memora.bak」が存在しない場合は復元できません。");
}

// Built per folder, which is why restore_data carries only the marker "no backup" and restore()
// swaps in this text.
QString noBackup(const QString& dir)
{
    return QStringLiteral("「Memora.bak」ファイルが「") + native(dir) +
           QStringLiteral("」にありません！データベースの復元に失敗しました。");
}

// Appended to the operation's ...Failed text when another connection's journal lies beside the
// database (anotherProgramIsWriting).
QString journalLeft(const QString& dir)
{
    return QStringLiteral("「") + native(dir + QStringLiteral("/Memora.mdb-journal")) +
           QStringLiteral("」が残っています。ほかのプログラムがデータベースを使用していないか"
                          "確かめてください。");
}

// The export's completion text ends with a Yes/No question about opening the file; its path opens
// with a full-width bracket and closes with an ASCII one, exactly as the program writes it.
QString exportDone(const QString& dir, int unmappable)
{
    QString text = QStringLiteral("ファイルの書き込みが完了しました\n書き込み先のファイル名は［ ") +
                   native(dir + QStringLiteral("/Memora.csv")) + QStringLiteral(" ]になります\n");
    // With zero unmappable characters no line is added; exportWritesEverybody passes 1 for its one
    // emoji.
    if (unmappable > 0)
        text += QStringLiteral("Shift_JISで表せない%1文字は「?」として書き出しました\n")
                    .arg(unmappable);
    return text + QStringLiteral("作成したファイルを参照しますか？");
}

// The detail goes on its own line after the file name, e.g. a systemError text or the engine's
// words for a failed query.
QString exportFailed(const QString& dir, const QString& detail)
{
    return QStringLiteral("CSVファイル「") + native(dir + QStringLiteral("/Memora.csv")) +
           QStringLiteral("」を書き込めませんでした。\n") + detail;
}

// Takes the path as given, not through native(), and the system's text for the error number, e.g.
// ENOSPC or EIO from FullDiskAt, or EISDIR when the file's name is a folder.
QString systemError(const QString& what, const QString& path, int error)
{
    return what + QStringLiteral("「") + path + QStringLiteral("」: ") +
           QString::fromLocal8Bit(std::strerror(error));
}

// A file that cannot be opened, a missing one included, reads as empty; so a backup that never
// existed compares equal before and after.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // No error is reported here: callers compare the result, and an empty array stands for "no
    // file".
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Used only to set up test files; any failure, a short write included, ends the whole run with
// qFatal so a test never runs on a half-written file.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // write() returning fewer bytes than asked counts as failure too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// 24 bytes repeated 200 times, 4800 bytes that do not begin with the SQLite file header, so the
// engine cannot read it as a database.
const QByteArray Garbage = QByteArray("garbage, not a database\n").repeated(200);

// Statements on any database file, through a connection of the test's own.
void runSql(const QString& path, const QByteArray& sql)
{
    // Opened read-write without SQLITE_OPEN_CREATE, so a missing file is an error instead of a new
    // empty database; any failure ends the run through qFatal.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("cannot run %s on %s: %s", sql.constData(), qPrintable(path), sqlite3_errmsg(db));
    sqlite3_close(db);
}

// Every row of both tables as text, in a fixed order: what a later run would read.
QStringList dump(const QString& path)
{
    // Opened read-only without create, so dumping never makes a file where none was.
    sqlite3* db = nullptr;
    QStringList out;
    // A file that cannot be opened gives one marker line instead of an empty list.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("(cannot open)")};
    }
    // Each table is read in key order, so files that hold the same rows on different pages, as a
    // compacted file does, dump alike.
    for (const char* sql : {"SELECT * FROM TB_ContactPosition ORDER BY ContactPositionCD",
                            "SELECT * FROM TB_MstData ORDER BY ID"}) {
        sqlite3_stmt* stmt = nullptr;
        // A table that cannot be read, for example in a file that is not a database, adds a marker
        // line and the other table is still read.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            out << QStringLiteral("(cannot read)");
            continue;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            // NULL columns become "<null>", so a NULL and an empty string stay different; columns
            // are joined with '|', one line per row.
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                row << (sqlite3_column_type(stmt, c) == SQLITE_NULL
                            ? QStringLiteral("<null>")
                            : QString::fromUtf8(
                                  reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
            }
            out << row.join(u'|');
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// Files in the folder that none of the operations should leave there.
QStringList strayFiles(const QString& dir)
{
    QStringList stray;
    // Lists files only, hidden ones included, so leftovers such as Memora_.mdb, journals, *.tmp-*
    // and Memora.mdb.restoring count, while folders (the "data" folder, a Memora.csv folder) do
    // not; "filler" is fullDisk's own file.
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        // Memora.mdb.lock: the running program's claim on the database, held until it ends.
        if (name == u"Memora.mdb" || name == u"Memora.bak" || name == u"Memora.csv" ||
            name == u"Memora.mdb.lock" || name == u"filler" ||
            name.endsWith(QStringLiteral(".ico")))
            continue;
        // Names outside the kept set are returned in entryList's order, which the failing tests
        // join into their failure text.
        stray << name;
    }
    return stray;
}

// People with long remarks, some of them deleted again: the file holds free pages that
// compacting gives back.
void addPeopleWithFreePages(const AppFixture& f, int people, int remarkLength)
{
    // Every person is given meeting place 1, so the place must exist first.
    f.addPlace(1, QStringLiteral("駅前"));
    // The recursive CTE yields IDs 1 to `people`; the remark is hex(zeroblob(n)), 2n '0' digits,
    // each replaced by 'あ', so remarkLength 400 gives zeroblob(200) and 400 characters; odd IDs
    // get Sex 1, even ones 0.
    f.exec(QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "INSERT INTO TB_MstData (ID, NickName, Sex, ContactPositionCD, Name, Birthday, "
               "Bikou, InsertTime, LastUpdateTime) "
               "SELECT i, '人' || i, i % 2, 1, '', '', replace(hex(zeroblob(?)), '0', 'あ'), "
               "'2020/01/01', '' FROM n"),
           {people, remarkLength / 2});
    // Keeps only IDs divisible by 3, one person in three: 300 people leave 100, 90 leave 30, and
    // ID 3 always survives, which tryToWrite and the row spoilers rely on.
    f.exec(QStringLiteral("DELETE FROM TB_MstData WHERE ID % 3 <> 0"));
}

// What another connection gets when it tries to change the database at once, without waiting.
int tryToWrite(const QString& path)
{
    // A fresh connection has no busy timeout, so a lock held by the program gives SQLITE_BUSY at
    // once instead of waiting.
    sqlite3* other = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE,
                             nullptr);
    // ID 3 is always kept by addPeopleWithFreePages, so the update has a row to change when it is
    // allowed.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(other, "UPDATE TB_MstData SET NickName = 'ほかのプログラム' WHERE ID = 3",
                          nullptr, nullptr, nullptr);
    // Closed whether or not the open succeeded; the result is the open's code when it failed, else
    // the update's.
    sqlite3_close(other);
    return rc;
}

// The permission bits of a file (of the file a link points to).
int modeOf(const QString& path)
{
    // stat follows symbolic links, so for a linked database this gives the target's bits.
    struct stat st {
    };
    // Masks to the permission and special bits; -1 when stat fails, which never equals a real mode
    // such as 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Spoils the backup's copy after it is written, before it is checked.
class SpoilingCopies : public FileOps
{
public:
    // The spoiler gets the path of the copy that replace has written.
    explicit SpoilingCopies(std::function<void(const QString&)> spoil) : m_spoil(std::move(spoil))
    {
    }
    // The spoiler runs inside the check, after the copy is written and before the caller's own
    // check sees it; with no check given the spoilt copy counts as accepted.
    bool replace(const QString& from, const QString& to, const CopyCheck& accept) override
    {
        // The lambda captures `accept` by reference, which is valid because FileOps::replace runs
        // it before this call returns.
        return FileOps::replace(from, to, [&](const QString& copy, QString* why) {
            m_spoil(copy);
            return !accept || accept(copy, why);
        });
    }

private:
    std::function<void(const QString&)> m_spoil;
};

// Makes one chosen step of the file operations fail, or spoils the file it is about to work on.
class FailingFiles : public FileOps
{
public:
    // `call` is the method name to fail, `fileName` the base name of the path it must act on; with
    // `spoil` set, the step is not failed but its file spoilt first.
    FailingFiles(QString call, QString fileName, std::function<void(const QString&)> spoil)
        : m_call(std::move(call)), m_fileName(std::move(fileName)), m_spoil(std::move(spoil))
    {
    }
    // Set once the chosen step is reached; tests assert it, so a table row naming a step that
    // never happens cannot pass unnoticed.
    bool fired = false;

    // For copy, replace and rename the source path is the one matched against the chosen file
    // name.
    bool copy(const QString& from, const QString& to) override
    {
        // && short-circuits: a failed step never reaches the real operation, so nothing on disk
        // changes at that step.
        return hit("copy", from) && FileOps::copy(from, to);
    }
    bool replace(const QString& from, const QString& to, const CopyCheck& accept) override
    {
        return hit("replace", from) && FileOps::replace(from, to, accept);
    }
    bool remove(const QString& path) override
    {
        return hit("remove", path) && FileOps::remove(path);
    }
    bool rename(const QString& from, const QString& to) override
    {
        return hit("rename", from) && FileOps::rename(from, to);
    }
    bool sync(const QString& path) override { return hit("sync", path) && FileOps::sync(path); }
    bool writeFile(const QString& path, const QByteArray& bytes) override
    {
        return hit("writeFile", path) && FileOps::writeFile(path, bytes);
    }

private:
    // False when this is the step to fail.
    bool hit(const char* call, const QString& path)
    {
        // Only the first matching call fires; it is matched on the base name, so the folder never
        // matters, e.g. ("rename", "Memora.mdb.restoring") picks the rename of the restore's copy.
        if (fired || m_call != QLatin1String(call) || QFileInfo(path).fileName() != m_fileName)
            return true;
        fired = true;
        // A spoiling step goes on: the spoiler has already changed the file, or made its own
        // attempt as in nobodyWritesDuringTheCopy, and the real operation then runs.
        if (m_spoil) {
            m_spoil(path);
            return true;
        }
        // The operation reports this text as its cause, which is why the failing rows expect
        // ...Failed + Injected.
        setError(Injected);
        return false;
    }
    // Compared as text against the literal method names passed to hit().
    QString m_call;
    QString m_fileName;
    std::function<void(const QString&)> m_spoil;
};

// For the child process: dies at a chosen step of the file operations, or half-way through the
// writing of a copy or of the export (the real write, killed when half of it is on the disk).
// Message boxes count as steps too: the done message comes after the last file step.
class KillingFiles : public FileOps
{
public:
    // `during` picks a kill half-way through a writing step instead of just before the step; `at`
    // is the zero-based number of the step, counted across file steps and message boxes alike.
    KillingFiles(bool during, int at) : m_during(during), m_at(at) {}

    // `bytes`: what this step writes, for a step that can die half-way.
    void reach(qint64 bytes = -1)
    {
        // Every call counts, so step `at` is the (at+1)-th call; all others pass untouched, and a
        // count past the last step never kills.
        if (m_count++ != m_at)
            return;
        // In "before" mode the process dies before the step touches anything.
        if (!m_during)
            die();
        // Exit code 4 is a normal exit, which the parent's CrashExit check then rejects.
        if (bytes < 0)
            std::_Exit(4); // the table asks for a half-done step that has no halves
        // Arms writeSome: e.g. a copy of a 61440-byte file lets 30720 bytes reach the disk, then
        // the next write dies.
        m_killAfter = bytes / 2;
    }

    // Copies and replaces take the source's size as the bytes this step writes.
    bool copy(const QString& from, const QString& to) override
    {
        reach(QFileInfo(from).size());
        return FileOps::copy(from, to);
    }
    bool replace(const QString& from, const QString& to, const CopyCheck& accept) override
    {
        reach(QFileInfo(from).size());
        return FileOps::replace(from, to, accept);
    }
    bool writeFile(const QString& path, const QByteArray& bytes) override
    {
        reach(bytes.size());
        return FileOps::writeFile(path, bytes);
    }
    // Steps without a byte count call reach() with -1, so only "before" rows may name them.
    bool remove(const QString& path) override
    {
        reach();
        return FileOps::remove(path);
    }
    bool rename(const QString& from, const QString& to) override
    {
        reach();
        return FileOps::rename(from, to);
    }
    bool sync(const QString& path) override
    {
        reach();
        return FileOps::sync(path);
    }

protected:
    // Only armed steps (m_killAfter >= 0) are cut; every other write goes straight through.
    ssize_t writeSome(int fd, const char* data, size_t size) override
    {
        if (m_killAfter < 0)
            return FileOps::writeSome(fd, data, size);
        // The kill happens on the call after the half is written, so exactly m_killAfter bytes are
        // on disk.
        if (m_written >= m_killAfter)
            die();
        // Each write is clipped to what remains of the half, so a large single write cannot carry
        // the file past the kill point.
        const ssize_t w = FileOps::writeSome(
            fd, data, size_t(std::min<qint64>(qint64(size), m_killAfter - m_written)));
        if (w > 0)
            m_written += w;
        return w;
    }

private:
    // SIGKILL cannot be caught: no destructor, atexit handler or cleanup of the program runs, and
    // the parent sees a crash exit.
    static void die()
    {
        // Flushes first so the box texts printed so far reach the parent through the pipe.
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    }
    bool m_during;
    int m_at;
    // Incremented on every reach(), whether or not the step is the chosen one.
    int m_count = 0;
    // -1 until the chosen "during" step arms it.
    qint64 m_killAfter = -1;
    qint64 m_written = 0;
};

// Writes `budget` bytes in all and then fails as a full disk does; or lets every write through
// and fails the first sync of a file as a failing disk does.
class FullDiskAt : public FileOps
{
public:
    // `budget` counts bytes over all writes together; with `syncFails` the budget is ignored and
    // only the first file sync fails.
    explicit FullDiskAt(qint64 budget, bool syncFails = false)
        : m_budget(budget), m_syncFails(syncFails)
    {
    }
    // Set when a failure is injected; every test using this asserts it, so a budget that was never
    // exhausted does not pass.
    bool hit = false;

protected:
    // writeSome is the hook the file operations write through, so every byte of their copies and
    // exports is counted here.
    ssize_t writeSome(int fd, const char* data, size_t size) override
    {
        // With a failing sync every write passes, whatever the budget.
        if (m_syncFails)
            return FileOps::writeSome(fd, data, size);
        // A budget of 0 fails the first write, 1 lets one byte through and fails the next call,
        // size - 1 fails at the last byte.
        if (m_budget <= 0) {
            hit = true;
            errno = ENOSPC;
            return -1;
        }
        // Writes are clipped to the budget, so a single large write is cut where the disk "fills".
        const ssize_t w =
            FileOps::writeSome(fd, data, size_t(std::min<qint64>(qint64(size), m_budget)));
        if (w > 0)
            m_budget -= w;
        return w;
    }
    // Only the first sync fails; later syncs, such as those of a cleanup, reach the real syncFile.
    int syncFile(int fd, const QString& path) override
    {
        if (!m_syncFails || hit)
            return FileOps::syncFile(fd, path);
        // EIO, so the expected cause is systemError(..., EIO) in writeFailsAtAnyByte.
        hit = true;
        errno = EIO;
        return -1;
    }

private:
    // Decreases by what each write actually wrote.
    qint64 m_budget;
    bool m_syncFails;
};

// Records the syncs of files and folders, and the renames, in the order they happen.
class SyncLog : public FileOps
{
public:
    // One line per event, in call order, compared whole by everyWriteIsSynced.
    QStringList events;

    // The rename is logged before it runs, so a failed rename is logged too.
    bool rename(const QString& from, const QString& to) override
    {
        events << QStringLiteral("rename ") + QFileInfo(from).fileName() + QStringLiteral(" → ") +
                      QFileInfo(to).fileName();
        return FileOps::rename(from, to);
    }

protected:
    int syncFile(int fd, const QString& path) override
    {
        // A temporary name's random part does not matter.
        QString name = QFileInfo(path).fileName();
        // Replaces a ".tmp-" suffix of exactly six characters at the end, e.g.
        // "Memora.bak.tmp-Ab12Cd" becomes "Memora.bak.tmp-*".
        name.replace(QRegularExpression(QStringLiteral("\\.tmp-.{6}$")), QStringLiteral(".tmp-*"));
        events << QStringLiteral("file ") + name;
        return FileOps::syncFile(fd, path);
    }
    // Folder syncs are logged without a name; each expected list shows one after each file sync
    // and after each rename.
    int syncFolder(int fd, const QString& folder) override
    {
        events << QStringLiteral("folder");
        return FileOps::syncFolder(fd, folder);
    }
};

// The child process of the kill tests: runs one operation on a program folder and prints the
// text of every box it is shown.
int runChild(const QString& op, const QString& mode, int at, const QString& dir)
{
    // A state of its own, on the folder the parent passes, so nothing of the parent's fixture is
    // used.
    AppState state;
    state.ProgramDir = dir;
    // Only the literal "during" selects half-way kills; any other mode kills before the step.
    auto files = std::make_unique<KillingFiles>(mode == u"during", at);
    KillingFiles* killer = files.get();
    // "Yes" to opening the export starts nothing.
    Launcher::setHook([](const Launcher::Call&) { return true; });
    // Installed before the database opens, so every file step of the operation goes through the
    // killer.
    FileOps::use(std::move(files));
    // The hook answers every box without showing it; the pointer is kept before ownership moved,
    // and FileOps keeps the object alive.
    Dialogs::setMessageHook([killer](QMessageBox& box) -> int {
        // One line per box, in UTF-8, which childText decodes.
        std::printf("%s\n", box.text().toUtf8().constData());
        // Counted after printing, so a kill at a box still passes its text to the parent (die
        // flushes first).
        killer->reach();
        // Yes where the box offers it, which opens the export (started as nothing by the launcher
        // hook above), Ok for every other box.
        return box.standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes
                                                                : QMessageBox::Ok;
    });
    // Exit code 3: the database did not open, so no operation ran; the parent then fails on the
    // exit code for rows that run to the end.
    if (DatabaseSession::OpenContactDb(state, nullptr) != DatabaseSession::OpenOutcome::Opened)
        return 3;
    // The Maintenance functions are called directly, so the window's questions are never asked;
    // only done or failure boxes appear.
    if (op == u"compact")
        Maintenance::CompactDb(state, nullptr);
    else if (op == u"backup")
        Maintenance::BackUpDb(state, nullptr);
    else if (op == u"restore")
        Maintenance::RestoreFromBackup(state, nullptr);
    else if (op == u"export")
        Maintenance::ExportCsv(state, nullptr);
    else
        return 5;
    // The caller leaves through std::_Exit, which does not flush stdio, so the text is flushed
    // here.
    std::fflush(stdout);
    // 0 means the operation ran to its end without being killed; 5 above means an unknown
    // operation name.
    return 0;
}

// Its presence in the environment turns this process into the child; the mode, step and folder
// come in the other PIPORA_TST_MAINTENANCE_* variables.
const char* const ChildOp = "PIPORA_TST_MAINTENANCE_OP";

} // namespace

// Each private slot is one test, with a _data slot giving its rows; init and cleanup run around
// every row.
class TstMaintenance : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    // Filled by the launcher hook that init installs, and cleared for every row.
    QList<Launcher::Call> launched;

public:
    // QTEST_MAIN builds this object before running any slot, which is where the child branches
    // off.
    TstMaintenance()
    {
        // The kill tests start this same program as the child that is killed.
        if (qEnvironmentVariableIsSet(ChildOp)) {
            // std::_Exit ends the child without running the test slots or any destructor; its exit
            // code is runChild's.
            std::_Exit(runChild(qEnvironmentVariable(ChildOp),
                                qEnvironmentVariable("PIPORA_TST_MAINTENANCE_MODE"),
                                qEnvironmentVariableIntValue("PIPORA_TST_MAINTENANCE_AT"),
                                qEnvironmentVariable("PIPORA_TST_MAINTENANCE_DIR")));
        }
    }

private:
    // All paths are in the fixture's program folder, which each row gets fresh.
    QString dir() const { return f->programDir(); }
    QString db() const { return f->path(QStringLiteral("Memora.mdb")); }
    QString bak() const { return f->path(QStringLiteral("Memora.bak")); }
    QString csv() const { return f->path(QStringLiteral("Memora.csv")); }

    // The people the export test writes: every kind of value the file must carry.
    void addExportPeople()
    {
        // The comma inside the place's name must be kept inside one quoted field.
        f->addPlace(1, QStringLiteral("駅前, 北口"));
        // A full record: the address holds an embedded CR LF and the remark double quotes, so the
        // file's quoting of both is checked.
        f->addContact(
            {.id = 1,
             .nickName = QStringLiteral("たろう"),
             .sex = 1,
             .name = QStringLiteral("山田 太郎"),
             .birthday = QStringLiteral("1980/01/02"),
             .other = {{QStringLiteral("ContactEtc"), QStringLiteral("同窓会")},
                       {QStringLiteral("Furigana"), QStringLiteral("やまだ たろう")},
                       {QStringLiteral("Tel"), QStringLiteral("03-1234-5678")},
                       {QStringLiteral("Handy"), QStringLiteral("090-1111-2222")},
                       {QStringLiteral("Yubin"), QStringLiteral("100-0001")},
                       {QStringLiteral("Address"), QStringLiteral("東京都千代田区\r\n千代田1-1")},
                       {QStringLiteral("MailAddress"), QStringLiteral("taro@example.com")},
                       {QStringLiteral("HP"), QStringLiteral("http://example.com/taro")},
                       {QStringLiteral("Bikou"), QStringLiteral("みんなに\"先生\"と呼ばれる")},
                       {QStringLiteral("Image0"), QStringLiteral("/photos/taro.jpg")},
                       {QStringLiteral("InsertTime"), QStringLiteral("2020/01/01")},
                       {QStringLiteral("LastUpdateTime"), QStringLiteral("2021/02/03")}}});
        // Half-width kana in the nickname and a circled digit in the remark; only the emoji of
        // person 4 is counted unmappable in exportWritesEverybody.
        f->addContact(
            {.id = 2,
             .nickName = QStringLiteral("ﾊﾅｺ"),
             .sex = 0,
             .name = QStringLiteral("髙橋 花子"),
             .other = {{QStringLiteral("Furigana"), QStringLiteral("たかはし はなこ")},
                       {QStringLiteral("PHS"), QStringLiteral("070-1234-5678")},
                       {QStringLiteral("PB"), QStringLiteral("020-123-4567")},
                       {QStringLiteral("MailAddress2"), QStringLiteral("hana@example.net")},
                       {QStringLiteral("HP2"), QStringLiteral("http://example.net/")},
                       {QStringLiteral("Bikou"), QStringLiteral("①番の席")},
                       {QStringLiteral("InsertTime"), QStringLiteral("2020/05/05")}}});
        // Nothing stored at all, the sex included.
        QHash<QString, QVariant> nothing;
        // Every optional column given a null QVariant, so nothing is stored for them.
        for (const char* column : {"ContactEtc", "Furigana", "Tel", "PHS", "PB", "Handy", "Yubin",
                                   "Address", "MailAddress", "MailAddress2", "HP", "HP2", "Bikou",
                                   "Image0", "Image1", "Image2", "InsertTime", "LastUpdateTime"})
            nothing.insert(QString::fromLatin1(column), QVariant());
        // Sex is a null QVariant too, so the export's handling of a missing sex is covered.
        f->addContact(
            {.id = 3, .nickName = QStringLiteral("じろう"), .sex = QVariant(), .other = nothing});
        // Name and Birthday are then set to NULL by hand, so every column of this person is NULL.
        f->exec(QStringLiteral("UPDATE TB_MstData SET Name = NULL, Birthday = NULL WHERE ID = 3"));
        // The emoji is the one character with no Shift_JIS code (exportDone(dir(), 1)); the remark
        // starts with a wave dash.
        f->addContact({.id = 4,
                       .nickName = QStringLiteral("えみ😀"),
                       .sex = 1,
                       .other = {{QStringLiteral("Bikou"), QStringLiteral("〜よろしく")},
                                 {QStringLiteral("InsertTime"), QStringLiteral("2022/12/24")}}});
        // A person whose meeting place is gone is written all the same, with an empty place.
        f->addContact({.id = 5, .nickName = QStringLiteral("どこかの人"), .place = 2});
    }

    // The CSV label keeps the window's font at its size, and its box the layout's left edge,
    // width and middle, grown to hold both lines whole.
    static void verifyCsvLabelBox(const Frm_Disk& d)
    {
        // Looked up by object name, so a renamed label fails here instead of crashing below.
        const QLabel* label = d.findChild<QLabel*>(QStringLiteral("lblCSV"));
        QVERIFY(label);
        // Both pixel and point sizes equal the window's, so the label may not shrink its font to
        // fit the long path; shortening the path is the only way.
        QCOMPARE(label->font().pixelSize(), d.font().pixelSize());
        QCOMPARE(label->font().pointSizeF(), d.font().pointSizeF());
        // The label's box in twips; only x and width must match exactly, the height may grow.
        const QRect box = Twips::rect(90, 2655, 3660, 330);
        QCOMPARE(label->x(), box.x());
        QCOMPARE(label->width(), box.width());
        // The centre may be off by one pixel because growing the height by an odd number of pixels
        // cannot keep the centre whole.
        QVERIFY(qAbs(label->geometry().center().y() - box.center().y()) <= 1);
        QVERIFY(label->height() >= box.height());
        const QFontMetricsF metrics(label->font());
        // Two lines must fit; the +1 absorbs fractional line spacing.
        QVERIFY(metrics.lineSpacing() * 2 <= label->height() + 1);
        // Nothing else of the window under it.
        for (const QWidget* other : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Only visible direct children are compared; a hidden widget may lie under the label.
            if (other != label && other->isVisibleTo(&d))
                QVERIFY2(!other->geometry().intersects(label->geometry()),
                         qPrintable(other->objectName()));
        }
    }

    // A program folder whose path is far too long for the CSV label, holding the files of
    // the fixture's folder.
    QString longProgramDir() const
    {
        // Far wider than the label, with spaces, parentheses and Japanese in it, so shortening has
        // to handle all of them.
        const QString deep =
            dir() + QStringLiteral("/Users/yamada-taro/Documents/とても大事な書類の置き場所/"
                                   "連絡先の管理に使っているプログラム/ピポラ帳 Ver2.00 (最新版)");
        // mkpath makes every missing folder on the way; failing to do so ends the run.
        if (!QDir().mkpath(deep))
            qFatal("cannot make %s", qPrintable(deep));
        // Only files are copied; the copy is the folder the row then uses as its program folder.
        for (const QString& name : QDir(dir()).entryList(QDir::Files))
            QFile::copy(dir() + u'/' + name, deep + u'/' + name);
        return deep;
    }

    // The line of a man with a nickname only, whose meeting place is gone, in Shift_JIS.
    static QByteArray placelessLine(const QString& nickName)
    {
        // The expected line is encoded the way the export writes it, so it can be appended to the
        // fixture file's bytes.
        QStringEncoder sjis("Shift_JIS");
        // Two quoted fields, then 18 empty quoted ones: twenty fields, ending in CR LF.
        const QString line = u'"' + nickName + QStringLiteral("\",\"男\"") +
                             QStringLiteral(",\"\"").repeated(18) + QStringLiteral("\r\n");
        return sjis.encode(line);
    }

    static QString childText(QProcess& child)
    {
        // The child prints its box texts as UTF-8, so they are decoded the same way here.
        return QString::fromUtf8(child.readAllStandardOutput());
    }

private slots:
    void init()
    {
        // A new fixture for every row: each test gets its own folder and files.
        f = std::make_unique<AppFixture>();
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
        launched.clear();
        // Every launch is recorded and reported as started, so no program ever opens; the export
        // tests inspect `launched`.
        Launcher::setHook([this](const Launcher::Call& call) {
            launched << call;
            return true;
        });
    }
    void cleanup()
    {
        // verifyNothingLeftOver runs before the fixture is destroyed, while its state is still
        // there to inspect.
        verifyNothingLeftOver(*f);
        // Every operation must put the busy pointer back, on failure paths too.
        QVERIFY(!BusyCursor::isOn());
        f.reset();
    }

    void windowLayout()
    {
        // The maintenance window is made from the running main window, which it is placed relative
        // to.
        Frm_Main* w = f->start();
        QVERIFY(w);
        // A position other than the default, so a centred window cannot match by chance.
        w->move(300, 200);
        const auto dWindow = w->makeMaintenanceWindow();
        Frm_Disk& d = *dWindow;
        QCOMPARE(d.objectName(), QStringLiteral("Frm_Disk"));
        QCOMPARE(d.windowTitle(),
                 QStringLiteral("ピポラ帳　Ver2.00　～　ディスクメンテナンス　～"));
        // Sizes and positions are given in twips and converted with Twips, as the window's layout
        // is.
        QCOMPARE(d.size(), Twips::size(7545, 3855));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        const QRect main = w->frameGeometry();
        // Centred on the main window's frame with integer halves, e.g. a frame 800 wide at x 300
        // and a window 503 wide give (800 - 503) / 2 + 300 = 448.
        QCOMPARE(d.pos(), QPoint((main.width() - d.width()) / 2 + main.left(),
                                 (main.height() - d.height()) / 2 + main.top()));

        // Each widget's geometry relative to its parent; Lab_Caution is inside the Fra_Caution
        // frame, so its rectangle is in the frame's coordinates.
        const struct {
            QWidget* widget;
            QRect geometry;
        } placed[] = {
            {d.Fra_Caution, Twips::rect(180, 135, 7080, 915)},
            {d.Lab_Caution, Twips::rect(315, 495, 6720, 330)},
            {d.Ima_Compact, Twips::rect(3825, 1080, 480, 480)},
            {d.Cmb_Compact, Twips::rect(4410, 1125, 3075, 420)},
            {d.Ima_BackUp, Twips::rect(3825, 1575, 480, 480)},
            {d.Cmd_BackUp, Twips::rect(4410, 1620, 3075, 420)},
            {d.Ima_Repair, Twips::rect(3825, 2070, 480, 480)},
            {d.Cmd_Repair, Twips::rect(4410, 2115, 3075, 420)},
            {d.Ima_CSV, Twips::rect(3825, 2565, 480, 480)},
            {d.Cmd_CSV, Twips::rect(4410, 2610, 3075, 420)},
            {d.Cmd_OK, Twips::rect(6615, 3060, 825, 780)},
        };
        for (const auto& p : placed)
            QCOMPARE(p.widget->geometry(), p.geometry);
        // The caution label must stay inside the frame for the rectangles above to mean what they
        // say.
        QCOMPARE(d.Lab_Caution->parentWidget(), d.Fra_Caution);

        QCOMPARE(d.Fra_Caution->title(), QStringLiteral("注　意　！"));
        QCOMPARE(d.Fra_Caution->font().pointSizeF(), 18.0);
        QCOMPARE(d.Fra_Caution->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(d.Lab_Caution->text(),
                 QStringLiteral("以下の操作は大変危険ですので慎重に行ってください。"));
        QVERIFY(d.Lab_Caution->font().pointSizeF() <= 14.25);
        QCOMPARE(d.Lab_Caution->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(d.Cmb_Compact->text(), QStringLiteral("データベースの最適化を行います"));
        QCOMPARE(d.Cmd_BackUp->text(), QStringLiteral("バックアップを行います"));
        QCOMPARE(d.Cmd_Repair->text(), QStringLiteral("データベースの復元を行います"));
        QCOMPARE(d.Cmd_CSV->text(), QStringLiteral("CSVファイルに出力します"));
        QCOMPARE(d.Cmd_OK->text(), QStringLiteral("終　了"));
        // The Part's text, whole for a screen reader; on the screen the path is shortened when
        // it is too long for the label (csvLabelOfALongPath).
        QCOMPARE(d.lblCSV->accessibleName(), QStringLiteral("ＣＳＶファイルを作成する\n（ ") +
                                                 native(dir() + QStringLiteral("/Memora.csv")) +
                                                 QStringLiteral(" ）"));
        {
            // A path that fits is shown whole.
            const QString kept = f->state.ProgramDir;
            // A short folder name, so the path fits and is shown whole.
            f->state.ProgramDir = QStringLiteral("/pp");
            const auto shortPathWindow = w->makeMaintenanceWindow();
            Frm_Disk& shortPath = *shortPathWindow;
            // Put back at once: the label text is fixed when the window is made, as the checks on
            // shortPath show.
            f->state.ProgramDir = kept;
            QCOMPARE(shortPath.lblCSV->text(), QStringLiteral("ＣＳＶファイルを作成する\n（ ") +
                                                   native(QStringLiteral("/pp/Memora.csv")) +
                                                   QStringLiteral(" ）"));
            QCOMPARE(shortPath.lblCSV->toolTip(), native(QStringLiteral("/pp/Memora.csv")));
        }
        // Right-aligned, so a shortened path still ends at the label's right edge.
        QCOMPARE(d.lblCSV->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(d.lblCSV->toolTip(), native(dir() + QStringLiteral("/Memora.csv")));
        verifyCsvLabelBox(d);
        // Every text shows whole in its box, the font set smaller where it would not.
        for (const QLabel* l : d.findChildren<QLabel*>()) {
            const QFontMetricsF metrics(l->font());
            const QStringList lines = l->text().split(u'\n');
            for (const QString& line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) <= l->width(), qPrintable(line));
            QVERIFY2(metrics.lineSpacing() * lines.size() <= l->height() + 1,
                     qPrintable(l->text()));
        }

        // The three captions left of the buttons, right-aligned in their boxes.
        QMap<QString, QRect> captions;
        // Direct children with no object name are the captions; QMap keyed by text makes the
        // comparison independent of child order, and exactly these three must exist.
        for (const QLabel* l : d.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (l->objectName().isEmpty()) {
                QCOMPARE(l->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
                captions.insert(l->text(), l->geometry());
            }
        }
        // The captions share x 90 and width 3660 with the CSV label's box, one 495-twip row apart.
        QCOMPARE(captions, (QMap<QString, QRect>{
                               {QStringLiteral("最近動きがおそいなぁ・・・という方には"),
                                Twips::rect(90, 1215, 3660, 240)},
                               {QStringLiteral("バックアップがとりたい！という方には"),
                                Twips::rect(90, 1710, 3660, 240)},
                               {QStringLiteral("バックアップしたものに戻したい！という方には"),
                                Twips::rect(90, 2205, 3660, 240)}}));

        // Each picture label must show the picture Artwork paints at the 480-twip box's size.
        const std::pair<QLabel*, Artwork::Picture> pictures[] = {
            {d.Ima_Compact, Artwork::Picture::Compact},
            {d.Ima_BackUp, Artwork::Picture::Backup},
            {d.Ima_Repair, Artwork::Picture::Restore},
            {d.Ima_CSV, Artwork::Picture::Csv},
        };
        for (const auto& [label, picture] : pictures) {
            // Both sides converted to ARGB32, so a difference of pixel format alone does not fail
            // the comparison.
            QCOMPARE(
                label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                Artwork::paint(picture, Twips::toPx(480)).convertToFormat(QImage::Format_ARGB32));
        }
        // The close button shows the Close icon at 32 × 32 pixels.
        QCOMPARE(buttonImage(d.Cmd_OK), Artwork::icon(Artwork::Picture::Close)
                                            .pixmap(32, 32)
                                            .toImage()
                                            .convertToFormat(QImage::Format_ARGB32));
    }

    // Enter presses the close button whichever button has the focus; Escape does nothing.
    void keys_data()
    {
        // The key is stored as int because the row data needs a plain type; keys() casts it back.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, closes);
        Frm_Main* w = f->start();
        QVERIFY(w);
        w->show();
        // Filled in from inside the modal window, since trigger() does not return until it closes.
        bool opened = false;
        bool stillOpen = false;
        // whenOpens runs the callback once the window is up.
        whenOpens<Frm_Disk>([&](Frm_Disk* dialog) {
            opened = true;
            // The focus is on the export button, so a key that pressed the focused button would
            // write Memora.csv.
            dialog->Cmd_CSV->setFocus();
            QTest::keyClick(dialog->Cmd_CSV, Qt::Key(key));
            // Read right after the key press: Return and Enter must have closed the window, Escape
            // must have left it open.
            stillOpen = dialog->isVisible();
            // The close button is pressed so that trigger() returns and the test can go on.
            if (stillOpen)
                dialog->Cmd_OK->click();
        });
        // Opened from the main window's menu, as the user does.
        w->Mnu_SetData->trigger();
        QVERIFY(opened);
        QCOMPARE(stillOpen, !closes);
        // The focused export button was not pressed.
        QVERIFY(!QFile::exists(csv()));
        // No box at all: neither the export's message nor a question appeared.
        QVERIFY(f->dialogs.boxes.isEmpty());
        QVERIFY(f->state.ContactDb->isOpen());
    }

    // Each question defaults to No; answered No, nothing is touched.
    void declined_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("compact") << "compact";
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
    }
    void declined()
    {
        QFETCH(QString, op);
        // 30 people leave 10, and a file with free pages, so a compaction that ran would change
        // its bytes.
        addPeopleWithFreePages(*f, 30, 200);
        // The backup is taken before the change below, so database and backup differ and an
        // overwrite either way shows.
        QVERIFY(QFile::copy(db(), bak()));
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = 'いまの人' WHERE ID = 3"));
        Frm_Main* w = f->start();
        QVERIFY(w);
        // Read after start, once the program has the file open, so only what the operation does is
        // compared.
        const QByteArray dbBefore = readBytes(db());
        const QByteArray bakBefore = readBytes(bak());
        const auto dWindow = w->makeMaintenanceWindow();
        Frm_Disk& d = *dWindow;
        // No is queued for the first box, which must be the question.
        f->dialogs.answer(QMessageBox::No);
        if (op == u"compact")
            d.Cmb_Compact->click();
        else if (op == u"backup")
            d.Cmd_BackUp->click();
        else
            d.Cmd_Repair->click();
        // Each operation has its own question; the backup and restore ones name paths in the
        // folder.
        const QString question = op == u"compact"  ? CompactQuestion
                                 : op == u"backup" ? backupQuestion(dir())
                                                   : restoreQuestion(dir());
        // Only the question: after No, no message follows.
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], question, QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Both files compared byte for byte, not by their rows.
        QCOMPARE(readBytes(db()), dbBefore);
        QCOMPARE(readBytes(bak()), bakBefore);
        QVERIFY(f->state.ContactDb->isOpen());
        // Nothing started either: no temporary file of any kind.
        QVERIFY(strayFiles(dir()).isEmpty());
    }

    void compactKeepsTheDataAndRemovesAStaleCopy()
    {
        // 300 people with 400-character remarks, two in three deleted: 100 stay, with many free
        // pages to give back.
        addPeopleWithFreePages(*f, 300, 400);
        // Left by a compaction that was cut off.
        writeBytes(f->path(QStringLiteral("Memora_.mdb")), Garbage);
        writeBytes(f->path(QStringLiteral("Memora_.mdb-journal")), Garbage);
        Frm_Main* w = f->start();
        QVERIFY(w);
        // The list and the rows are read before compacting, to be compared afterwards.
        const QStringList listBefore = listTexts(w->Lst_Name);
        const QStringList before = dump(db());
        const qint64 sizeBefore = QFileInfo(db()).size();

        const auto dWindow = w->makeMaintenanceWindow();

        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::Yes);
        // The check runs while the done box is shown: the smaller file is already in place, and
        // the busy pointer is still on.
        f->dialogs.answer(QMessageBox::Ok, [&] {
            // The compacted file is in place while the message is shown, the pointer busy.
            QVERIFY(QFileInfo(db()).size() < sizeBefore);
            QVERIFY(BusyCursor::isOn());
        });
        // Yes to the question, then Ok to the done box, in the order queued.
        d.Cmb_Compact->click();

        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[0], CompactQuestion, QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        verifyBox(f->dialogs.boxes[1], CompactDone, QMessageBox::Warning);
        // Smaller than before: the free pages were given back.
        QVERIFY(QFileInfo(db()).size() < sizeBefore);
        // Same rows in the same order: compacting changed only the file's layout.
        QCOMPARE(dump(db()), before);
        QCOMPARE(ContactDb::check(db()), ContactDb::OpenStatus::Ok);
        QVERIFY(strayFiles(dir()).isEmpty());
        // Open again, and the main window as it was.
        ResultSet rs =
            f->state.ContactDb->query(QStringLiteral("SELECT COUNT(*) AS n FROM TB_MstData"));
        // Queried through the program's own connection, so it reads the new file, not the one
        // renamed away.
        QVERIFY(rs.next());
        QCOMPARE(rs.value(QStringLiteral("n")).toInt(), 100);
        // The main window's list is as before.
        QCOMPARE(listTexts(w->Lst_Name), listBefore);
    }

    void backingUpTwiceKeepsOnlyTheSecond()
    {
        // A place first, because the person is given place 1 (addContact's default place, as the
        // tests use it).
        f->addPlace(1, QStringLiteral("駅前"));
        f->addContact({.id = 1, .nickName = QStringLiteral("最初")});
        // Left by a backup that was cut off.
        writeBytes(f->path(QStringLiteral("Memora.bak.tmp-Ab12Cd")), Garbage);
        // The stale temporary file is there when the program starts; strayFiles after the first
        // backup proves it gone.
        Frm_Main* w = f->start();
        QVERIFY(w);
        const auto dWindow = w->makeMaintenanceWindow();
        Frm_Disk& d = *dWindow;

        f->dialogs.answer(QMessageBox::Yes);
        // The busy pointer is on while the done box is shown.
        f->dialogs.answer(QMessageBox::Ok, [this] { QVERIFY(BusyCursor::isOn()); });
        d.Cmd_BackUp->click();
        // The backup is a byte-for-byte copy of the database.
        QCOMPARE(readBytes(bak()), readBytes(db()));
        QVERIFY(strayFiles(dir()).isEmpty());

        // Changed between the backups, so the second backup has different bytes from the first.
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = '二度目'"));
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        d.Cmd_BackUp->click();

        // Question and done box for each backup, in that order.
        QCOMPARE(f->dialogs.boxes.size(), 4);
        for (int i : {0, 2})
            verifyBox(f->dialogs.boxes[i], backupQuestion(dir()), QMessageBox::Warning,
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        for (int i : {1, 3})
            verifyBox(f->dialogs.boxes[i], backupDone(dir()), QMessageBox::Warning);
        QCOMPARE(readBytes(bak()), readBytes(db()));
        // The last line of the dump is the last person's row, which must hold the new nickname.
        QVERIFY(dump(bak()).last().contains(QStringLiteral("二度目")));
        QVERIFY(strayFiles(dir()).isEmpty());
        QVERIFY(f->state.ContactDb->isOpen());
        // Backing up leaves the list as it was, even though the database changed under it.
        QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("最初")}); // not refreshed
    }

    void restore_data()
    {
        // Markers read by restore(), not texts the program shows.
        QTest::addColumn<QString>("database"); // present, deleted
        QTest::addColumn<QString>("backup");   // good, none, garbage, damaged page
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("restored");
        // "deleted" removes the database by hand while the program is running; restoring must
        // still work.
        QTest::newRow("over the current file") << "present"
                                               << "good" << RestoreDone << true;
        QTest::newRow("database deleted by hand") << "deleted"
                                                  << "good" << RestoreDone << true;
        // "no backup" stands for noBackup(dir()), which depends on the folder and so is built in
        // restore().
        QTest::newRow("no backup") << "present"
                                   << "none"
                                   << "no backup" << false;
        QTest::newRow("backup not a database") << "present"
                                               << "garbage" << BadBackup << false;
        QTest::newRow("backup with a damaged page") << "present"
                                                    << "damaged page" << BadBackup << false;
    }
    void restore()
    {
        QFETCH(QString, database);
        QFETCH(QString, backup);
        QFETCH(QString, message);
        QFETCH(bool, restored);
        f->addPlace(1, QStringLiteral("駅前"));
        f->addContact({.id = 1, .nickName = QStringLiteral("バックアップの人")});
        // With "none" no backup is ever made, so readBytes gives empty before and after, proving
        // none appears.
        if (backup == u"good")
            QVERIFY(QFile::copy(db(), bak()));
        else if (backup == u"garbage")
            writeBytes(bak(), Garbage);
        // A backup that opens but fails the integrity check on a damaged page.
        if (backup == u"damaged page") {
            QVERIFY(QFile::copy(db(), bak()));
            damageATablePage(bak());
        }
        // The backup's rows before the database changes; for an unreadable backup these are marker
        // lines, compared only when the restore succeeds.
        const QStringList backupRows = dump(bak());
        const QByteArray bakBefore = readBytes(bak());
        // Database and backup now differ in both a nickname and the number of people.
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = 'いまの人'"));
        f->addContact({.id = 2, .nickName = QStringLiteral("あたらしい人")});
        const QStringList currentRows = dump(db());

        Frm_Main* w = f->start();
        QVERIFY(w);
        // Row 1 is いまの人, since the list is ordered with あたらしい人 first, as the failure case's list
        // shows.
        w->Lst_Name->setCurrentRow(1);
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("いまの人"));
        // Removed after start, so the program still holds its connection to the deleted file.
        if (database == u"deleted")
            QVERIFY(QFile::remove(db()));

        const auto dWindow = w->makeMaintenanceWindow();

        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::Yes);
        // The busy pointer is on while the result is shown.
        f->dialogs.answer(QMessageBox::Ok, [] { QVERIFY(BusyCursor::isOn()); });
        d.Cmd_Repair->click();

        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[0], restoreQuestion(dir()), QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // The second box is the result, whichever it is.
        verifyBox(f->dialogs.boxes[1], message == u"no backup" ? noBackup(dir()) : message,
                  QMessageBox::Warning);
        QVERIFY(f->state.ContactDb->isOpen());
        // The restore must never change the backup itself.
        QCOMPARE(readBytes(bak()), bakBefore); // the backup stays as it was
        QVERIFY(strayFiles(dir()).isEmpty());
        // A restored file empties the details label (the selection is gone); a failed restore
        // leaves the window as it was.
        if (restored) {
            QCOMPARE(dump(db()), backupRows);
            QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("バックアップの人")});
            QVERIFY(w->Lab_NickName->text().isEmpty());
        } else {
            QCOMPARE(dump(db()), currentRows);
            QCOMPARE(listTexts(w->Lst_Name),
                     (QStringList{QStringLiteral("あたらしい人"), QStringLiteral("いまの人")}));
            QCOMPARE(w->Lab_NickName->text(), QStringLiteral("いまの人"));
        }
        // The program's connection reads the file that is now in place.
        ResultSet rs =
            f->state.ContactDb->query(QStringLiteral("SELECT COUNT(*) AS n FROM TB_MstData"));
        QVERIFY(rs.next());
        // Counted through the program's connection: 1 from the backup, 2 from the current file.
        QCOMPARE(rs.value(QStringLiteral("n")).toInt(), restored ? 1 : 2);
    }

    // After a restore the filter offers the places of the restored file. The chosen place
    // stays chosen when the file holds it under the same code and name; a code that names
    // another place there, or none, gives 全て. The list shows what the filter says.
    void restoreRebuildsTheFilter_data()
    {
        // Which change follows the backup; restoreRebuildsTheFilter applies it by this exact text.
        QTest::addColumn<QString>("change"); // made to the file after the backup
        QTest::addColumn<QString>("chosen"); // the place chosen in the filter before the restore
        QTest::addColumn<QString>("after");  // the place chosen after it
        QTest::addColumn<QStringList>("rows");
        // All three people of the backup, in the list's order.
        const QStringList everybody = {QStringLiteral("うみの人"), QStringLiteral("えきまえの人"),
                                       QStringLiteral("こうえんの人")};
        // こうえん is code 2 in both files, so the choice survives.
        QTest::newRow("the same place in the backup")
            << "add うみ as 4"
            << "こうえん"
            << "こうえん" << QStringList{QStringLiteral("こうえんの人")};
        QTest::newRow("全て chosen") << "add うみ as 4"
                                     << "全て"
                                     << "全て" << everybody;
        // Code 2 means やま now and こうえん in the backup: the code names another place, so the filter
        // falls back to 全て.
        QTest::newRow("the code names another place in the backup")
            << "こうえん deleted, やま added as 2"
            << "やま"
            << "全て" << everybody;
        // うみ is code 4 now and code 3 in the backup: the name exists there, but its code does not,
        // so 全て.
        QTest::newRow("the code names no place in the backup") << "add うみ as 4"
                                                               << "うみ"
                                                               << "全て" << everybody;
        // The same code under another name is also not kept.
        QTest::newRow("the place renamed since the backup") << "こうえん renamed きたこうえん"
                                                            << "きたこうえん"
                                                            << "全て" << everybody;
    }
    void restoreRebuildsTheFilter()
    {
        QFETCH(QString, change);
        QFETCH(QString, chosen);
        QFETCH(QString, after);
        QFETCH(QStringList, rows);
        // Three places and one person in each, codes 1 to 3, saved as the backup before the
        // change.
        f->addPlace(1, QStringLiteral("えきまえ"));
        f->addPlace(2, QStringLiteral("こうえん"));
        f->addPlace(3, QStringLiteral("うみ"));
        f->addContact({.id = 1, .nickName = QStringLiteral("えきまえの人"), .place = 1});
        f->addContact({.id = 2, .nickName = QStringLiteral("こうえんの人"), .place = 2});
        f->addContact({.id = 3, .nickName = QStringLiteral("うみの人"), .place = 3});
        // The backup holds the three original places.
        QVERIFY(QFile::copy(db(), bak()));
        // Each branch changes places and people after the backup, so the filter before the restore
        // offers what the current file holds.
        if (change == u"add うみ as 4") {
            f->exec(QStringLiteral("DELETE FROM TB_ContactPosition WHERE ContactPositionCD = 3"));
            f->exec(QStringLiteral("DELETE FROM TB_MstData WHERE ID = 3"));
            f->addPlace(4, QStringLiteral("うみ"));
            f->addContact({.id = 4, .nickName = QStringLiteral("うみの新しい人"), .place = 4});
        } else if (change == u"こうえん deleted, やま added as 2") {
            f->exec(QStringLiteral("DELETE FROM TB_ContactPosition WHERE ContactPositionCD = 2"));
            f->exec(QStringLiteral("DELETE FROM TB_MstData WHERE ID = 2"));
            f->addPlace(2, QStringLiteral("やま"));
            f->addContact({.id = 4, .nickName = QStringLiteral("やまの人"), .place = 2});
        } else {
            f->exec(QStringLiteral("UPDATE TB_ContactPosition SET ContactPositionNM = "
                                   "'きたこうえん' WHERE ContactPositionCD = 2"));
        }
        Frm_Main* w = f->start();
        QVERIFY(w);
        // Looked up by object name, as the window's widgets are reached from outside.
        auto* filter = w->findChild<QComboBox*>(QStringLiteral("Cmb_ContactPosition"));
        auto* list = w->findChild<ContactList*>(QStringLiteral("Lst_Name"));
        QVERIFY(filter && list);
        // Arranging: the place chosen as the filter's own choice would.
        filter->setCurrentIndex(filter->findText(chosen));
        w->Cmb_ContactPosition_Click();
        // The choice is in effect before the restore.
        QCOMPARE(filter->currentText(), chosen);

        const auto dWindow = w->makeMaintenanceWindow();

        Frm_Disk& d = *dWindow;
        // Shown, so the mouse click reaches a visible button.
        d.show();
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        // A real mouse click on the button found by its object name.
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Cmd_Repair")), Qt::LeftButton);
        QCOMPARE(f->dialogs.texts().last(), RestoreDone);

        // Every entry the filter offers after the restore, in its order.
        QStringList offered;
        for (int i = 0; i < filter->count(); ++i)
            offered << filter->itemText(i);
        // The backup's three places after 全て, sorted by name: うみ comes first though its code is 3.
        QCOMPARE(offered, (QStringList{QStringLiteral("全て"), QStringLiteral("うみ"),
                                       QStringLiteral("えきまえ"), QStringLiteral("こうえん")}));
        QCOMPARE(filter->currentText(), after);
        // The code the main window filters by matches the text shown: 2 for こうえん, AllPlacesCode
        // for 全て.
        QCOMPARE(w->selectedPlaceCode(), after == u"こうえん" ? qint16(2) : qint16(AllPlacesCode));
        QCOMPARE(listTexts(list), rows);
        d.close();
    }

    // The CSV label of a program folder with a long path: the window's font at its size, the
    // path shortened in its middle to the label's width, the whole path in the tool tip.
    void csvLabelOfALongPath()
    {
        // The fixture's files copied to a deep folder, which then serves as the program folder.
        const QString deep = longProgramDir();
        // Set before start, so the database is opened from the deep folder.
        f->state.ProgramDir = deep;
        Frm_Main* w = f->start();
        QVERIFY(w);
        const auto dWindow = w->makeMaintenanceWindow();
        Frm_Disk& d = *dWindow;
        // Shown and exposed, so the label's geometry and font are final before they are measured.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QString path = native(deep + QStringLiteral("/Memora.csv"));
        auto* label = d.findChild<QLabel*>(QStringLiteral("lblCSV"));
        QVERIFY(label);
        const QFontMetricsF metrics(label->font());
        // The whole bracketed path is more than one and a half times the label's width, so it must
        // be shortened.
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("（ ") + path + QStringLiteral(" ）")) >
                label->width() * 1.5);
        verifyCsvLabelBox(d);

        // Exactly the title line and the path line, no wrapped third line.
        const QStringList lines = label->text().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("ＣＳＶファイルを作成する"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("（ ")), qPrintable(lines[1]));
        QVERIFY2(lines[1].endsWith(QStringLiteral(" ）")), qPrintable(lines[1]));
        // Strips the two characters of each bracket, "（ " and " ）", leaving the shown path.
        const QString shown = lines[1].mid(2, lines[1].size() - 4);
        // The path is shortened at a single horizontal ellipsis (U+2026), not at its start.
        const qsizetype dots = shown.indexOf(QChar(0x2026));
        QVERIFY2(dots > 0, qPrintable(shown));
        // The text left of the ellipsis is the path's start and the text right of it its end:
        // nothing is changed but the middle dropped.
        QVERIFY(path.startsWith(shown.left(dots)));
        QVERIFY(path.endsWith(shown.mid(dots + 1)));
        QVERIFY2(shown.endsWith(QStringLiteral("Memora.csv")), qPrintable(shown));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(line));
        // The tool tip holds the whole native path.
        QCOMPARE(label->toolTip(), path);

        // The tool tip as the pointer resting on the label brings it up.
        const QPoint at = label->rect().center();
        // A tool-tip help event at the label's centre, as the pointer resting there sends.
        QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
        QApplication::sendEvent(label, &help);
        // QTRY_VERIFY waits for the tip to appear, since it may be shown after the event loop
        // runs.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), path);
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        // The completion message names the same file, whole.
        f->dialogs.answer(QMessageBox::No);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Cmd_CSV")), Qt::LeftButton);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        // The message shows the path whole in its brackets.
        QVERIFY(
            f->dialogs.boxes[0].text.contains(QStringLiteral("［ ") + path + QStringLiteral(" ]")));
        d.close();
    }

    // One step of an operation fails (or leaves a spoilt file): the user is told, the database
    // is open from the file with complete data, and no temporary file is left.
    void failedStep_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("spoil"); // fail the call, or spoil the file and go on
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("restored");
        // The failure text for a compacted copy that lacks rows, used by the "row" row.
        const QString lessRows =
            QStringLiteral("最適化したファイルの件数が元のデータベースと合いません。");
        // The file step to fail, the file it acts on, and the expected text; an empty spoil fails
        // the call itself.
        QTest::newRow("compact: stale copy not removable")
            << "compact"
            << "remove"
            << "Memora_.mdb"
            << "" << CompactFailed + Injected << false;
        QTest::newRow("compact: stale journal not removable")
            << "compact"
            << "remove"
            << "Memora_.mdb-journal"
            << "" << CompactFailed + Injected << false;
        QTest::newRow("compact: copy not synced") << "compact"
                                                  << "sync"
                                                  << "Memora_.mdb"
                                                  << "" << CompactFailed + Injected << false;
        // "garbage" overwrites the copy just before it is synced; "damaged" stands for a text
        // built in failedStep from the engine's own words.
        QTest::newRow("compact: copy damaged") << "compact"
                                               << "sync"
                                               << "Memora_.mdb"
                                               << "garbage"
                                               << "damaged" << false;
        // "page" damages one table page of the copy; "damaged page" is built in failedStep from
        // the check's words.
        QTest::newRow("compact: copy with a damaged page") << "compact"
                                                           << "sync"
                                                           << "Memora_.mdb"
                                                           << "page"
                                                           << "damaged page" << false;
        // "row" deletes ID 3 from the copy, so the count check catches a copy short of a row.
        QTest::newRow("compact: copy short of a row") << "compact"
                                                      << "sync"
                                                      << "Memora_.mdb"
                                                      << "row" << CompactFailed + lessRows << false;
        QTest::newRow("compact: copy not renamed") << "compact"
                                                   << "rename"
                                                   << "Memora_.mdb"
                                                   << "" << CompactFailed + Injected << false;
        // The backup's copy is written through replace, keyed on the database as its source.
        QTest::newRow("backup: copy not written") << "backup"
                                                  << "replace"
                                                  << "Memora.mdb"
                                                  << "" << BackupFailed + Injected << false;
        // The restore's copy is made from the backup; its rename onto the database is the next
        // row.
        QTest::newRow("restore: backup not copied") << "restore"
                                                    << "copy"
                                                    << "Memora.bak"
                                                    << "" << RestoreFailed + Injected << false;
        QTest::newRow("restore: copy not renamed") << "restore"
                                                   << "rename"
                                                   << "Memora.mdb.restoring"
                                                   << "" << RestoreFailed + Injected << false;
        // Clearing away an old temporary copy is no reason to give up.
        QTest::newRow("restore: stale copy not removable") << "restore"
                                                           << "remove"
                                                           << "Memora.mdb.restoring"
                                                           << "" << RestoreDone << true;
    }
    void failedStep()
    {
        QFETCH(QString, op);
        QFETCH(QString, call);
        QFETCH(QString, file);
        QFETCH(QString, spoil);
        QFETCH(QString, message);
        QFETCH(bool, restored);
        // 90 people leave 30, with free pages, so compaction changes the file.
        addPeopleWithFreePages(*f, 90, 300);
        // The backup is taken before every nickname changes, so backup and database differ.
        QVERIFY(QFile::copy(db(), bak()));
        // Every nickname changed, so the database differs from the backup in every row.
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = NickName || '・今'"));
        Frm_Main* w = f->start();
        QVERIFY(w);
        // Read after start: what the failed operation must leave, byte for byte.
        const QByteArray dbBefore = readBytes(db());
        const QByteArray bakBefore = readBytes(bak());
        const QStringList backupRows = dump(bak());
        const QStringList listBefore = listTexts(w->Lst_Name);

        // The engine's texts are read at run time, so the expectation follows whatever words the
        // engine has.
        if (message == u"damaged") {
            // The engine's own words for a file that is no database.
            QTemporaryDir scratch;
            writeBytes(scratch.filePath(QStringLiteral("x.mdb")), Garbage);
            ContactDb probe;
            QCOMPARE(probe.open(scratch.filePath(QStringLiteral("x.mdb"))),
                     ContactDb::OpenStatus::Damaged);
            message = CompactFailed + QStringLiteral("最適化したファイルが壊れています。\n") +
                      probe.lastError();
        } else if (message == u"damaged page") {
            // The integrity check's words for the page, read from a compacted copy of our own.
            QTemporaryDir scratch;
            // A compacted copy is damaged, as the operation's own compacted copy is, so the check
            // reports the same kind of page.
            const QString sample = scratch.filePath(QStringLiteral("x.mdb"));
            ContactDb source;
            QCOMPARE(source.open(db()), ContactDb::OpenStatus::Ok);
            // compactInto writes the compacted copy to the scratch file.
            QVERIFY(source.compactInto(sample));
            source.close();
            damageATablePage(sample);
            QString words;
            // check() hands back the integrity check's words through its second argument.
            QCOMPARE(ContactDb::check(sample, &words), ContactDb::OpenStatus::Damaged);
            message =
                CompactFailed + QStringLiteral("最適化したファイルが壊れています。\n") + words;
        }
        // Left empty unless the row names a spoil, in which case FailingFiles fails the call
        // itself.
        std::function<void(const QString&)> spoiler;
        if (spoil == u"garbage")
            spoiler = [](const QString& path) { writeBytes(path, Garbage); };
        else if (spoil == u"page")
            spoiler = damageATablePage;
        else if (spoil == u"row")
            spoiler = [](const QString& path) {
                runSql(path, "DELETE FROM TB_MstData WHERE ID = 3");
            };
        // Installed after start and after reading the expected files, so only the operation meets
        // it.
        auto files = std::make_unique<FailingFiles>(call, file, spoiler);
        FailingFiles* failing = files.get();
        FileOps::use(std::move(files));

        const auto dWindow = w->makeMaintenanceWindow();

        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        if (op == u"compact")
            d.Cmb_Compact->click();
        else if (op == u"backup")
            d.Cmd_BackUp->click();
        else
            d.Cmd_Repair->click();

        // The named step was reached; otherwise the row tested nothing.
        QVERIFY(failing->fired);
        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[1], message, QMessageBox::Warning);
        QVERIFY(f->state.ContactDb->isOpen());
        // Whatever failed, the database on disk passes its check.
        QCOMPARE(ContactDb::check(db()), ContactDb::OpenStatus::Ok);
        QCOMPARE(readBytes(bak()), bakBefore);
        // Only the row whose failed step was merely clearing an old copy is expected to restore;
        // every other row leaves the database's bytes untouched.
        if (restored) {
            QCOMPARE(dump(db()), backupRows);
        } else {
            QCOMPARE(readBytes(db()), dbBefore);
            QCOMPARE(listTexts(w->Lst_Name), listBefore);
        }
        QVERIFY2(strayFiles(dir()).isEmpty(), qPrintable(strayFiles(dir()).join(u' ')));
    }

    // Another program is half-way through a change: its journal lies beside the database, and
    // the file is neither copied nor replaced.
    void anotherProgramIsWriting_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("failed");
        QTest::newRow("compact") << "compact" << CompactFailed;
        QTest::newRow("backup") << "backup" << BackupFailed;
        QTest::newRow("restore") << "restore" << RestoreFailed;
    }
    void anotherProgramIsWriting()
    {
        QFETCH(QString, op);
        QFETCH(QString, failed);
        // 30 people leave 10.
        addPeopleWithFreePages(*f, 30, 300);
        QVERIFY(QFile::copy(db(), bak()));
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = 'いまの人' WHERE ID = 3"));
        Frm_Main* w = f->start();
        QVERIFY(w);
        const QByteArray dbBefore = readBytes(db());
        const QByteArray bakBefore = readBytes(bak());

        // sqlite3_open opens read-write and creates, unlike the test's other connections.
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(db()).constData(), &other), SQLITE_OK);
        // An open transaction with an uncommitted change: its rollback journal now lies beside the
        // database.
        QCOMPARE(sqlite3_exec(other, "BEGIN; UPDATE TB_MstData SET NickName = '書きかけ';", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        // The journal is named after the database with "-journal", as journalLeft says.
        QVERIFY(QFile::exists(db() + QStringLiteral("-journal")));

        const auto dWindow = w->makeMaintenanceWindow();

        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        if (op == u"compact")
            d.Cmb_Compact->click();
        else if (op == u"backup")
            d.Cmd_BackUp->click();
        else
            d.Cmd_Repair->click();
        // Read before the other connection goes away, so it reflects the state right after the
        // refusal.
        const bool stillOpen = f->state.ContactDb->isOpen();
        // Rolling back and closing removes the journal, checked at the end.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        QCOMPARE(f->dialogs.boxes.size(), 2);
        // The cause names the journal that was found.
        verifyBox(f->dialogs.boxes[1], failed + journalLeft(dir()), QMessageBox::Warning);
        QVERIFY(stillOpen);
        QCOMPARE(readBytes(db()), dbBefore);
        QCOMPARE(readBytes(bak()), bakBefore);
        QVERIFY(strayFiles(dir()).isEmpty());
        // No journal is left once the other connection is done.
        QVERIFY(!QFile::exists(db() + QStringLiteral("-journal")));
    }

    // The engine cannot read the file while another program holds it locked.
    void compactWhileAnotherProgramLocksTheFile()
    {
        addPeopleWithFreePages(*f, 30, 300);
        Frm_Main* w = f->start();
        QVERIFY(w);
        const QByteArray dbBefore = readBytes(db());
        QTemporaryDir scratch;
        // The probe is opened before the lock is taken, so it can ask for the same compaction
        // while the lock is held.
        ContactDb probe;
        QCOMPARE(probe.open(db()), ContactDb::OpenStatus::Ok);

        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(db()).constData(), &other), SQLITE_OK);
        // An exclusive transaction keeps every other connection from reading the file.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto dWindow = w->makeMaintenanceWindow();
        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        d.Cmb_Compact->click();
        // The engine's words for the same refusal.
        QVERIFY(!probe.compactInto(scratch.filePath(QStringLiteral("copy.mdb"))));
        // The engine's refusal, taken while the lock is still held, is the cause the program must
        // show.
        const QString refusal = probe.lastError();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        probe.close();

        QCOMPARE(f->dialogs.boxes.size(), 2);
        // The box shows the engine's words after the compaction's failure line.
        verifyBox(f->dialogs.boxes[1], CompactFailed + refusal, QMessageBox::Warning);
        QVERIFY(f->state.ContactDb->isOpen());
        QCOMPARE(readBytes(db()), dbBefore);
        QVERIFY(strayFiles(dir()).isEmpty());
    }

    // A backup whose copy fails the check (the database itself damaged, or the copy spoilt
    // on its way) never replaces the good backup: the user is told, and the old one stays.
    void damagedCopyIsNotBackedUp_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a damaged page in the database") << "database";
        QTest::newRow("a damaged page in the copy") << "copy";
        QTest::newRow("a row missing from the copy") << "row";
    }
    void damagedCopyIsNotBackedUp()
    {
        QFETCH(QString, damage);
        addPeopleWithFreePages(*f, 90, 300);
        QVERIFY(QFile::copy(db(), bak()));
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = NickName || '・今'"));
        Frm_Main* w = f->start();
        QVERIFY(w);
        const QByteArray bakBefore = readBytes(bak());
        const QStringList listBefore = listTexts(w->Lst_Name);

        // The failure text for a copy that fails its check; the engine's words follow on the next
        // line.
        const QString checkFailed =
            BackupFailed +
            QStringLiteral("コピーしたファイルを検査したところ、異常が見つかりました。\n");
        // The engine's words for the damaged page, read from a damaged copy of our own.
        QTemporaryDir scratch;
        // A plain byte copy, damaged the way the backup's copy is, for the check's words.
        const QString sample = scratch.filePath(QStringLiteral("sample.mdb"));
        QVERIFY(QFile::copy(db(), sample));
        damageATablePage(sample);
        QString engineWords;
        QCOMPARE(ContactDb::check(sample, &engineWords), ContactDb::OpenStatus::Damaged);

        // The same expectation for a damaged database and a damaged copy: either way the copy
        // fails its check.
        QString expected = checkFailed + engineWords;
        // Damaged after start, while the program has the file open.
        if (damage == u"database") {
            damageATablePage(db());
        } else if (damage == u"copy") {
            // The copy is damaged after it is written, before the check sees it.
            FileOps::use(std::make_unique<SpoilingCopies>(damageATablePage));
        } else {
            FileOps::use(std::make_unique<SpoilingCopies>(
                [](const QString& copy) { runSql(copy, "DELETE FROM TB_MstData WHERE ID = 3"); }));
            // A copy short of a row passes the integrity check but not the count, so its text is
            // different and has no engine words.
            expected = BackupFailed +
                       QStringLiteral("コピーしたファイルの件数がデータベースと合いません。");
        }

        const auto dWindow = w->makeMaintenanceWindow();

        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        // Clicked with the mouse, as a user does.
        QTest::mouseClick(d.Cmd_BackUp, Qt::LeftButton);

        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[1], expected, QMessageBox::Warning);
        // The old backup stays, byte for byte.
        QCOMPARE(readBytes(bak()), bakBefore);
        QVERIFY(f->state.ContactDb->isOpen());
        QCOMPARE(listTexts(w->Lst_Name), listBefore);
        QVERIFY2(strayFiles(dir()).isEmpty(), qPrintable(strayFiles(dir()).join(u' ')));
    }

    // From the copy to the rename the database is this program's alone: another connection
    // that tries to commit a change then is refused (its change would be lost with the old
    // file), and may write again once the operation is over.
    void nobodyWritesDuringTheCopy_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("call"); // the step during which the other connection writes
        QTest::addColumn<QString>("file");
        // For each operation the step between its copy and the copy taking its place, keyed on the
        // file that step acts on.
        QTest::newRow("compact") << "compact"
                                 << "sync"
                                 << "Memora_.mdb";
        QTest::newRow("backup") << "backup"
                                << "replace"
                                << "Memora.mdb";
        QTest::newRow("restore") << "restore"
                                 << "rename"
                                 << "Memora.mdb.restoring";
    }
    void nobodyWritesDuringTheCopy()
    {
        QFETCH(QString, op);
        QFETCH(QString, call);
        QFETCH(QString, file);
        addPeopleWithFreePages(*f, 30, 300);
        QVERIFY(QFile::copy(db(), bak()));
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = NickName || '・今'"));
        Frm_Main* w = f->start();
        QVERIFY(w);
        const QStringList rowsBefore = dump(db());
        const QStringList backupRows = dump(bak());

        // -1 until the other connection has tried.
        int attempt = -1;
        // A spoiler that writes through another connection instead of spoiling, after which the
        // step goes on as usual.
        auto files = std::make_unique<FailingFiles>(
            call, file, [&](const QString&) { attempt = tryToWrite(db()); });
        FailingFiles* meddler = files.get();
        FileOps::use(std::move(files));
        const auto dWindow = w->makeMaintenanceWindow();
        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        QPushButton* button = op == u"compact"  ? d.Cmb_Compact
                              : op == u"backup" ? d.Cmd_BackUp
                                                : d.Cmd_Repair;
        // The other connection tries during the chosen step.
        QTest::mouseClick(button, Qt::LeftButton);

        QVERIFY(meddler->fired);
        // SQLITE_BUSY: the program held the database locked at that moment, so the other write was
        // refused without waiting.
        QCOMPARE(attempt, SQLITE_BUSY);
        QCOMPARE(f->dialogs.boxes.size(), 2);
        const QString done = op == u"compact"  ? CompactDone
                             : op == u"backup" ? backupDone(dir())
                                               : RestoreDone;
        verifyBox(f->dialogs.boxes[1], done, QMessageBox::Warning);
        // The refused write never lands: a restore gives the backup's rows, the others the rows
        // from before.
        QCOMPARE(dump(db()), op == u"restore" ? backupRows : rowsBefore);
        QVERIFY(f->state.ContactDb->isOpen());
        // Once the operation is done the lock is released and another connection may write.
        QCOMPARE(tryToWrite(db()), SQLITE_OK);
    }

    // A database only its owner may read stays so through every operation, and its backup is
    // never readable by more people than the database; a database that is a symbolic link
    // stays a link, and the file it points to is the one replaced.
    void filesKeepTheirOwnersProtection_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<bool>("link");
        // Each operation once on a plain file and once through a symbolic link.
        for (const char* op : {"compact", "backup", "restore"}) {
            QTest::newRow(op) << QString::fromLatin1(op) << false;
            QTest::addRow("%s through a link", op) << QString::fromLatin1(op) << true;
        }
    }
    void filesKeepTheirOwnersProtection()
    {
        QFETCH(QString, op);
        QFETCH(bool, link);
        addPeopleWithFreePages(*f, 30, 300);
        QVERIFY(QFile::copy(db(), bak()));
        // Earlier versions wrote backups anybody could read.
        QVERIFY(::chmod(QFile::encodeName(bak()).constData(), 0644) == 0);
        // Changed after the backup, so each operation has something to change.
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = NickName || '・今'"));
        const QStringList rowsBefore = dump(db());
        const QStringList backupRows = dump(bak());
        // The file the database path resolves to; with a link it lives in the "data" folder.
        QString real = db();
        // The database moves into a subfolder and a link takes its name, pointing at it.
        if (link) {
            QVERIFY(QDir(dir()).mkdir(QStringLiteral("data")));
            real = dir() + QStringLiteral("/data/Memora.mdb");
            QVERIFY(QFile::rename(db(), real));
            QVERIFY(QFile::link(real, db()));
        }
        // Only the owner may read or write the real file.
        QVERIFY(::chmod(QFile::encodeName(real).constData(), 0600) == 0);
        const qint64 sizeBefore = QFileInfo(real).size();
        Frm_Main* w = f->start();
        QVERIFY(w);

        const auto dWindow = w->makeMaintenanceWindow();

        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        QPushButton* button = op == u"compact"  ? d.Cmb_Compact
                              : op == u"backup" ? d.Cmd_BackUp
                                                : d.Cmd_Repair;
        QTest::mouseClick(button, Qt::LeftButton);

        QCOMPARE(f->dialogs.boxes.size(), 2);
        QCOMPARE(f->dialogs.boxes[1].text, op == u"compact"  ? CompactDone
                                           : op == u"backup" ? backupDone(dir())
                                                             : RestoreDone);
        // The database's name is still a link exactly when it was one; it was not replaced by a
        // plain file.
        QCOMPARE(QFileInfo(db()).isSymLink(), link);
        // modeOf follows the link, so this checks the real file's bits.
        QCOMPARE(modeOf(real), 0600);
        if (op == u"compact") {
            QCOMPARE(dump(real), rowsBefore);
            QVERIFY(QFileInfo(real).size() < sizeBefore);
        } else if (op == u"backup") {
            // The backup, readable by all before, now has the database's bits.
            QCOMPARE(modeOf(bak()), 0600);
            QCOMPARE(readBytes(bak()), readBytes(real));
        } else {
            QCOMPARE(dump(real), backupRows);
        }
        QVERIFY(f->state.ContactDb->isOpen());
        QVERIFY2(strayFiles(dir()).isEmpty(), qPrintable(strayFiles(dir()).join(u' ')));
    }

    // A write that fails at any byte of the backup's copy, the restore's copy or the export
    // (as a full disk fails it), or a sync that fails, leaves every file as it was: the user is
    // told why, and no temporary file stays.
    void writeFailsAtAnyByte_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("where"); // first, second, half, last byte; or the sync
        // Five kinds of failure for each of the three writing operations.
        for (const char* op : {"backup", "restore", "export"}) {
            for (const char* where : {"first byte", "second byte", "half", "last byte", "sync"})
                QTest::addRow("%s: %s", op, where)
                    << QString::fromLatin1(op) << QString::fromLatin1(where);
        }
    }
    void writeFailsAtAnyByte()
    {
        QFETCH(QString, op);
        QFETCH(QString, where);
        addPeopleWithFreePages(*f, 30, 300);
        QVERIFY(QFile::copy(db(), bak()));
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = NickName || '・今'"));
        writeBytes(csv(), "old\r\n");
        const QStringList rowsBefore = dump(db());
        const QByteArray bakBefore = readBytes(bak());
        qint64 size = 0;
        QString target;
        // The size of what the operation writes, and the file its message will name.
        if (op == u"backup") {
            size = QFileInfo(db()).size();
            target = bak();
        } else if (op == u"restore") {
            size = QFileInfo(bak()).size();
            target = db() + QStringLiteral(".restoring");
        } else {
            // The export's size is read from building the same export through a connection of the
            // test's own.
            ContactDb probe;
            QCOMPARE(probe.open(db()), ContactDb::OpenStatus::Ok);
            size = CsvExport::build(probe).bytes.size();
            target = csv();
        }
        // Bytes allowed before the "disk" fills, e.g. for a 61440-byte copy: 0, 1, 30720, 61439; a
        // sync row's budget is unused.
        const qint64 budget = where == u"first byte"    ? 0
                              : where == u"second byte" ? 1
                              : where == u"half"        ? size / 2
                                                        : size - 1;
        Frm_Main* w = f->start();
        QVERIFY(w);
        // Installed after start, so only the operation's writes count against the budget.
        auto files = std::make_unique<FullDiskAt>(budget, where == u"sync");
        FullDiskAt* disk = files.get();
        FileOps::use(std::move(files));

        const auto dWindow = w->makeMaintenanceWindow();

        Frm_Disk& d = *dWindow;
        QPushButton* button = op == u"backup"    ? d.Cmd_BackUp
                              : op == u"restore" ? d.Cmd_Repair
                                                 : d.Cmd_CSV;
        // The export asks no question; only backup and restore need Yes first.
        if (op != u"export")
            f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        QTest::mouseClick(button, Qt::LeftButton);

        // The failure was actually injected.
        QVERIFY(disk->hit);
        // Disk full gives ENOSPC, a failed sync EIO.
        const QString cause =
            systemError(QStringLiteral("書き込めません"), target, where == u"sync" ? EIO : ENOSPC);
        const QString expected = op == u"backup"    ? BackupFailed + cause
                                 : op == u"restore" ? RestoreFailed + cause
                                                    : exportFailed(dir(), cause);
        QVERIFY(!f->dialogs.boxes.isEmpty());
        verifyBox(f->dialogs.boxes.last(), expected, QMessageBox::Warning);
        QCOMPARE(dump(db()), rowsBefore);
        QCOMPARE(readBytes(bak()), bakBefore);
        // The old export, written before, survives every failure.
        QCOMPARE(readBytes(csv()), QByteArray("old\r\n"));
        QVERIFY(f->state.ContactDb->isOpen());
        QVERIFY2(strayFiles(dir()).isEmpty(), qPrintable(strayFiles(dir()).join(u' ')));
    }

    // Every file written is synced before it takes its place, and its folder after: what is
    // announced as done is on the disk.
    void everyWriteIsSynced_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("events");
        // Compaction: the copy synced, then the folder, then the rename onto the database, then
        // the folder again.
        QTest::newRow("compact") << "compact"
                                 << QStringList{QStringLiteral("file Memora_.mdb"),
                                                QStringLiteral("folder"),
                                                QStringLiteral("rename Memora_.mdb → Memora.mdb"),
                                                QStringLiteral("folder")};
        // Backup and export log no rename line, so the check also fails if they begin calling
        // rename.
        QTest::newRow("backup") << "backup"
                                << QStringList{QStringLiteral("file Memora.bak.tmp-*"),
                                               QStringLiteral("folder")};
        QTest::newRow("restore") << "restore"
                                 << QStringList{
                                        QStringLiteral("file Memora.mdb.restoring"),
                                        QStringLiteral("folder"),
                                        QStringLiteral("rename Memora.mdb.restoring → Memora.mdb"),
                                        QStringLiteral("folder")};
        QTest::newRow("export") << "export"
                                << QStringList{QStringLiteral("file Memora.csv.tmp-*"),
                                               QStringLiteral("folder")};
    }
    void everyWriteIsSynced()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, events);
        addPeopleWithFreePages(*f, 30, 300);
        QVERIFY(QFile::copy(db(), bak()));
        Frm_Main* w = f->start();
        QVERIFY(w);
        auto files = std::make_unique<SyncLog>();
        SyncLog* log = files.get();
        FileOps::use(std::move(files));

        const auto dWindow = w->makeMaintenanceWindow();

        Frm_Disk& d = *dWindow;
        QPushButton* button = op == u"compact"   ? d.Cmb_Compact
                              : op == u"backup"  ? d.Cmd_BackUp
                              : op == u"restore" ? d.Cmd_Repair
                                                 : d.Cmd_CSV;
        // The export's only box is the open question, answered No; the others get Yes then Ok.
        f->dialogs.answer(op == u"export" ? QMessageBox::No : QMessageBox::Yes);
        if (op != u"export")
            f->dialogs.answer(QMessageBox::Ok);
        QTest::mouseClick(button, Qt::LeftButton);

        QCOMPARE(f->dialogs.boxes.size(), op == u"export" ? 1 : 2);
        // No box may carry the phrase that every failure text contains.
        QVERIFY2(!f->dialogs.boxes.last().text.contains(QStringLiteral("できませんでした")),
                 qPrintable(f->dialogs.boxes.last().text));
        // The whole sequence, in order.
        QCOMPARE(log->events, events);
    }

    // A real full disk: a small tmpfs holds the program folder. Needs the right to mount.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("compact") << "compact";
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
        QTest::newRow("export") << "export";
    }
    void fullDisk()
    {
        QFETCH(QString, op);
        // The mount point is a temporary folder, removed after the unmount.
        QTemporaryDir mountPoint;
        const QString mnt = mountPoint.path();
        QProcess mount;
        // A 4 MiB tmpfs; mounting needs the right to mount, otherwise the row is skipped.
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=4m"), QStringLiteral("tmpfs"), mnt});
        // Any failure to mount, whether start, crash or non-zero exit, skips instead of failing.
        if (!mount.waitForFinished(-1) || mount.exitStatus() != QProcess::NormalExit ||
            mount.exitCode() != 0)
            QSKIP("mounting a tmpfs is not permitted here");
        // Unmounts on every way out of the function; a lazy unmount is the fallback when the mount
        // is still busy.
        auto unmount = qScopeGuard([&] {
            if (QProcess::execute(QStringLiteral("umount"), {mnt}) != 0)
                QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mnt});
        });
        const QString mdb = mnt + QStringLiteral("/Memora.mdb");
        const QString mbak = mnt + QStringLiteral("/Memora.bak");
        const QString mcsv = mnt + QStringLiteral("/Memora.csv");

        // An old backup and an old export that must survive; a database of about 400 KB.
        QVERIFY(QFile::copy(db(), mbak));
        // 900 people leave 300 of 400 characters each; this larger database is copied to the
        // tmpfs, while the old backup holds the small one.
        addPeopleWithFreePages(*f, 900, 400);
        QVERIFY(QFile::copy(db(), mdb));
        // For a restore the backup is the large database and the current file changed, so a
        // restore would have work to do.
        if (op == u"restore") {
            QVERIFY(QFile::remove(mbak));
            QVERIFY(QFile::copy(mdb, mbak));
            runSql(mdb, "UPDATE TB_MstData SET NickName = 'いまの人'");
        }
        writeBytes(mcsv, "old\r\n");
        const QStringList rowsBefore = dump(mdb);
        const QByteArray bakBefore = readBytes(mbak);

        // A state of its own, opening the database on the tmpfs.
        AppState state;
        state.ProgramDir = mnt;
        QCOMPARE(DatabaseSession::OpenContactDb(state, nullptr),
                 DatabaseSession::OpenOutcome::Opened);
        // What the engine says when it runs out of room, in its own words.
        QString engineFull;
        {
            struct statvfs fs {
            };
            QCOMPARE(::statvfs(QFile::encodeName(mnt).constData(), &fs), 0);
            // The free room in bytes; more than 1 MiB must be there before filling.
            const qint64 room = qint64(fs.f_bavail) * qint64(fs.f_frsize);
            QVERIFY(room > (1 << 20));
            // Fills the disk to 128 KiB of room, less than the database, so no copy of it fits.
            writeBytes(mnt + QStringLiteral("/filler"), QByteArray(room - 128 * 1024, 'x'));
            ContactDb probe;
            QCOMPARE(probe.open(mdb), ContactDb::OpenStatus::Ok);
            // The probe's compaction fails for lack of room, giving the engine's words for it.
            QVERIFY(!probe.compactInto(mnt + QStringLiteral("/probe.mdb")));
            engineFull = probe.lastError();
            probe.close();
            // The probe's leftovers are removed, so strayFiles sees only the operation's.
            QFile::remove(mnt + QStringLiteral("/probe.mdb"));
            QFile::remove(mnt + QStringLiteral("/probe.mdb-journal"));
        }

        // One Ok for the result box: the Maintenance functions are called directly and ask no
        // question.
        f->dialogs.answer(QMessageBox::Ok);
        QString expected;
        // Compaction reports the engine's words; the others report the system's error on the file
        // they write.
        if (op == u"compact") {
            Maintenance::CompactDb(state, nullptr);
            expected = CompactFailed + engineFull;
        } else if (op == u"backup") {
            Maintenance::BackUpDb(state, nullptr);
            expected = BackupFailed + systemError(QStringLiteral("書き込めません"), mbak, ENOSPC);
        } else if (op == u"restore") {
            QCOMPARE(Maintenance::RestoreFromBackup(state, nullptr),
                     DatabaseSession::RestoreFailed);
            expected = RestoreFailed + systemError(QStringLiteral("書き込めません"),
                                                   mdb + QStringLiteral(".restoring"), ENOSPC);
        } else {
            Maintenance::ExportCsv(state, nullptr);
            expected =
                exportFailed(mnt, systemError(QStringLiteral("書き込めません"), mcsv, ENOSPC));
        }
        // Only the result box.
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], expected, QMessageBox::Warning);
        QVERIFY(state.ContactDb->isOpen());
        QCOMPARE(ContactDb::check(mdb), ContactDb::OpenStatus::Ok);
        QCOMPARE(dump(mdb), rowsBefore);
        QCOMPARE(readBytes(mbak), bakBefore);
        QCOMPARE(readBytes(mcsv), QByteArray("old\r\n"));
        QVERIFY2(strayFiles(mnt).isEmpty(), qPrintable(strayFiles(mnt).join(u' ')));
        // Closed before the scope guard unmounts at return, since an open file would keep the
        // mount busy.
        state.ContactDb->close();
    }

    // The process dies at a chosen step; afterwards the database passes its check and holds
    // either the old or the new data, and the next run of the same operation cleans up.
    void killed_data()
    {
        // `at` counts the calls KillingFiles::reach sees, from 0, file steps and message boxes
        // alike; a row whose `at` is past the last step runs to the end, as `dies` false says.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("dies");
        QTest::newRow("compact: before clearing a stale copy") << "compact"
                                                               << "before" << 0 << true;
        QTest::newRow("compact: before clearing its journal") << "compact"
                                                              << "before" << 1 << true;
        QTest::newRow("compact: copy written, not synced") << "compact"
                                                           << "before" << 2 << true;
        QTest::newRow("compact: copy checked, before the rename") << "compact"
                                                                  << "before" << 3 << true;
        QTest::newRow("compact: after the rename") << "compact"
                                                   << "before" << 4 << true;
        // Five steps reached, none at 5: the compaction runs to its end.
        QTest::newRow("compact: to the end") << "compact"
                                             << "before" << 5 << false;
        QTest::newRow("backup: before the copy") << "backup"
                                                 << "before" << 0 << true;
        // During the replace, the process dies with half the copy written.
        QTest::newRow("backup: half-way through the copy") << "backup"
                                                           << "during" << 0 << true;
        QTest::newRow("backup: after the copy") << "backup"
                                                << "before" << 1 << true;
        QTest::newRow("backup: to the end") << "backup"
                                            << "before" << 2 << false;
        QTest::newRow("restore: before clearing a stale copy") << "restore"
                                                               << "before" << 0 << true;
        QTest::newRow("restore: before the copy") << "restore"
                                                  << "before" << 1 << true;
        QTest::newRow("restore: half-way through the copy") << "restore"
                                                            << "during" << 1 << true;
        QTest::newRow("restore: before the rename") << "restore"
                                                    << "before" << 2 << true;
        QTest::newRow("restore: after the rename") << "restore"
                                                   << "before" << 3 << true;
        QTest::newRow("restore: to the end") << "restore"
                                             << "before" << 4 << false;
        QTest::newRow("export: before the writing") << "export"
                                                    << "before" << 0 << true;
        QTest::newRow("export: half-way through the writing") << "export"
                                                              << "during" << 0 << true;
        QTest::newRow("export: before its message") << "export"
                                                    << "before" << 1 << true;
        QTest::newRow("export: to the end") << "export"
                                            << "before" << 2 << false;
    }
    void killed()
    {
        QFETCH(QString, op);
        QFETCH(QString, mode);
        QFETCH(int, at);
        QFETCH(bool, dies);
        // 90 people leave 30; database and backup differ in every nickname.
        addPeopleWithFreePages(*f, 90, 300);
        QVERIFY(QFile::copy(db(), bak()));
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = NickName || '・今'"));
        const QStringList oldRows = dump(db());
        const QStringList backupRows = dump(bak());
        const QByteArray dbBefore = readBytes(db());
        const QByteArray bakBefore = readBytes(bak());
        writeBytes(csv(), "old\r\n");
        // What a finished export of the current data writes, built through a connection of the
        // test's own.
        const QByteArray csvAfter = [&] {
            ContactDb probe;
            probe.open(db());
            return CsvExport::build(probe).bytes;
        }();
        // An empty export would make "old or new" trivially true.
        QVERIFY(!csvAfter.isEmpty());

        // The child is this same executable; the environment makes its constructor run runChild
        // instead of the tests.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The whole environment is kept and the four variables added.
        env.insert(QString::fromLatin1(ChildOp), op);
        env.insert(QStringLiteral("PIPORA_TST_MAINTENANCE_MODE"), mode);
        env.insert(QStringLiteral("PIPORA_TST_MAINTENANCE_AT"), QString::number(at));
        env.insert(QStringLiteral("PIPORA_TST_MAINTENANCE_DIR"), dir());
        child.setProcessEnvironment(env);
        // No arguments: the child never reaches the test runner.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(-1));
        const QString said = childText(child);
        // SIGKILL gives a crash exit; a run to the end must exit with 0.
        if (dies) {
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        } else {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }
        // The child showed no failure text before it died.
        QVERIFY2(!said.contains(QStringLiteral("できませんでした")), qPrintable(said));

        // What the next start finds.
        QCOMPARE(ContactDb::check(db()), ContactDb::OpenStatus::Ok);
        // No journal left for the next start to find.
        QVERIFY(!QFile::exists(db() + QStringLiteral("-journal")));
        // Compaction never changes the rows, killed or not; the file is smaller only if the run
        // finished.
        if (op == u"compact") {
            QCOMPARE(dump(db()), oldRows);
            QCOMPARE(readBytes(bak()), bakBefore);
            if (!dies)
                QVERIFY(readBytes(db()).size() < dbBefore.size());
        } else if (op == u"backup") {
            QCOMPARE(readBytes(db()), dbBefore);
            const QByteArray backup = readBytes(bak());
            // The backup is either the old one whole or the new one whole, never a mix.
            QVERIFY(backup == bakBefore || backup == dbBefore);
            // From step 1, after the copy took its place, only the new backup may be there.
            if (!dies || at >= 1)
                QCOMPARE(backup, dbBefore);
        } else if (op == u"restore") {
            const QStringList now = dump(db());
            QVERIFY(now == oldRows || now == backupRows);
            // From step 3, after the rename, the backup's rows must be in place.
            if (!dies || at >= 3)
                QCOMPARE(now, backupRows);
            QCOMPARE(readBytes(bak()), bakBefore);
        } else {
            QCOMPARE(readBytes(db()), dbBefore);
            const QByteArray exported = readBytes(csv());
            // The old export whole or the new one whole; from step 1, the message, only the new
            // one.
            QVERIFY(exported == "old\r\n" || exported == csvAfter);
            if (!dies || at >= 1)
                QCOMPARE(exported, csvAfter);
        }

        // The next start clears what the killed run left, and the same operation run again
        // finishes and leaves nothing behind.
        QVERIFY(DatabaseSession::ClaimDatabase(f->state, nullptr));
        // ClaimDatabase as the next start does it, which must clear every leftover of the killed
        // run.
        QVERIFY2(strayFiles(dir()).isEmpty(), qPrintable(strayFiles(dir()).join(u' ')));
        // Opened again on the files the child left.
        QCOMPARE(DatabaseSession::OpenContactDb(f->state, nullptr),
                 DatabaseSession::OpenOutcome::Opened);
        // The child's boxes went to its own hook, so f->dialogs holds only what the rerun shows:
        // No to the export's question, Ok to the others' done box.
        f->dialogs.answer(op == u"export" ? QMessageBox::No : QMessageBox::Ok);
        if (op == u"compact") {
            Maintenance::CompactDb(f->state, nullptr);
            // The rerun finishes with only its done text.
            QCOMPARE(f->dialogs.texts(), QStringList{CompactDone});
            QCOMPARE(dump(db()), oldRows);
        } else if (op == u"backup") {
            Maintenance::BackUpDb(f->state, nullptr);
            QCOMPARE(f->dialogs.texts(), QStringList{backupDone(dir())});
            QCOMPARE(readBytes(bak()), readBytes(db()));
        } else if (op == u"restore") {
            QCOMPARE(Maintenance::RestoreFromBackup(f->state, nullptr),
                     DatabaseSession::RestoreDone);
            QCOMPARE(f->dialogs.texts(), QStringList{RestoreDone});
            QCOMPARE(dump(db()), backupRows);
        } else {
            Maintenance::ExportCsv(f->state, nullptr);
            QCOMPARE(f->dialogs.texts(), QStringList{exportDone(dir(), 0)});
            QCOMPARE(readBytes(csv()), csvAfter);
        }
        QVERIFY(f->state.ContactDb->isOpen());
        QVERIFY2(strayFiles(dir()).isEmpty(), qPrintable(strayFiles(dir()).join(u' ')));
    }

    void exportWritesEverybody()
    {
        // Five people covering quoting, NULLs, kana, an emoji and a missing place.
        addExportPeople();
        Frm_Main* w = f->start();
        QVERIFY(w);
        const auto dWindow = w->makeMaintenanceWindow();
        Frm_Disk& d = *dWindow;
        // Yes to opening the written file.
        f->dialogs.answer(QMessageBox::Yes);
        d.Cmd_CSV->click();

        // The expected bytes of the fixture's four people come from a file beside the tests.
        const QString expectedFile = QFINDTESTDATA("fixtures/maintenance/export.csv");
        QVERIFY(!expectedFile.isEmpty());
        // The fixture's people, then the one whose meeting place is gone, with an empty place.
        QCOMPARE(readBytes(csv()),
                 readBytes(expectedFile) + placelessLine(QStringLiteral("どこかの人")));
        QCOMPARE(f->dialogs.boxes.size(), 1);
        // The emoji has no Shift_JIS code; the wave dash is written as Windows writes it.
        verifyBox(f->dialogs.boxes[0], exportDone(dir(), 1), QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Yes opened the written file once, as a document, by its path.
        QCOMPARE(launched.size(), 1);
        QCOMPARE(launched[0].kind, Launcher::Call::Kind::OpenDocument);
        QCOMPARE(launched[0].program, csv());
        QVERIFY(strayFiles(dir()).isEmpty());
    }

    // Nobody to write: the header alone, replacing a longer file; No opens nothing. A person
    // whose meeting place is gone is written all the same, with an empty place.
    void exportOfNobody_data()
    {
        QTest::addColumn<bool>("placeOnly");
        QTest::newRow("empty database") << false;
        QTest::newRow("somebody whose place is gone") << true;
    }
    void exportOfNobody()
    {
        QFETCH(bool, placeOnly);
        // Place 7 exists nowhere, and no place was added: the place table stays empty.
        if (placeOnly)
            f->addContact({.id = 1, .nickName = QStringLiteral("場所なし"), .place = 7});
        // An older export far longer than the header, so a file that is not truncated would show
        // its tail.
        writeBytes(csv(), QByteArray("an older, longer export\r\n").repeated(50));
        Frm_Main* w = f->start();
        QVERIFY(w);
        const auto dWindow = w->makeMaintenanceWindow();
        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::No);
        d.Cmd_CSV->click();

        const QString header = QFINDTESTDATA("fixtures/maintenance/header.csv");
        QVERIFY(!header.isEmpty());
        // The header alone, or the header and the placeless person's line.
        QCOMPARE(readBytes(csv()),
                 readBytes(header) +
                     (placeOnly ? placelessLine(QStringLiteral("場所なし")) : QByteArray()));
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], exportDone(dir(), 0), QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // No opened nothing.
        QVERIFY(launched.isEmpty());
    }

    // A failed export says why and leaves the previous file as it was.
    void exportFails_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("the file's name is a folder") << "folder";
        QTest::newRow("the query fails") << "query";
    }
    void exportFails()
    {
        QFETCH(QString, cause);
        addExportPeople();
        Frm_Main* w = f->start();
        QVERIFY(w);
        QString detail;
        // The export cannot take its name, and the message carries the system's EISDIR text for
        // the csv path.
        if (cause == u"folder") {
            // A folder named Memora.csv stands where the file goes.
            QVERIFY(QDir(dir()).mkdir(QStringLiteral("Memora.csv")));
            detail = systemError(QStringLiteral("名前を変更できません"), csv(), EISDIR);
        } else {
            writeBytes(csv(), "old\r\n");
            // Dropping the place table makes the export's query fail, with the engine's text as
            // the detail.
            f->exec(QStringLiteral("DROP TABLE TB_ContactPosition"));
            detail = QStringLiteral("no such table: TB_ContactPosition");
        }
        const auto dWindow = w->makeMaintenanceWindow();
        Frm_Disk& d = *dWindow;
        f->dialogs.answer(QMessageBox::Ok);
        d.Cmd_CSV->click();

        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], exportFailed(dir(), detail), QMessageBox::Warning);
        // For the failed query the old file stays; in the folder case Memora.csv is a folder and
        // is not read.
        if (cause == u"query")
            QCOMPARE(readBytes(csv()), QByteArray("old\r\n"));
        QVERIFY(launched.isEmpty());
        // strayFiles lists files only, so the Memora.csv folder does not count.
        QVERIFY(strayFiles(dir()).isEmpty());
    }
};

// Creates the application and runs every slot; in a child process the constructor has already
// exited.
QTEST_MAIN(TstMaintenance)
#include "tst_maintenance.moc"
