/*
 * Writes a batch of imported people in one transaction, so that either all of it lands or none of
 * it does. New people take free IDs in the same order the editor would give them. A new meeting
 * place, when the batch names one, is created first, and people without a place are given it. For
 * existing people, only their empty fields are filled. Each written person is marked through
 * SyncState. A progress callback runs every hundred people and at the end, and it can stop the
 * batch: everything is rolled back and an empty Outcome with its flag set is returned. room tells
 * how many more people the 16-bit IDs leave space for.
 */
#include "db/PeopleImport.h"

#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/PlaceStore.h"
#include "db/SyncState.h"

#include <QSet>

namespace PeopleImport
{

namespace
{

// The largest positive 16-bit ID; IDs run from 1 up to this value.
constexpr int HighestId = 32767;

// The IDs new people get, in the order the editor would give them one by one: above the
// highest, then the smallest free ones.
DbResult<QList<qint16>> freeIds(ContactDb& db, int wanted)
{
    // Example: with IDs {1, 2, 5} and four wanted, this gives 6, 7, 8, 9. With a highest ID of
    // 32766 and three wanted, it gives 32767, then 3 and 4. It can give fewer than wanted, and
    // store refuses the batch in that case.
    ResultSet rs = db.query(QStringLiteral("SELECT ID FROM TB_MstData"));
    QSet<qint64> taken;
    qint64 highest = 0;
    while (rs.next()) {
        const qint64 id = rs.integer(0);
        taken.insert(id);
        highest = std::max(highest, id);
    }
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    QList<qint16> ids;
    for (qint64 id = highest + 1; id <= HighestId && ids.size() < wanted; ++id)
        ids << qint16(id);
    for (qint64 id = 1; id <= HighestId && ids.size() < wanted; ++id) {
        // Only the gaps below the highest ID, since the first loop has already handed out the IDs
        // above it.
        if (!taken.contains(id) && id <= highest)
            ids << qint16(id);
    }
    return ids;
}

// One placeholder per field, in personFields order. The values built for each row must follow the
// same order.
QString insertText()
{
    QStringList columns;
    QStringList marks;
    for (const FieldInfo& f : personFields()) {
        columns << QLatin1String(f.column);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO TB_MstData (") + columns.join(QStringLiteral(" , ")) +
           QStringLiteral(") Values (") + marks.join(QStringLiteral(", ")) + u')';
}

bool isDate(Field f)
{
    return f == Field::InsertTime || f == Field::LastUpdateTime;
}

} // namespace

DbResult<int> room(ContactDb& db)
{
    // Example: 100 distinct IDs in range leave 32667. An empty table yields a row with 0, and no
    // row at all also counts as 0.
    ResultSet rs = db.query(
        QStringLiteral("SELECT COUNT(DISTINCT ID) FROM TB_MstData WHERE ID BETWEEN 1 AND 32767"));
    const bool row = rs.next();
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return HighestId - int(row ? rs.integer(0) : 0);
}

DbResult<Outcome> store(ContactDb& db, const Batch& batch, const QString& today,
                        const std::function<bool(int, int)>& progress)
{
    Outcome outcome;
    // The number of steps reported to progress. Added and filled people count alike.
    const int total = int(batch.added.size() + batch.filled.size());
    if (!db.beginTransaction())
        return DbFailure{db.lastError()};
    // Each failure after BEGIN rolls back first, so nothing of the batch stays behind.
    const auto fail = [&db](const QString& error) -> DbResult<Outcome> {
        db.rollback();
        return DbFailure{error};
    };

    const auto ids = freeIds(db, int(batch.added.size()));
    if (!ids)
        return fail(ids.error());
    if (ids->size() < batch.added.size())
        return fail(QStringLiteral("登録できる人数（３２７６７人）を超えるため、取り込めません。"));

    QVariant newPlaceCode;
    if (!batch.newPlace.isEmpty()) {
        PlaceStore places(db);
        const auto code = places.nextCode();
        if (!code)
            return fail(code.error());
        // The call worked but found no unused place code.
        if (!*code)
            return fail(QStringLiteral("出会った場所をこれ以上登録できません。"));
        if (const DbStatus added = places.add(**code, batch.newPlace); !added)
            return fail(added.error());
        newPlaceCode = int(**code);
    }

    int done = 0;
    const auto step = [&]() {
        ++done;
        // Calls progress only on every hundredth step. With 250 steps it is called at 100 and 200,
        // and then the final call below gives 250 of 250.
        return !progress || done % 100 != 0 || progress(done, total);
    };

    SyncState::Marks marks(db);
    // A failure to read the marks' status ends the batch before any row is written.
    if (const DbStatus read = marks.status(); !read)
        return fail(read.error());
    // One prepared INSERT is reused for every new person.
    ContactDb::Prepared insert(db, insertText());
    for (qsizetype i = 0; i < batch.added.size(); ++i) {
        const Person& person = batch.added[i];
        const qint16 id = (*ids)[i];
        QVariantList values;
        values.reserve(FieldCount);
        for (const FieldInfo& f : personFields()) {
            if (f.field == Field::Id)
                values << int(id);
            else if (f.field == Field::Place && person.value(Field::Place).isNull())
                values << newPlaceCode;
            else if (f.field == Field::InsertTime && person.text(f.field).isEmpty())
                values << today;
            else if (const QVariant v = person.value(f.field); v.isValid())
                values << v;
            else
                // A text the file did not give is stored empty, as the editor stores it: the
                // readers of the file test for ''.
                values << (QLatin1String(f.type).startsWith(u"TEXT") ? QVariant(QString())
                                                                     : QVariant());
        }
        if (!insert.run(values))
            return fail(db.lastError());
        if (const DbStatus marked = marks.changed(id); !marked)
            return fail(marked.error());
        outcome.added << id;
        if (!step()) {
            db.rollback();
            return Outcome{{}, 0, true};
        }
    }

    for (const auto& [id, incoming] : batch.filled) {
        QStringList sets;
        QVariantList values;
        for (const FieldInfo& f : personFields()) {
            // The ID, sex, place and dates are never filled in. A field the file left empty has
            // nothing to fill with.
            if (f.field == Field::Id || f.field == Field::Sex || f.field == Field::Place ||
                isDate(f.field) || incoming.text(f.field).isEmpty())
                continue;
            const QLatin1String column(f.column);
            // The CASE keeps a stored non-empty value. The ? takes the file's value only where the
            // column is NULL or ''.
            sets << column + QStringLiteral(" = CASE WHEN ") + column +
                        QStringLiteral(" IS NULL OR ") + column +
                        QStringLiteral(" = '' THEN ? ELSE ") + column + QStringLiteral(" END");
            values << incoming.value(f.field);
        }
        if (!sets.isEmpty()) {
            // Changed only when some field was empty: the date of the change says so.
            QStringList empties;
            for (const FieldInfo& f : personFields()) {
                if (f.field == Field::Id || f.field == Field::Sex || f.field == Field::Place ||
                    isDate(f.field) || incoming.text(f.field).isEmpty())
                    continue;
                empties << QStringLiteral("(") + QLatin1String(f.column) +
                               QStringLiteral(" IS NULL OR ") + QLatin1String(f.column) +
                               QStringLiteral(" = '')");
            }
            sets << QStringLiteral("LastUpdateTime = ?");
            // The bound values follow the text's order: the CASE values, then LastUpdateTime, then
            // the ID. The empties bind nothing.
            values << today << id;
            if (!db.execute(QStringLiteral("UPDATE TB_MstData SET ") +
                                sets.join(QStringLiteral(" , ")) +
                                QStringLiteral(" WHERE ID = ? AND (") +
                                empties.join(QStringLiteral(" OR ")) + u')',
                            values))
                return fail(db.lastError());
            // Because of the WHERE on empties, a row changes only when it had at least one empty
            // field to fill. Only then is the person marked and counted.
            if (db.changes() > 0) {
                if (const DbStatus marked = marks.changed(id); !marked)
                    return fail(marked.error());
                ++outcome.filled;
            }
        }
        if (!step()) {
            db.rollback();
            return Outcome{{}, 0, true};
        }
    }

    if (progress && !progress(total, total)) {
        db.rollback();
        return Outcome{{}, 0, true};
    }
    // A failed COMMIT still goes through fail, which rolls back.
    if (!db.commit())
        return fail(db.lastError());
    return outcome;
}

} // namespace PeopleImport
