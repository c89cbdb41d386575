#pragma once

#include <QString>

// Where the address book's files live. A copy whose folder holds a Memora.mdb or a Memora.bak
// beside the executable is portable: that folder holds the data, as it always has. Any other
// copy (an installed one, or the build's) keeps its data in the desktop's per-user data folder,
// $XDG_DATA_HOME/pipora, which its first start makes the way an installer would: the folder,
// readable by its owner only, with the empty database the program ships. The program's own
// read-only files (the icon files, the empty database) are found beside the executable, else in
// its installed data folder, <prefix>/share/pipora.
namespace DataLocation
{

struct Places {
    QString dataDir;     // Memora.mdb, its backup, the export, the photos
    QString resourceDir; // the installed data folder (may not exist for a portable copy)
    bool portable = false;
};

// The places for an executable in `exeDir`.
Places resolve(const QString& exeDir);

// The per-user data folder: $XDG_DATA_HOME/pipora, ~/.local/share/pipora by default.
QString userDataDir();

// On the first start of a copy that is not portable, when the data folder does not exist yet:
// makes it (mode 0700) and copies the shipped empty database into it. An existing folder is
// left as it is, whatever it holds: from then on a missing database is reported, never made
// anew. Empty on success, else what went wrong, for the user.
QString prepare(const Places& places);

// A file of the program's own: beside the executable when there, else in the installed data
// folder.
QString programFile(const QString& exeDir, const QString& resourceDir, const QString& name);

} // namespace DataLocation
