#include "ui/main/DatabaseSession.h"

#include "core/FileOps.h"
#include "db/ContactDb.h"
#include "db/DatabaseFiles.h"
#include "db/Schema.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "ui/AppState.h"

#include <QDir>
#include <QLockFile>

namespace DatabaseSession
{

namespace
{

QString directoryText(const AppState& state)
{
    return QDir::toNativeSeparators(state.dataDir());
}

void showOpenWarning(const AppState& state, QWidget* parent)
{
    const QString dir = directoryText(state);
    Dialogs::notice(parent, QStringLiteral("データベースファイル「Memora.mdb」が「") + dir +
                                QStringLiteral("」にありません\n「") + dir +
                                QStringLiteral("」に「Memora.mdb」をおいてください。"
                                               "バックアップファイルがある場合は復元を試みます。"));
}

// Held from the claim to the release: one program at a time works on a database.
std::unique_ptr<QLockFile>& heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

} // namespace

void ReleaseDatabase()
{
    heldLock().reset();
}

bool ClaimDatabase(AppState& state, QWidget* parent)
{
    auto lock = std::make_unique<QLockFile>(state.databasePath() + QStringLiteral(".lock"));
    // A lock left by a program that died is taken over (the lock file names its process).
    if (!lock->tryLock(0) && lock->error() == QLockFile::LockFailedError) {
        Dialogs::notice(parent, QStringLiteral("データベースファイル「Memora.mdb」は、すでに起動"
                                               "しているプログラムが開いています。\n同じデータ"
                                               "ベースを二つのプログラムで同時に使うことはできま"
                                               "せん。"));
        return false;
    }
    // A folder where no lock file can be made cannot take any change either: the database
    // opens as usual and its writes report what is wrong.
    if (lock->isLocked())
        heldLock() = std::move(lock);
    DatabaseFiles::removeLeftovers(FileOps::current(), state.databasePath(), state.backupPath(),
                                   state.compactPath(), state.csvPath());
    return true;
}

OpenOutcome OpenContactDb(AppState& state, QWidget* parent, bool allowRecovery, bool justChecked)
{
    if (!state.ContactDb)
        state.ContactDb = std::make_unique<ContactDbConnection>();
    const ContactDb::OpenStatus status = state.ContactDb->open(
        state.databasePath(), justChecked ? ContactDb::Check::TablesOnly : ContactDb::Check::Full);
    if (status == ContactDb::OpenStatus::Ok)
        return OpenOutcome::Opened;

    showOpenWarning(state, parent);
    // A file that is there but locked or unreadable may hold newer data than the backup:
    // it is left exactly as it is.
    if (status == ContactDb::OpenStatus::Inaccessible || !allowRecovery)
        return OpenOutcome::EndProgram;
    if (!FileOps::current().exists(state.backupPath()))
        return OpenOutcome::EndProgram;

    RestoreDb(state, parent, Current::AtStartUp);
    return state.ContactDb->isOpen() ? OpenOutcome::Recovered : OpenOutcome::EndProgram;
}

void CloseContactDb(AppState& state)
{
    if (state.ContactDb)
        state.ContactDb->close();
}

RestoreOutcome RestoreDb(AppState& state, QWidget* parent, Current current)
{
    BusyCursor::on();
    QString error;
    QString setAside;
    // A file held open passed its check when it was opened: it is not looked at for damage
    // (which it could not be while held).
    const auto result = DatabaseFiles::restoreFromBackup(
        FileOps::current(), state.databasePath(), state.backupPath(), &error, &setAside,
        current == Current::HeldOpen ? DatabaseFiles::CurrentFile::Whole
                                     : DatabaseFiles::CurrentFile::MaybeDamaged);
    // The connection to a held file goes: it holds the old file, replaced or not.
    CloseContactDb(state);
    switch (result) {
    case DatabaseFiles::RestoreResult::NoBackup:
        Dialogs::notice(parent,
                        QStringLiteral("「Memora.bak」ファイルが「") + directoryText(state) +
                            QStringLiteral("」にありません！データベースの復元に失敗しました。"));
        BusyCursor::off();
        return RestoreNoBackup;
    case DatabaseFiles::RestoreResult::BadBackup:
        Dialogs::notice(parent, QStringLiteral("「Memora.bak」はデータベースとして読み込めません。"
                                               "データベースは復元されませんでした。"));
        BusyCursor::off();
        return RestoreFailed;
    case DatabaseFiles::RestoreResult::Failed:
        // Once the damaged file has been moved aside it is not "as it was": say where it is.
        if (setAside.isEmpty())
            Dialogs::notice(parent, QStringLiteral("データベースを復元できませんでした。"
                                                   "データベースファイルは元のままです。\n") +
                                        error);
        else
            Dialogs::notice(parent, QStringLiteral("データベースを復元できませんでした。"
                                                   "壊れたデータベースファイルは「") +
                                        QDir::toNativeSeparators(setAside) +
                                        QStringLiteral("」に移してあります。\n") + error);
        BusyCursor::off();
        return RestoreFailed;
    case DatabaseFiles::RestoreResult::Restored:
        break;
    }

    Dialogs::notice(parent, QStringLiteral("データベースの復元が終了しました。"));
    // The restored file is opened once; should it fail too, the caller ends rather than loop.
    OpenContactDb(state, parent, false);
    if (current != Current::AtStartUp)
        BusyCursor::off();
    return RestoreDone;
}

UpgradeOutcome UpgradeSchema(AppState& state, QWidget* parent)
{
    ContactDb& db = *state.ContactDb;
    if (db.columnWidth(QStringLiteral("TB_ContactPosition"), QStringLiteral("ContactPositionNM")) ==
        Schema::CurrentPlaceNameWidth)
        return UpgradeOutcome::Current;

    Dialogs::notice(parent,
                    QStringLiteral("このﾃﾞｰﾀﾍﾞｰｽはﾊﾞｰｼﾞｮﾝ2.00未対応です。\n"
                                   "これからﾃﾞｰﾀﾍﾞｰｽのﾊﾞｰｼﾞｮﾝｱｯﾌﾟを行います。"),
                    Dialogs::Icon::Information);

    // All six statements or none: a half-done upgrade would leave the places in a work table.
    bool ok = db.beginTransaction();
    for (const QString& statement : Schema::upgradeStatements()) {
        if (!ok)
            break;
        ok = db.execute(statement);
    }
    ok = ok && db.commit();
    if (!ok) {
        const QString error = db.lastError();
        db.rollback();
        Dialogs::notice(parent, QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽのﾊﾞｰｼﾞｮﾝｱｯﾌﾟに失敗しました。"
                                               "データベースは元のままです。\n") +
                                    error);
        return UpgradeOutcome::RolledBack;
    }

    CloseContactDb(state);
    if (OpenContactDb(state, parent) == OpenOutcome::EndProgram) {
        // The open has told why; the upgrade is not announced as done.
        return UpgradeOutcome::EndProgram;
    }
    Dialogs::notice(parent, QStringLiteral("このﾃﾞｰﾀﾍﾞｰｽはﾊﾞｰｼﾞｮﾝ2.00に対応しました。"),
                    Dialogs::Icon::Information);
    return UpgradeOutcome::Current;
}

} // namespace DatabaseSession
