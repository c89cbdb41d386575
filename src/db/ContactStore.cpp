#include "db/ContactStore.h"

#include "core/DateText.h"
#include "db/ContactDb.h"
#include "db/JapaneseOrder.h"
#include "db/Listing.h"
#include "db/ReadingSuggester.h"
#include "db/SyncState.h"

#include <QVariantList>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// The month and day of `year` on which somebody born on `month`/`day` turns a year older:
// 1 March stands in for a 29 February the year does not have, since the age counts from the
// day after 28 February then.
std::pair<int, int> birthdayIn(int year, int month, int day)
{
    if (month == 2 && day == 29 && !QDate::isLeapYear(year))
        return {3, 1};
    return {month, day};
}

// Runs one change of one person and its mark for the sync together: both are stored or
// neither. The mark follows only when the statement changed a row. A savepoint: on its own it
// is a transaction that takes the write lock with the change, as the single statement did;
// inside the sync's transaction it is part of that.
template <typename Mark>
DbStatus changeAndMark(ContactDb& db, const QString& sql, const QVariantList& values, Mark mark)
{
    if (!db.execute(QStringLiteral("SAVEPOINT PersonChange")))
        return DbFailure{db.lastError()};
    DbStatus done = db.execute(sql, values) ? DbStatus(Done{}) : DbFailure{db.lastError()};
    if (done && db.changes() > 0)
        done = mark();
    if (done && !db.execute(QStringLiteral("RELEASE PersonChange")))
        done = DbFailure{db.lastError()};
    if (!done) {
        db.execute(QStringLiteral("ROLLBACK TO PersonChange"));
        db.execute(QStringLiteral("RELEASE PersonChange"));
    }
    return done;
}

} // namespace

DbStatus ContactStore::clearPhotoPath(ContactId id, int slot, const QString& path,
                                      const QString& today)
{
    // The column name is one of three the program chooses; every value is bound.
    const QString column = QStringLiteral("Image") + QString::number(slot);
    const QString sql = QStringLiteral("UPDATE TB_MstData SET  ") + column +
                        QStringLiteral(" = '' , LastUpdateTime = ? Where ID = ? AND ") + column +
                        QStringLiteral(" = ?");
    return changeAndMark(m_db, sql, {today, id, path},
                         [&] { return SyncState::markChanged(m_db, id); });
}

DbResult<std::optional<Person>> ContactStore::person(ContactId id)
{
    ResultSet rs = Listing::contactWithPlace(m_db, id);
    if (!rs.next()) {
        if (!rs.ok())
            return DbFailure{rs.errorText()};
        return std::optional<Person>();
    }
    Person person;
    for (const FieldInfo& f : personFields())
        person.set(f.field, rs.value(QLatin1String(f.column)));
    person.placeName = rs.text(QStringLiteral("ContactPositionNM"));
    return std::optional<Person>(std::move(person));
}

DbResult<QList<Person>> ContactStore::everybody()
{
    ResultSet rs = m_db.query(
        QStringLiteral("SELECT TB_MstData.* , TB_ContactPosition.ContactPositionNM FROM TB_MstData "
                       "LEFT JOIN TB_ContactPosition ON TB_ContactPosition.ContactPositionCD "
                       "= TB_MstData.ContactPositionCD"));
    QList<Person> people;
    while (rs.next()) {
        Person person;
        for (const FieldInfo& f : personFields())
            person.set(f.field, rs.value(QLatin1String(f.column)));
        person.placeName = rs.text(QStringLiteral("ContactPositionNM"));
        people << std::move(person);
    }
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return people;
}

DbResult<QStringList> ContactStore::birthdaysOn(const QDate& today)
{
    ResultSet rs =
        m_db.query(QStringLiteral("SELECT NICKNAME,BIRTHDAY FROM TB_MstData WHERE Birthday <> ''"));
    QStringList names;
    while (rs.next()) {
        // Most texts are ruled out from the engine's bytes, before the date is read.
        if (!DateText::mayFallOn(rs.utf8(1), today.month(), today.day()))
            continue;
        const std::optional<QDate> birthday = DateText::parse(rs.string(1));
        if (birthday && birthday->month() == today.month() && birthday->day() == today.day())
            names << rs.string(0);
    }
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return names;
}

DbResult<ComingBirthdays> ContactStore::comingBirthdays(const QDate& today, int days)
{
    ResultSet rs = m_db.query(
        QStringLiteral("SELECT ID, NickName, Birthday FROM TB_MstData WHERE Birthday <> ''"));
    ComingBirthdays coming;
    // Every stored birthday is read, straight from the engine's bytes: the common form needs
    // no string made of it.
    int todayYear, todayMonth, todayDay;
    today.getDate(&todayYear, &todayMonth, &todayDay);
    int lastYear, lastMonth, lastDay;
    today.addDays(days).getDate(&lastYear, &lastMonth, &lastDay);
    while (rs.next()) {
        const std::optional<DateText::DateParts> born = DateText::parseParts(rs.utf8(2));
        if (!born) {
            ++coming.unreadable;
            continue;
        }
        int year = todayYear;
        std::pair<int, int> monthDay = birthdayIn(year, born->month, born->day);
        if (monthDay < std::pair(todayMonth, todayDay))
            monthDay = birthdayIn(++year, born->month, born->day);
        // Most fall outside the days asked for: ruled out on the numbers, before any date is
        // built.
        if (std::tuple(year, monthDay.first, monthDay.second) >
            std::tuple(lastYear, lastMonth, lastDay))
            continue;
        const QDate celebrated(year, monthDay.first, monthDay.second);
        const qint64 daysLeft = today.daysTo(celebrated);
        const int bornYear = born->year;
        // Whole years, as the card counts them: the day is the month and day of birth, or the
        // first day after them, so a whole year more has always passed on it.
        const int turning = year - bornYear;
        if (turning < 1)
            continue;
        // Only the few people in range need their nickname read.
        coming.people.append({.id = rs.integer(0),
                              .nickName = rs.string(1),
                              .born = QDate(born->year, born->month, born->day),
                              .celebrated = celebrated,
                              .daysLeft = int(daysLeft),
                              .turning = turning});
    }
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    // One sort key a person rather than a collation call per comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(coming.people.size()));
    for (const ComingBirthday& b : std::as_const(coming.people))
        keys.push_back(JapaneseOrder::collator().sortKey(b.nickName));
    std::vector<qsizetype> order(size_t(coming.people.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        const ComingBirthday& a = coming.people[x];
        const ComingBirthday& b = coming.people[y];
        if (a.daysLeft != b.daysLeft)
            return a.daysLeft < b.daysLeft;
        if (const int byKey = keys[size_t(x)].compare(keys[size_t(y)]))
            return byKey < 0;
        // Where the collation calls two nicknames equal, their code points decide, as in the
        // lists.
        if (const int byCode = a.nickName.compare(b.nickName))
            return byCode < 0;
        return a.id < b.id;
    });
    ComingBirthdays sorted;
    sorted.unreadable = coming.unreadable;
    sorted.people.reserve(coming.people.size());
    for (const qsizetype i : order)
        sorted.people.append(std::move(coming.people[i]));
    return sorted;
}

DbResult<QList<ContactStore::Unread>> ContactStore::peopleWithoutReading()
{
    ResultSet rs = m_db.query(
        QStringLiteral("SELECT ID , NickName , Name FROM TB_MstData WHERE Name <> '' AND "
                       "(Furigana IS NULL OR Furigana = '')"));
    QList<Unread> people;
    while (rs.next()) {
        const QString name = rs.string(2);
        if (ReadingSuggester::hasKanji(name))
            people.append({rs.integer(0), rs.string(1), name});
    }
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    return people;
}

DbResult<int> ContactStore::setReadings(const QList<std::pair<ContactId, QString>>& readings,
                                        const QString& today)
{
    if (!m_db.beginTransaction())
        return DbFailure{m_db.lastError()};
    SyncState::Marks marks(m_db);
    if (const DbStatus read = marks.status(); !read) {
        m_db.rollback();
        return DbFailure{read.error()};
    }
    int stored = 0;
    for (const auto& [id, reading] : readings) {
        // A reading typed meanwhile in another window stays.
        if (!m_db.execute(QStringLiteral("UPDATE TB_MstData SET Furigana = ? , LastUpdateTime = ? "
                                         "WHERE ID = ? AND (Furigana IS NULL OR Furigana = '')"),
                          {reading, today, id})) {
            const QString error = m_db.lastError();
            m_db.rollback();
            return DbFailure{error};
        }
        const int changed = m_db.changes();
        if (changed > 0) {
            if (const DbStatus marked = marks.changed(id); !marked) {
                m_db.rollback();
                return DbFailure{marked.error()};
            }
        }
        stored += changed;
    }
    if (!m_db.commit()) {
        const QString error = m_db.lastError();
        m_db.rollback();
        return DbFailure{error};
    }
    return stored;
}

DbResult<std::optional<qint16>> ContactStore::nextId()
{
    ResultSet rs =
        m_db.query(QStringLiteral("SELECT Max(TB_MstData.ID) AS MAXID FROM TB_MstData;"));
    const bool gotRow = rs.next();
    if (!rs.ok())
        return DbFailure{rs.errorText()};
    if (!gotRow || rs.value(QStringLiteral("MAXID")).isNull())
        return std::optional<qint16>(1);
    const qint64 max = rs.value(QStringLiteral("MAXID")).toLongLong();
    if (max < 32767)
        return std::optional<qint16>(qint16(max + 1));
    rs = ResultSet();
    // IDs are 16-bit: past the largest, the smallest free one is given out again.
    ResultSet ids = m_db.query(QStringLiteral(
        "SELECT DISTINCT ID FROM TB_MstData WHERE ID BETWEEN 1 AND 32767 ORDER BY ID"));
    qint64 expected = 1;
    while (ids.next()) {
        if (ids.value(0).toLongLong() != expected)
            break;
        ++expected;
    }
    if (!ids.ok())
        return DbFailure{ids.errorText()};
    if (expected <= 32767)
        return std::optional<qint16>(qint16(expected));
    return std::optional<qint16>();
}

DbStatus ContactStore::insert(qint16 id, const Person& person, const QString& today)
{
    // Every column in the table's order; the date of the last change stays empty until the
    // first change.
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const FieldInfo& f : personFields()) {
        columns << QLatin1String(f.column);
        if (f.field == Field::LastUpdateTime) {
            marks << QStringLiteral("''");
            continue;
        }
        marks << QStringLiteral("?");
        values << (f.field == Field::Id           ? QVariant(int(id))
                   : f.field == Field::InsertTime ? QVariant(today)
                                                  : person.value(f.field));
    }
    const QString sql = QStringLiteral("INSERT INTO TB_MstData (") +
                        columns.join(QStringLiteral(" , ")) + QStringLiteral(") Values (") +
                        marks.join(QStringLiteral(", ")) + u')';
    return changeAndMark(m_db, sql, values, [&] { return SyncState::markChanged(m_db, id); });
}

DbStatus ContactStore::update(ContactId id, const Person& person, bool withPlace,
                              const QString& today)
{
    QStringList sets;
    QVariantList values;
    for (const FieldInfo& f : personFields()) {
        if (f.field == Field::Id || f.field == Field::InsertTime ||
            (f.field == Field::Place && !withPlace))
            continue;
        sets << QLatin1String(f.column) + QStringLiteral(" = ?");
        values << (f.field == Field::LastUpdateTime ? QVariant(today) : person.value(f.field));
    }
    values << id;
    const QString sql = QStringLiteral("UPDATE TB_MstData SET ") +
                        sets.join(QStringLiteral(" , ")) + QStringLiteral(" Where ID = ?");
    return changeAndMark(m_db, sql, values, [&] { return SyncState::markChanged(m_db, id); });
}

DbStatus ContactStore::remove(ContactId id)
{
    return changeAndMark(m_db, QStringLiteral("DELETE FROM TB_MstData WHERE ID = ?"), {id},
                         [&] { return SyncState::markDeleted(m_db, id); });
}
