/*
 * Builds the paths of the data files from the state's folders and fills the state from the stored
 * start-up settings. Each data path sits in dataDir(), which falls back to the program's folder
 * when DataDir is empty. readStartupSettings reads the security and start-up sections of the
 * settings store, keeping only sex filters and list orders the list can use.
 */
#include "ui/AppState.h"

#include "platform/DataLocation.h"

#include "core/Settings.h"
#include "db/ContactDb.h"

#include <QDir>

AppState::AppState() : AppTitle(appTitle()) {}

AppState::~AppState() = default;

QString AppState::programFile(const QString& name) const
{
    return DataLocation::programFile(ProgramDir, ResourceDir, name);
}

QString AppState::databasePath() const
{
    // With DataDir empty and ProgramDir "/opt/m", this gives "/opt/m/Memora.mdb"; the other three
    // paths follow the same rule.
    return QDir(dataDir()).filePath(QStringLiteral("Memora.mdb"));
}

QString AppState::backupPath() const
{
    return QDir(dataDir()).filePath(QStringLiteral("Memora.bak"));
}

QString AppState::compactPath() const
{
    return QDir(dataDir()).filePath(QStringLiteral("Memora_.mdb"));
}

QString AppState::csvPath() const
{
    return QDir(dataDir()).filePath(QStringLiteral("Memora.csv"));
}

void readStartupSettings(const SettingsStore& store, AppState& state)
{
    state.SeqText =
        store.read(SettingsStore::securitySection(), QStringLiteral("Seq"), QStringLiteral("0"));
    // The lock state comes from the Seq text just read, so it must be derived after SeqText is set
    // and not before.
    state.SecurityLocked = lockStateFromSeq(state.SeqText);
    state.Password =
        store.read(SettingsStore::securitySection(), QStringLiteral("Pass"), QString());

    // A filter other than the three the list knows would leave the list without a query.
    const qint16 sex = readInt16(
        store.read(SettingsStore::startupSection(), QStringLiteral("Sex"), QStringLiteral("1")), 1);
    // A stored "0", "4" or unreadable value all end as 1, men only.
    state.SexFilter = (sex >= 1 && sex <= 3) ? sex : qint16(1);
    // Earlier versions know no order: they list by nickname, and so does any other value.
    state.ListOrder = store.read(SettingsStore::startupSection(), QStringLiteral("Order"),
                                 QStringLiteral("0")) == u"1"
                          ? Listing::ListOrder::ByReading
                          : Listing::ListOrder::ByNickname;
    state.StartTop = readInt16(
        store.read(SettingsStore::startupSection(), QStringLiteral("Top"), QStringLiteral("0")), 0);
    state.StartLeft = readInt16(
        store.read(SettingsStore::startupSection(), QStringLiteral("Left"), QStringLiteral("0")),
        0);

    state.MailFName =
        store.read(SettingsStore::startupSection(), QStringLiteral("MailFName"), QString());
    state.MailFPath =
        store.read(SettingsStore::startupSection(), QStringLiteral("MailFPath"), QString());
    state.MailAdd =
        store.read(SettingsStore::startupSection(), QStringLiteral("MailAdd"), QString());
    state.WWWFName =
        store.read(SettingsStore::startupSection(), QStringLiteral("WWWFName"), QString());
    state.WWWFPath =
        store.read(SettingsStore::startupSection(), QStringLiteral("WWWFPath"), QString());
}
