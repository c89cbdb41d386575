#pragma once

class QWidget;
struct AppState;

// Opening, closing, restoring and upgrading the one database connection, with the messages
// that tell the user what happened.
namespace DatabaseSession
{

enum class OpenOutcome {
    Opened,     // opened at once
    Recovered,  // the file could not be opened and was restored from the backup
    EndProgram, // nothing usable could be opened: the program must end
};

// Opens the database file. A missing or damaged file is restored from the backup (once); a
// file that exists but cannot be reached is never replaced.
// `justChecked` skips the integrity check for a file the program has just checked or left
// unchanged (after a backup or a compaction).
// Makes sure no other running program works on the same database, and removes what an
// interrupted compaction, backup or restore left behind (safe only once the database is ours).
// False, after telling the user, when another program has it open: the program must end.
bool ClaimDatabase(AppState& state, QWidget* parent);

// Lets go of the claim on the database, at the end of the run.
void ReleaseDatabase();

OpenOutcome OpenContactDb(AppState& state, QWidget* parent, bool allowRecovery = true,
                          bool justChecked = false);
void CloseContactDb(AppState& state);

enum class RestoreOutcome {
    Done,     // the backup is in place and open
    NoBackup, // nothing touched
    Failed,   // the backup is unusable or a file step failed; the user has been told
};
inline constexpr RestoreOutcome RestoreDone = RestoreOutcome::Done;
inline constexpr RestoreOutcome RestoreNoBackup = RestoreOutcome::NoBackup;
inline constexpr RestoreOutcome RestoreFailed = RestoreOutcome::Failed;

// How the database stands when a restore begins.
enum class Current {
    AtStartUp, // not open: it could not be opened at start, and a damaged file is set aside
    Closed,    // not open, at the user's request
    HeldOpen,  // open and held by this program alone (a whole file): closed once replaced
};

// Puts the backup in place of the database and opens it again. RestoreNoBackup when there is
// no backup (nothing touched, the database left closed), RestoreFailed when the backup is
// unusable or a file step failed (the database file as it was, left closed), RestoreDone
// after a restore.
RestoreOutcome RestoreDb(AppState& state, QWidget* parent, Current current);

enum class UpgradeOutcome {
    Current,    // nothing to do, or upgraded and opened again
    RolledBack, // the upgrade failed and left the file as it was; the program goes on
    EndProgram, // the upgraded file could not be opened again: the program must end
};
// Brings a meeting-place table of an earlier version to the current width; the user is told
// of every outcome but the first.
UpgradeOutcome UpgradeSchema(AppState& state, QWidget* parent);

} // namespace DatabaseSession
