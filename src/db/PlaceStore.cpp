#include "db/PlaceStore.h"

#include "db/ContactDb.h"
#include "db/SyncState.h"

namespace
{

// The IDs of the people filed under a place.
DbResult<QList<qint64>> idsOf(ContactDb& db, const QVariant& code)
{
    ResultSet rs = db.query(
        QStringLiteral(
            "SELECT DISTINCT ID FROM TB_MstData WHERE ContactPositionCD = ? AND ID IS NOT NULL"),
        {code});
    QList<qint64> ids;
    while (rs.next())
        ids << rs.integer(0);
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return ids;
}

} // namespace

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
    if (!m_db.execute(
            QStringLiteral("INSERT INTO TB_ContactPosition(ContactPositionCD , ContactPositionNM) "
                           "VALUES(?, ?)"),
            {int(code), name}))
        return DbFailure{m_db.lastError()};
    return Done{};
}

DbStatus PlaceStore::rename(const QVariant& code, const QString& name)
{
    // The place's name is part of what the sync sends of each of its people.
    if (!m_db.beginTransaction())
        return DbFailure{m_db.lastError()};
    const auto fail = [this](const QString& error) -> DbStatus {
        m_db.rollback();
        return DbFailure{error};
    };
    if (!m_db.execute(QStringLiteral("UPDATE TB_ContactPosition SET "
                                     "ContactPositionNM = ? WHERE ContactPositionCD = ?"),
                      {name, code}))
        return fail(m_db.lastError());
    if (m_db.changes() > 0) {
        SyncState::Marks marks(m_db);
        if (marks.active()) {
            const auto ids = idsOf(m_db, code);
            if (!ids)
                return fail(ids.error());
            for (const qint64 id : *ids) {
                if (const DbStatus marked = marks.changed(id); !marked)
                    return fail(marked.error());
            }
        } else if (const DbStatus read = marks.status(); !read) {
            return fail(read.error());
        }
    }
    if (!m_db.commit())
        return fail(m_db.lastError());
    return Done{};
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
    SyncState::Marks marks(m_db);
    if (marks.active()) {
        const auto ids = idsOf(m_db, code);
        if (!ids) {
            m_db.rollback();
            return DbFailure{ids.error()};
        }
        for (const qint64 id : *ids) {
            if (const DbStatus marked = marks.deleted(id); !marked) {
                m_db.rollback();
                return DbFailure{marked.error()};
            }
        }
    } else if (const DbStatus read = marks.status(); !read) {
        m_db.rollback();
        return DbFailure{read.error()};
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
