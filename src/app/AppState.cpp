/*
 * Gives the program's title and the files it keeps beside itself (database, backup, compact copy,
 * CSV), each path joined to ProgramDir at call time, so it follows whatever ProgramDir holds then.
 */
#include "app/AppState.h"

#include "app/FileOps.h"
#include "db/ContactDb.h"

#include <QDir>
#include <QLockFile>

QString appTitle()
{
    return QStringLiteral("ピポラ帳　Ver2.00");
}

AppState::AppState() : AppTitle(appTitle()), Files(std::make_unique<FileOps>()) {}

AppState::~AppState() = default;

// QDir::filePath keeps an absolute name unchanged and joins a relative one under ProgramDir.
QString AppState::programFile(const QString& name) const
{
    return QDir(ProgramDir).filePath(name);
}

QString AppState::databasePath() const
{
    return programFile(QStringLiteral("Memora.mdb"));
}

QString AppState::backupPath() const
{
    return programFile(QStringLiteral("Memora.bak"));
}

QString AppState::compactPath() const
{
    return programFile(QStringLiteral("Memora_.mdb"));
}

QString AppState::csvPath() const
{
    return programFile(QStringLiteral("Memora.csv"));
}
