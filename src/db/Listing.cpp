#include "db/Listing.h"

#include "db/ContactDb.h"
#include "db/JapaneseOrder.h"
#include "db/PlaceStore.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

namespace Listing
{

std::optional<QList<ContactEntry>> contacts(ContactDb& db, qint16 filter, qint16 placeCode,
                                            QString* error)
{
    QString sql = QStringLiteral("SELECT ID , NickName , Name FROM TB_MstData ");
    QVariantList binds;
    QStringList conditions;
    if (filter == 1)
        conditions << QStringLiteral("SEX = 1");
    else if (filter == 2)
        conditions << QStringLiteral("SEX = 0");
    if (placeCode != AllPlacesCode) {
        conditions << QStringLiteral("ContactPositionCD = ?");
        binds << int(placeCode);
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")) + u' ';
    ResultSet rs = db.query(sql, binds);
    if (!rs.ok()) {
        if (error)
            *error = rs.errorText();
        return std::nullopt;
    }
    QList<ContactEntry> rows;
    while (rs.next())
        rows.append({rs.integer(0), rs.string(1), rs.string(2)});

    // Sorting here rather than with ORDER BY and the collation: one sort key per distinct
    // nickname instead of a collation call per comparison, which matters for lists of tens of
    // thousands. The order is the collation's; people with the same nickname keep the order in
    // which the file holds them.
    QHash<QString, qsizetype> groupOf;
    groupOf.reserve(rows.size());
    QStringList nicknames;
    std::vector<std::vector<qsizetype>> members;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto it = groupOf.constFind(rows[i].nickName);
        if (it == groupOf.cend()) {
            it = groupOf.insert(rows[i].nickName, nicknames.size());
            nicknames << rows[i].nickName;
            members.emplace_back();
        }
        members[size_t(*it)].push_back(i);
    }
    const QCollator& collator = JapaneseOrder::collator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(nicknames.size()));
    for (const QString& nick : nicknames)
        keys.push_back(collator.sortKey(nick));
    std::vector<qsizetype> order(size_t(nicknames.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = keys[size_t(a)].compare(keys[size_t(b)]);
        if (byKey != 0)
            return byKey < 0;
        return nicknames[a].compare(nicknames[b], Qt::CaseSensitive) < 0;
    });
    QList<ContactEntry> sorted;
    sorted.reserve(rows.size());
    for (qsizetype group : order) {
        for (qsizetype i : members[size_t(group)])
            sorted.append(std::move(rows[i]));
    }
    return sorted;
}

ResultSet contactWithPlace(ContactDb& db, ContactId id)
{
    return db.query(
        QStringLiteral("SELECT TB_MstData.* , TB_ContactPosition.ContactPositionNM FROM TB_MstData "
                       "LEFT JOIN TB_ContactPosition ON TB_ContactPosition.ContactPositionCD "
                       "= TB_MstData.ContactPositionCD WHERE ID = ?"),
        {id});
}

QString contactText(const QString& nickName, const QString& name)
{
    if (name.isEmpty())
        return nickName;
    return nickName + QStringLiteral(" ( ") + name + QStringLiteral(" ) ");
}

bool forEachPlace(ContactDb& db,
                  const std::function<void(const QString& name, const QString& code)>& append)
{
    ResultSet rs = db.query(QStringLiteral("SELECT * FROM TB_ContactPosition ORDER BY "
                                           "ContactPositionNM COLLATE ") +
                            ContactDb::japaneseCollation());
    if (!rs.ok())
        return false;
    while (rs.next()) {
        const QVariant code = rs.value(QStringLiteral("ContactPositionCD"));
        append(rs.text(QStringLiteral("ContactPositionNM")),
               code.isNull() ? QString() : QString::number(code.toLongLong()));
    }
    return true;
}

} // namespace Listing
