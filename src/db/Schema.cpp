/*
 * Produces the SQL for the people and place tables and the statements that rebuild the place table
 * at the current name width while keeping its rows. createEmptyDatabase() uses the SQLite C API to
 * make a new file holding both tables, created in one transaction.
 */
#include "db/Schema.h"

#include "core/PersonFields.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace Schema
{

QString contactTableDdl()
{
    QStringList columns;
    // One column per personFields() entry, in its order, written as "column type".
    for (const FieldInfo& f : personFields())
        columns << QLatin1String(f.column) + u' ' + QLatin1String(f.type);
    return QStringLiteral("CREATE TABLE TB_MstData(") + columns.join(QStringLiteral(" , ")) + u')';
}

QString placeTableDdl()
{
    return QStringLiteral(
        "CREATE TABLE TB_ContactPosition(ContactPositionCD INTEGER , ContactPositionNM TEXT(100))");
}

QStringList upgradeStatements()
{
    // The rows are copied to a work table ordered by code, the old table is dropped and rebuilt
    // from placeTableDdl(), and the rows are copied back.
    return {
        // A work table that an earlier program left behind when it was stopped half-way would
        // make the next statement fail at every start.
        QStringLiteral("DROP TABLE IF EXISTS TB_ContactPositionWK"),
        QStringLiteral("CREATE TABLE TB_ContactPositionWK(ContactPositionCD INTEGER , "
                       "ContactPositionNM TEXT(100))"),
        QStringLiteral("insert into TB_ContactPositionWK SELECT ContactPositionCD , "
                       "ContactPositionNM FROM TB_ContactPosition ORDER BY ContactPositionCD"),
        QStringLiteral("DROP TABLE TB_ContactPosition"),
        placeTableDdl(),
        QStringLiteral("insert into TB_ContactPosition SELECT ContactPositionCD , "
                       "ContactPositionNM FROM TB_ContactPositionWK ORDER BY ContactPositionCD"),
        QStringLiteral("DROP TABLE TB_ContactPositionWK"),
    };
}

bool createEmptyDatabase(const QString& path, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("file exists: ") + path);

    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // SQLite may hand back a handle even when opening fails; its message is read before the handle
    // is closed.
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return fail(text);
    }
    const QByteArray script =
        "BEGIN;" + contactTableDdl().toUtf8() + ";" + placeTableDdl().toUtf8() + ";COMMIT;";
    char* message = nullptr;
    const int rc = sqlite3_exec(db, script.constData(), nullptr, nullptr, &message);
    QString text = message ? QString::fromUtf8(message) : QString();
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        // Removed so no half-made file stays behind, which the existence check would refuse on the
        // next try; the handle is closed first.
        QFile::remove(path);
        return fail(text);
    }
    return true;
}

} // namespace Schema
