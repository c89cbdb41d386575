#include "ui/maintenance/Maintenance.h"

#include "core/FileOps.h"
#include "db/ContactDb.h"
#include "db/CsvExport.h"
#include "db/DatabaseFiles.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "ui/AppState.h"
#include "ui/main/DatabaseSession.h"

#include <QDir>
#include <QFileInfo>

namespace Maintenance
{

namespace
{

using DatabaseFiles::journalOf;

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A journal beside a database that we have just closed cleanly belongs to somebody else's
// unfinished change: the file is not whole without it, so it is neither copied nor replaced.
QString journalLeftText(const AppState& state)
{
    return QStringLiteral("「") + nativePath(journalOf(state.databasePath())) +
           QStringLiteral("」が残っています。ほかのプログラムがデータベースを使用していないか"
                          "確かめてください。");
}

bool journalBeside(AppState& state)
{
    return FileOps::current().exists(journalOf(state.databasePath()));
}

bool ensureOpen(AppState& state, QWidget* parent)
{
    if (state.ContactDb && state.ContactDb->isOpen())
        return true;
    DatabaseSession::OpenContactDb(state, parent);
    return state.ContactDb && state.ContactDb->isOpen();
}

// What a copy of the database is checked for: that it opens as a usable database (its
// integrity check included) and holds as many rows in every table as the database itself.
struct CopyTexts {
    QString damaged; // followed by the engine's words
    QString rowsDiffer;
};

bool copyIsWhole(ContactDb& db, const QString& copyPath, const CopyTexts& texts, QString* error)
{
    ContactDb copy;
    if (copy.open(copyPath) != ContactDb::OpenStatus::Ok) {
        *error = texts.damaged + copy.lastError();
        return false;
    }
    const auto before = db.tableRows();
    const auto after = copy.tableRows();
    copy.close();
    if (!before || !after || *before != *after) {
        *error = texts.rowsDiffer;
        return false;
    }
    return true;
}

const CopyTexts CompactedCopy{
    QStringLiteral("最適化したファイルが壊れています。\n"),
    QStringLiteral("最適化したファイルの件数が元のデータベースと合いません。")};
const CopyTexts BackupCopy{
    QStringLiteral("コピーしたファイルを検査したところ、異常が見つかりました。\n"),
    QStringLiteral("コピーしたファイルの件数がデータベースと合いません。")};

// Takes the open database for this program alone, from the copy to the rename: a change
// committed in between by any other connection would be lost with the old file. False, with
// the reason, when someone else is using the file or a journal of an unfinished change lies
// beside it.
bool holdDatabase(AppState& state, QString* error)
{
    ContactDb& db = *state.ContactDb;
    if (!db.holdExclusively()) {
        *error = journalBeside(state) ? journalLeftText(state) : db.lastError();
        return false;
    }
    if (journalBeside(state)) {
        db.releaseHold();
        *error = journalLeftText(state);
        return false;
    }
    return true;
}

const QString CompactFailed =
    QStringLiteral("データベースの最適化ができませんでした。データベースは元のままです。\n");
const QString BackupFailed = QStringLiteral(
    "データベースのバックアップができませんでした。バックアップファイルは以前のままです。\n");
const QString RestoreFailed =
    QStringLiteral("データベースを復元できませんでした。データベースファイルは元のままです。\n");

} // namespace

void CompactDb(AppState& state, QWidget* parent)
{
    BusyCursor::on();
    FileOps& files = FileOps::current();
    const QString dbPath = state.databasePath();
    const QString copyPath = state.compactPath();
    auto fail = [&](const QString& detail) {
        Dialogs::notice(parent, CompactFailed + detail);
        BusyCursor::off();
    };

    if (!ensureOpen(state, parent)) {
        BusyCursor::off();
        return;
    }
    ContactDb& db = *state.ContactDb;

    // A copy left by an interrupted compaction is of no use: the database was never touched.
    if (!files.remove(copyPath) || !files.remove(journalOf(copyPath)))
        return fail(files.errorString());

    QString error;
    if (!holdDatabase(state, &error))
        return fail(error);
    auto failHeld = [&](const QString& detail) {
        files.remove(copyPath);
        files.remove(journalOf(copyPath));
        db.releaseHold();
        fail(detail);
    };

    // The copy is written while the database stays open and unchanged; only the last step,
    // one rename, touches the database file.
    if (!db.compactInto(copyPath))
        return failHeld(db.lastError());
    if (!files.sync(copyPath))
        return failHeld(files.errorString());
    if (!copyIsWhole(db, copyPath, CompactedCopy, &error))
        return failHeld(error);
    if (!files.rename(copyPath, dbPath))
        return failHeld(files.errorString());
    // The connection still holds the old file, which the rename has let go of.
    DatabaseSession::CloseContactDb(state);

    Dialogs::notice(parent, QStringLiteral("データベースの最適化が終了しました。"));
    // The file in place is the copy checked above.
    DatabaseSession::OpenContactDb(state, parent, true, true);
    BusyCursor::off();
}

void BackUpDb(AppState& state, QWidget* parent)
{
    BusyCursor::on();
    FileOps& files = FileOps::current();
    const QString dbPath = state.databasePath();
    const QString backupPath = state.backupPath();
    auto fail = [&](const QString& detail) {
        Dialogs::notice(parent, BackupFailed + detail);
        BusyCursor::off();
    };

    if (!ensureOpen(state, parent)) {
        BusyCursor::off();
        return;
    }
    ContactDb& db = *state.ContactDb;

    // The copy is written to "Memora.bak.tmp-XXXXXX" and renamed over the backup; one that an
    // interrupted backup left behind is only in the way.
    const QFileInfo backup(backupPath);
    for (const QString& name : backup.dir().entryList(
             {backup.fileName() + QStringLiteral(".tmp-*")}, QDir::Files | QDir::Hidden))
        files.remove(backup.dir().filePath(name));

    QString error;
    if (!holdDatabase(state, &error))
        return fail(error);
    // A copy that fails the check never takes the place of the backup: a damaged database
    // must not cost the user the good backup they still have.
    const bool copied = files.replace(dbPath, backupPath, [&](const QString& copy, QString* why) {
        return copyIsWhole(db, copy, BackupCopy, why);
    });
    db.releaseHold();
    if (!copied)
        return fail(files.errorString());

    Dialogs::notice(parent, QStringLiteral("データベースのバックアップが終了しました。"
                                           "バックアップファイルは「 ") +
                                nativePath(backupPath) +
                                QStringLiteral(" 」になります。"
                                               "フロッピーディスクなどに各自保管して下さい。"));
    BusyCursor::off();
}

DatabaseSession::RestoreOutcome RestoreFromBackup(AppState& state, QWidget* parent)
{
    // An open database is held from the copy of the backup to the rename over it; one that
    // could not be opened has nobody else's changes to lose.
    const bool open = state.ContactDb && state.ContactDb->isOpen();
    QString error;
    if (open && !holdDatabase(state, &error)) {
        Dialogs::notice(parent, RestoreFailed + error);
        return DatabaseSession::RestoreFailed;
    }
    if (!open && journalBeside(state)) {
        DatabaseSession::OpenContactDb(state, parent);
        Dialogs::notice(parent, RestoreFailed + journalLeftText(state));
        return DatabaseSession::RestoreFailed;
    }
    const DatabaseSession::RestoreOutcome result = DatabaseSession::RestoreDb(
        state, parent,
        open ? DatabaseSession::Current::HeldOpen : DatabaseSession::Current::Closed);
    // Without a backup, or when it could not be put in place, the database file is as it was
    // and is opened again.
    if (result != DatabaseSession::RestoreDone)
        DatabaseSession::OpenContactDb(state, parent);
    return result;
}

void ExportCsv(AppState& state, QWidget* parent)
{
    BusyCursor::on();
    const QString path = state.csvPath();
    CsvExport::Result result =
        state.ContactDb ? CsvExport::build(*state.ContactDb) : CsvExport::Result{};
    // The new file takes the place of the old one only when complete.
    if (result.ok && !FileOps::current().writeFile(path, result.bytes)) {
        result.ok = false;
        result.error = FileOps::current().errorString();
    }
    BusyCursor::off();
    if (!result.ok) {
        Dialogs::notice(parent, QStringLiteral("CSVファイル「") + nativePath(path) +
                                    QStringLiteral("」を書き込めませんでした。\n") + result.error);
        return;
    }

    QString text = QStringLiteral("ファイルの書き込みが完了しました\n書き込み先のファイル名は［ ") +
                   nativePath(path) + QStringLiteral(" ]になります\n");
    if (result.unmappable > 0) {
        text += QStringLiteral("Shift_JISで表せない%1文字は「?」として書き出しました\n")
                    .arg(result.unmappable);
    }
    text += QStringLiteral("作成したファイルを参照しますか？");
    if (Dialogs::askYesNo(parent, text, Dialogs::Icon::Warning, Dialogs::Answer::Yes))
        ShellOpenDocument(path);
}

void ShellOpenDocument(const QString& path)
{
    Launcher::openDocument(path);
}

} // namespace Maintenance
