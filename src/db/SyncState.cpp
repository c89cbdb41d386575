/*
 * Keeps the bookkeeping for syncing with a server in three tables made on demand: one row per
 * person with a UID, the server's href, ETag and card, and a change counter; the UIDs queued for
 * deletion on the server; and key–value settings. Marks is what code that changes people calls: it
 * does nothing while the tables are missing, raises the counter of a changed person and moves a
 * deleted person to the queue. The sync reads changedPeople(), serverCopies() and deletedPeople(),
 * then records results with recordServerCopy(), forgetDeleted() and adoptUid(). The counter lets a
 * result clear only the change that was sent.
 */
#include "db/SyncState.h"

#include "db/ContactDb.h"
#include "db/ContactStore.h"

#include <QUuid>
#include <QVariantList>

namespace SyncState
{

namespace
{

QString freshUid()
{
    // Lowercase and without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// A person's row, written with the person's first mark: a fresh UID, and a change to send.
const QString MarkChanged =
    QStringLiteral("INSERT INTO TB_SyncPerson(ID , UID , Changed) VALUES(? , ? , 1) "
                   "ON CONFLICT(ID) DO UPDATE SET Changed = Changed + 1");
// A person the server has is queued for deletion there; a person it never had is forgotten.
const QString QueueDeletion =
    QStringLiteral("INSERT OR REPLACE INTO TB_SyncDeleted(UID , Href , ETag) "
                   "SELECT UID , Href , ETag FROM TB_SyncPerson "
                   "WHERE ID = ? AND Href IS NOT NULL AND Href <> ''");
const QString ForgetPerson = QStringLiteral("DELETE FROM TB_SyncPerson WHERE ID = ?");

DbStatus failure(ContactDb& db)
{
    // Reads the connection's last error, so it is called right after the statement that failed.
    return DbFailure{db.lastError()};
}

} // namespace

DbResult<bool> isSetUp(ContactDb& db)
{
    // TB_SyncInfo is made last: once it is there, so are the others.
    ResultSet rs = db.query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                           "'table' AND name = 'TB_SyncInfo' COLLATE NOCASE"));
    // A query that gives no row is read as not set up.
    const bool row = rs.next();
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return row && rs.integer(0) > 0;
}

DbStatus setUp(ContactDb& db)
{
    // The && stops at the first failure; TB_SyncInfo comes last, which isSetUp() relies on. IF NOT
    // EXISTS makes repeated calls leave existing tables as they are.
    const bool made =
        db.execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS TB_SyncPerson(ID INTEGER PRIMARY KEY , "
                           "UID TEXT UNIQUE NOT NULL , Href TEXT , ETag TEXT , ServerCard BLOB , "
                           "Changed INTEGER NOT NULL DEFAULT 0)")) &&
        db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS TB_SyncDeleted(UID TEXT PRIMARY "
                                  "KEY , Href TEXT , ETag TEXT)")) &&
        db.execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS TB_SyncInfo(Key TEXT PRIMARY KEY , Value TEXT)"));
    if (!made)
        return failure(db);
    return Done{};
}

struct Marks::Statements {
    // The three statements are prepared once per Marks and reused for every person eachAt() marks.
    explicit Statements(ContactDb& db)
        : changed(db, MarkChanged), queue(db, QueueDeletion), forget(db, ForgetPerson)
    {
    }
    ContactDb::Prepared changed;
    ContactDb::Prepared queue;
    ContactDb::Prepared forget;
};

Marks::Marks(ContactDb& db) : m_db(db)
{
    // A failure here is kept and returned by every later call; a book without the tables makes
    // every mark succeed while doing nothing.
    const DbResult<bool> setUp = isSetUp(db);
    if (!setUp) {
        m_error = setUp.error();
        return;
    }
    m_active = *setUp;
    if (m_active)
        m_statements = std::make_unique<Statements>(db);
}

Marks::~Marks() = default;

DbStatus Marks::status() const
{
    if (!m_error.isEmpty())
        return DbFailure{m_error};
    return Done{};
}

DbStatus Marks::changed(ContactId id)
{
    if (!m_error.isEmpty())
        return DbFailure{m_error};
    if (!m_active)
        return Done{};
    // A new row gets this UID and Changed 1; an existing row keeps its UID, the fresh one is
    // discarded, and its counter goes up by one, e.g. from 2 to 3.
    if (!m_statements->changed.run({qlonglong(id), freshUid()}))
        return failure(m_db);
    return Done{};
}

DbStatus Marks::deleted(ContactId id)
{
    if (!m_error.isEmpty())
        return DbFailure{m_error};
    if (!m_active)
        return Done{};
    // The queue copies UID, Href and ETag from the row that forget then deletes, so this order is
    // required. A person never sent has no Href and is only forgotten.
    if (!m_statements->queue.run({qlonglong(id)}) || !m_statements->forget.run({qlonglong(id)}))
        return failure(m_db);
    return Done{};
}

DbStatus Marks::changedAt(const QVariant& placeCode)
{
    return eachAt(placeCode, &Marks::changed);
}

DbStatus Marks::deletedAt(const QVariant& placeCode)
{
    return eachAt(placeCode, &Marks::deleted);
}

DbStatus Marks::eachAt(const QVariant& placeCode, DbStatus (Marks::*mark)(ContactId))
{
    if (!m_error.isEmpty())
        return DbFailure{m_error};
    if (!m_active)
        return Done{};
    QList<qint64> ids;
    {
        // All IDs are gathered, and the result set is closed at the end of this block, before any
        // mark runs.
        ResultSet rs = m_db.query(QStringLiteral("SELECT DISTINCT ID FROM TB_MstData WHERE "
                                                 "ContactPositionCD = ? AND ID IS NOT NULL"),
                                  {placeCode});
        while (rs.next())
            ids << rs.integer(0);
        if (!rs.ok())
            return DbFailure{rs.errorText()};
    }
    // Stops at the first failure; marks already made are not undone here.
    for (const qint64 id : std::as_const(ids)) {
        if (const DbStatus marked = (this->*mark)(id); !marked)
            return marked;
    }
    return Done{};
}

DbStatus markChanged(ContactDb& db, ContactId id)
{
    // A one-off Marks checks the tables and prepares its statements for this single call.
    return Marks(db).changed(id);
}

DbStatus markDeleted(ContactDb& db, ContactId id)
{
    return Marks(db).deleted(id);
}

DbResult<QString> uidOf(ContactDb& db, ContactId id)
{
    // Asking for a UID makes the tables, so marks count changes from then on.
    if (const DbStatus made = setUp(db); !made)
        return DbFailure{made.error()};
    {
        ResultSet known =
            db.query(QStringLiteral("SELECT UID FROM TB_SyncPerson WHERE ID = ?"), {qlonglong(id)});
        if (known.next())
            return known.string(0);
        if (!known.ok())
            return DbFailure{known.errorText()};
    }
    // Only somebody in the book gets one.
    if (!db.execute(QStringLiteral("INSERT INTO TB_SyncPerson(ID , UID , Changed) SELECT ? , ? , "
                                   "1 WHERE EXISTS (SELECT 1 FROM TB_MstData WHERE ID = ?) "
                                   "ON CONFLICT(ID) DO NOTHING"),
                    {qlonglong(id), freshUid(), qlonglong(id)}))
        return DbFailure{db.lastError()};
    // The row is still missing when the ID is not in the book, and the empty string is returned; a
    // row made above starts with Changed 1, so the person is sent.
    ResultSet rs =
        db.query(QStringLiteral("SELECT UID FROM TB_SyncPerson WHERE ID = ?"), {qlonglong(id)});
    if (rs.next())
        return rs.string(0);
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return QString();
}

DbStatus ensureUids(ContactDb& db)
{
    // Everything below commits or rolls back as one.
    if (!db.beginTransaction())
        return failure(db);
    const auto fail = [&db](const QString& error) -> DbStatus {
        db.rollback();
        return DbFailure{error};
    };
    if (const DbStatus made = setUp(db); !made)
        return fail(made.error());

    QList<qint64> ids;
    {
        ResultSet rs = db.query(
            QStringLiteral("SELECT DISTINCT ID FROM TB_MstData WHERE ID IS NOT NULL AND NOT EXISTS "
                           "(SELECT 1 FROM TB_SyncPerson WHERE TB_SyncPerson.ID = TB_MstData.ID)"));
        while (rs.next())
            ids << rs.integer(0);
        if (!rs.ok())
            return fail(rs.errorText());
    }
    {
        // Each person without a row gets a fresh UID and Changed 1, so everybody is sent on the
        // next sync.
        ContactDb::Prepared insert(db, MarkChanged);
        for (const qint64 id : std::as_const(ids)) {
            if (!insert.run({qlonglong(id), freshUid()}))
                return fail(db.lastError());
        }
    }

    // People deleted by a program that marks nothing (an earlier version). The people's table
    // has no index on ID (its schema is the earlier versions'): IN reads it once, where a
    // correlated NOT EXISTS would read it whole for every synced person.
    const QString gone =
        QStringLiteral(" ID NOT IN (SELECT ID FROM TB_MstData WHERE ID IS NOT NULL)");
    // Rows whose ID is gone from the book: those the server holds are queued first, then all of
    // them are deleted. The subquery leaves out NULL IDs because NOT IN against a list holding a
    // NULL is never true and would sweep nothing.
    const bool swept =
        db.execute(QStringLiteral("INSERT OR REPLACE INTO TB_SyncDeleted(UID , Href , ETag) "
                                  "SELECT UID , Href , ETag FROM TB_SyncPerson WHERE Href IS NOT "
                                  "NULL AND Href <> '' AND") +
                   gone) &&
        db.execute(QStringLiteral("DELETE FROM TB_SyncPerson WHERE") + gone);
    if (!swept || !db.commit())
        return fail(db.lastError());
    return Done{};
}

namespace
{

// The rows of TB_SyncPerson that `where` picks, in the order of their IDs.
DbResult<QList<ChangedPerson>> syncRows(ContactDb& db, const QString& where)
{
    // Without the tables there is nothing to read and the list is empty. `where` is spliced into
    // the SQL text as it is.
    const DbResult<bool> setUp = isSetUp(db);
    if (!setUp)
        return DbFailure{setUp.error()};
    QList<ChangedPerson> people;
    if (!*setUp)
        return people;
    ResultSet rs = db.query(
        QStringLiteral("SELECT ID , UID , Href , ETag , ServerCard , Changed FROM TB_SyncPerson "
                       "WHERE ") +
        where + QStringLiteral(" ORDER BY ID"));
    while (rs.next()) {
        people.append({.id = rs.integer(0),
                       .uid = rs.string(1),
                       .href = rs.string(2),
                       .etag = rs.string(3),
                       .serverCard = rs.value(4).toByteArray(),
                       .change = rs.integer(5)});
    }
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return people;
}

} // namespace

DbResult<QList<ChangedPerson>> changedPeople(ContactDb& db)
{
    // Those whose counter has not been cleared by recordServerCopy().
    return syncRows(db, QStringLiteral("Changed <> 0"));
}

DbResult<QList<ChangedPerson>> serverCopies(ContactDb& db)
{
    // Everybody the server holds a copy of, changed or not.
    return syncRows(db, QStringLiteral("Href IS NOT NULL AND Href <> ''"));
}

DbResult<QList<DeletedPerson>> deletedPeople(ContactDb& db)
{
    const DbResult<bool> setUp = isSetUp(db);
    if (!setUp)
        return DbFailure{setUp.error()};
    QList<DeletedPerson> people;
    if (!*setUp)
        return people;
    ResultSet rs =
        db.query(QStringLiteral("SELECT UID , Href , ETag FROM TB_SyncDeleted ORDER BY UID"));
    while (rs.next())
        people.append({rs.string(0), rs.string(1), rs.string(2)});
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return people;
}

DbStatus forgetDeleted(ContactDb& db, const QString& uid)
{
    const DbResult<bool> setUp = isSetUp(db);
    if (!setUp)
        return DbFailure{setUp.error()};
    // Without the tables there is no queue, and this succeeds.
    if (*setUp && !db.execute(QStringLiteral("DELETE FROM TB_SyncDeleted WHERE UID = ?"), {uid}))
        return failure(db);
    return Done{};
}

DbStatus recordServerCopy(ContactDb& db, ContactId id, const QString& href, const QString& etag,
                          const QByteArray& serverCard, std::optional<qint64> change)
{
    if (const DbStatus made = setUp(db); !made)
        return made;
    // A change made here while the card was on its way stays to be sent.
    const QVariant seen = change ? QVariant(qlonglong(*change)) : QVariant();
    // `change` is the counter read when the card was sent; nullopt clears it outright. Example:
    // sent at 2 while the user edits, raising it to 3; recording with 2 leaves 3, so the person is
    // sent again.
    if (!db.execute(QStringLiteral("UPDATE TB_SyncPerson SET Href = ? , ETag = ? , ServerCard = ? "
                                   ", Changed = CASE WHEN ? IS NULL OR Changed = ? THEN 0 ELSE "
                                   "Changed END WHERE ID = ?"),
                    {href, etag, serverCard, seen, seen, qlonglong(id)}))
        return failure(db);
    // No updated row means the ID has no sync record; the text is a message for the user.
    if (db.changes() == 0)
        return DbFailure{QStringLiteral("同期の記録がない人です。")};
    return Done{};
}

DbStatus keepChosen(ContactDb& db, ContactId id, const Person& person, const QString& today,
                    const QString& href, const QString& etag, const QByteArray& serverCard)
{
    // The update and the server copy are stored together or not at all.
    if (!db.beginTransaction())
        return failure(db);
    DbStatus done = ContactStore(db).update(id, person, true, today);
    // -1 equals no counter the shown statements write, so Changed stays as the update left it, and
    // the kept version is still sent if it was marked.
    if (done)
        done = recordServerCopy(db, id, href, etag, serverCard, std::optional<qint64>(-1));
    if (done && !db.commit())
        done = failure(db);
    if (!done)
        db.rollback();
    return done;
}

DbStatus adoptUid(ContactDb& db, ContactId id, const QString& uid)
{
    if (const DbStatus made = setUp(db); !made)
        return made;
    // An existing row takes the server's UID and keeps its Href, ETag and counter; a new row
    // starts with Changed 0. UID is UNIQUE, so a UID already held by another person makes this
    // fail.
    if (!db.execute(
            QStringLiteral("INSERT INTO TB_SyncPerson(ID , UID , Changed) VALUES(? , ? , 0) "
                           "ON CONFLICT(ID) DO UPDATE SET UID = excluded.UID"),
            {qlonglong(id), uid}))
        return failure(db);
    return Done{};
}

DbResult<std::optional<ContactId>> personOfUid(ContactDb& db, const QString& uid)
{
    const DbResult<bool> setUp = isSetUp(db);
    if (!setUp)
        return DbFailure{setUp.error()};
    if (!*setUp)
        return std::optional<ContactId>();
    ResultSet rs = db.query(QStringLiteral("SELECT ID FROM TB_SyncPerson WHERE UID = ?"), {uid});
    if (rs.next())
        return std::optional<ContactId>(rs.integer(0));
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    // Also returned when no person has this UID.
    return std::optional<ContactId>();
}

DbResult<QString> info(ContactDb& db, const QString& key)
{
    const DbResult<bool> setUp = isSetUp(db);
    if (!setUp)
        return DbFailure{setUp.error()};
    if (!*setUp)
        return QString();
    ResultSet rs = db.query(QStringLiteral("SELECT Value FROM TB_SyncInfo WHERE Key = ?"), {key});
    if (rs.next())
        return rs.string(0);
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    // An empty string stands both for a missing key and for a book without the tables.
    return QString();
}

DbStatus setInfo(ContactDb& db, const QString& key, const QString& value)
{
    if (const DbStatus made = setUp(db); !made)
        return made;
    // An existing key has its value replaced.
    if (!db.execute(QStringLiteral("INSERT INTO TB_SyncInfo(Key , Value) VALUES(? , ?) "
                                   "ON CONFLICT(Key) DO UPDATE SET Value = excluded.Value"),
                    {key, value}))
        return failure(db);
    return Done{};
}

} // namespace SyncState
