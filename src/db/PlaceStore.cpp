#include "db/PlaceStore.h"

#include "db/ContactDb.h"
#include "db/SyncState.h"

DbResult<QList<PlaceStore::Person>> PlaceStore::peopleOf(const QVariant& code)
{
    ResultSet rs = m_db.query(
        QStringLiteral("SELECT Name , NickName FROM TB_MstData Where ContactPositionCD = ?"),
        {code});
    QList<Person> people;
    while (rs.next())
        people.append({rs.text(QStringLiteral("nickname")), rs.text(QStringLiteral("name"))});
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return people;
}

DbResult<int> PlaceStore::countPeople(const QVariant& code)
{
    ResultSet rs = m_db.query(
        QStringLiteral("SELECT COUNT(*) AS n FROM TB_MstData Where ContactPositionCD = ?"), {code});
    const bool gotRow = rs.next();
    if (!rs.ok() || !gotRow)
        return DbFailure{rs.errorText()};
    return rs.value(QStringLiteral("n")).toInt();
}

DbResult<std::optional<qint16>> PlaceStore::nextCode()
{
    ResultSet rs = m_db.query(
        QStringLiteral("SELECT MAX(ContactPositionCD) AS maxCD From TB_ContactPosition"));
    const bool gotRow = rs.next();
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    const QVariant highest = gotRow ? rs.value(QStringLiteral("maxCD")) : QVariant();
    qlonglong code = highest.isNull() ? 1 : highest.toLongLong() + 1;
    // A place coded like "every place" could never be chosen on its own in the main window.
    if (code == AllPlacesCode)
        ++code;
    if (code > HighestCode)
        return std::optional<qint16>();
    return std::optional<qint16>(qint16(code));
}

DbStatus PlaceStore::add(qint16 code, const QString& name)
{
    // People filed under a code that named no place (another program deleted it) take the new
    // name. A savepoint, not a transaction: the import adds its place inside its own.
    if (!m_db.execute(QStringLiteral("SAVEPOINT PlaceAdd")))
        return DbFailure{m_db.lastError()};
    const bool added = m_db.execute(
        QStringLiteral("INSERT INTO TB_ContactPosition(ContactPositionCD , ContactPositionNM) "
                       "VALUES(?, ?)"),
        {int(code), name});
    const DbStatus marked =
        added ? SyncState::Marks(m_db).changedAt(int(code)) : DbFailure{m_db.lastError()};
    if (!marked || !m_db.execute(QStringLiteral("RELEASE PlaceAdd"))) {
        const QString error = marked ? m_db.lastError() : marked.error();
        m_db.execute(QStringLiteral("ROLLBACK TO PlaceAdd"));
        m_db.execute(QStringLiteral("RELEASE PlaceAdd"));
        return DbFailure{error};
    }
    return Done{};
}

DbStatus PlaceStore::rename(const QVariant& code, const QString& name)
{
    // The place's name is part of what the sync sends of each of its people: they are marked
    // with the change, under a savepoint as add() does.
    if (!m_db.execute(QStringLiteral("SAVEPOINT PlaceRename")))
        return DbFailure{m_db.lastError()};
    DbStatus done =
        m_db.execute(QStringLiteral("UPDATE TB_ContactPosition SET "
                                    "ContactPositionNM = ? WHERE ContactPositionCD = ?"),
                     {name, code})
            ? DbStatus(Done{})
            : DbFailure{m_db.lastError()};
    if (done && m_db.changes() > 0)
        done = SyncState::Marks(m_db).changedAt(code);
    if (done && !m_db.execute(QStringLiteral("RELEASE PlaceRename")))
        done = DbFailure{m_db.lastError()};
    if (!done) {
        m_db.execute(QStringLiteral("ROLLBACK TO PlaceRename"));
        m_db.execute(QStringLiteral("RELEASE PlaceRename"));
    }
    return done;
}

DbResult<PlaceStore::Removal> PlaceStore::removeWithPeople(const QVariant& code, int people)
{
    // A place without its people, or people under a place that is gone, must never be left
    // behind: both deletions stand or fall together. Another program may have filed someone
    // there while the user was asked, and nobody goes whom the question did not count.
    if (!m_db.beginTransaction())
        return DbFailure{m_db.lastError()};
    const DbResult<int> now = countPeople(code);
    if (!now) {
        m_db.rollback();
        return DbFailure{now.error()};
    }
    if (*now != people) {
        m_db.rollback();
        return Removal::CountChanged;
    }
    if (const DbStatus marked = SyncState::Marks(m_db).deletedAt(code); !marked) {
        m_db.rollback();
        return DbFailure{marked.error()};
    }
    const bool deleted =
        m_db.execute(QStringLiteral("Delete From TB_ContactPosition Where ContactPositionCD = ?"),
                     {code}) &&
        m_db.execute(QStringLiteral("Delete From TB_MstData Where ContactPositionCD = ?"),
                     {code}) &&
        m_db.commit();
    if (!deleted) {
        const QString error = m_db.lastError();
        m_db.rollback();
        return DbFailure{error};
    }
    return Removal::Removed;
}
