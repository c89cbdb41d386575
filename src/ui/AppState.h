#pragma once

#include "core/AppTitle.h"
#include "db/Listing.h"
#include "db/PlaceStore.h"

#include <QString>
#include <array>
#include <memory>

class ContactDb;
class SettingsStore;

// The connection type under another name: the state's field is called ContactDb too.
using ContactDbConnection = ContactDb;

// The process-wide values that every window reads and writes. One instance lives for the
// whole run; the main window and every dialog get a reference to it.
struct AppState {
    AppState();
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    QString AppTitle;

    // The folder that holds the program and, beside it, its icon files.
    QString ProgramDir;
    // The folder of the data files (the database, its backup, the export, imported photos):
    // the program's folder for a portable copy, else the per-user data folder. Empty means the
    // program's folder.
    QString DataDir;
    // The installed data folder, where the icon files are when they are not beside the program.
    QString ResourceDir;

    std::unique_ptr<ContactDbConnection> ContactDb;

    qint16 SexFilter = 1; // 1 men only, 2 women only, 3 everybody
    Listing::ListOrder ListOrder = Listing::ListOrder::ByNickname;
    qint16 EditMode = 0; // 1 add, 2 modify
    qint16 SecurityLocked = 0;
    QString SeqText;
    QString Password;
    qint16 StartTop = 0;
    qint16 StartLeft = 0;

    QString MailFPath;
    QString MailFName;
    QString MailAdd;
    QString WWWFPath;
    QString WWWFName;

    std::array<QString, 3> PhotoPath;
    qint16 PhotoIndex = 0;

    // The folder of the data files.
    QString dataDir() const { return DataDir.isEmpty() ? ProgramDir : DataDir; }
    // Paths of the data files.
    QString databasePath() const;
    QString backupPath() const;
    QString compactPath() const;
    QString csvPath() const;
    // A file of the program's own (an icon file), beside it or in the installed data folder.
    QString programFile(const QString& name) const;
};

// Reads every start-up setting into the application state, in the order the program has
// always read them, and derives the lock state from the security switch.
void readStartupSettings(const SettingsStore& store, AppState& state);
