#include "db/Listing.h"

#include "core/SearchText.h"
#include "db/ContactDb.h"
#include "db/JapaneseOrder.h"
#include "db/PlaceStore.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Listing
{

std::optional<ContactRows> contacts(ContactDb& db, qint16 filter, qint16 placeCode, ListOrder order,
                                    QString* error)
{
    const bool byReading = order == ListOrder::ByReading;
    QString sql = byReading
                      ? QStringLiteral("SELECT ID , NickName , Name , Furigana FROM TB_MstData ")
                      : QStringLiteral("SELECT ID , NickName , Name FROM TB_MstData ");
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

    // Each row's text is made once, straight from the engine's UTF-8, and its first
    // `nickLength` characters are the nickname: the list of tens of thousands is read at every
    // start, so the rows' texts are kept end to end. In reading order a row's reading, when it
    // has one, is kept beside it and decides its place instead.
    TextRows texts;
    TextRows readings;
    QList<ContactId> ids;
    std::vector<qsizetype> nickLength;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    std::vector<QChar> buffer;
    while (rs.next()) {
        const std::string_view nick = rs.utf8(1);
        const std::string_view name = rs.utf8(2);
        // UTF-16 never takes more units than UTF-8 takes bytes.
        buffer.resize(nick.size() + name.size() + 6);
        QChar* const begin = buffer.data();
        QChar* end = decoder.appendToBuffer(begin, QByteArrayView(nick.data(), nick.size()));
        nickLength.push_back(end - begin);
        if (!name.empty()) {
            end = std::copy_n(u" ( ", 3, end);
            end = decoder.appendToBuffer(end, QByteArrayView(name.data(), name.size()));
            end = std::copy_n(u" ) ", 3, end);
        }
        texts.append(QStringView(begin, end));
        ids.append(rs.integer(0));
        if (byReading) {
            const std::string_view reading = rs.utf8(3);
            buffer.resize(reading.size());
            readings.append(QStringView(
                buffer.data(), decoder.appendToBuffer(
                                   buffer.data(), QByteArrayView(reading.data(), reading.size()))));
        }
    }
    if (!rs.ok()) {
        if (error)
            *error = rs.errorText();
        return std::nullopt;
    }

    // Sorting here rather than with ORDER BY and the collation: one sort key per distinct
    // text ordered by (the nickname, or the reading) instead of a collation call per
    // comparison, which matters for lists of tens of thousands. The order is the collation's;
    // people with the same text keep the order in which the file holds them. A group's people
    // are chained through `nextOf` in file order.
    const auto count = size_t(texts.size());
    auto keyOf = [&](size_t row) {
        QStringView key = byReading ? readings.at(qsizetype(row)) : QStringView();
        if (key.isEmpty())
            key = texts.at(qsizetype(row)).first(nickLength[row]);
        return std::u16string_view(key.utf16(), size_t(key.size()));
    };
    std::unordered_map<std::u16string_view, size_t> groupOf;
    groupOf.reserve(count);
    std::vector<size_t> firstOf, lastOf, nextOf(count, SIZE_MAX);
    for (size_t row = 0; row < count; ++row) {
        const auto [it, added] = groupOf.try_emplace(keyOf(row), firstOf.size());
        if (added) {
            firstOf.push_back(row);
            lastOf.push_back(row);
        } else {
            nextOf[lastOf[it->second]] = row;
            lastOf[it->second] = row;
        }
    }
    groupOf = {};
    const QCollator& collator = JapaneseOrder::collator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(firstOf.size());
    for (const size_t first : firstOf)
        keys.push_back(collator.sortKey(QStringView(keyOf(first)).toString()));
    std::vector<size_t> groups(firstOf.size());
    std::iota(groups.begin(), groups.end(), size_t(0));
    std::sort(groups.begin(), groups.end(), [&](size_t a, size_t b) {
        if (byReading) {
            // People with neither a reading nor a nickname come last.
            const bool aEmpty = keyOf(firstOf[a]).empty();
            const bool bEmpty = keyOf(firstOf[b]).empty();
            if (aEmpty != bEmpty)
                return bEmpty;
        }
        const int byKey = keys[a].compare(keys[b]);
        if (byKey != 0)
            return byKey < 0;
        return keyOf(firstOf[a]) < keyOf(firstOf[b]);
    });

    ContactRows sorted;
    sorted.texts.reserve(texts.size(), texts.characters());
    sorted.ids.reserve(ids.size());
    sorted.sections.reserve(ids.size());
    for (const size_t group : groups) {
        const auto section = char(SearchText::section(QStringView(keyOf(firstOf[group]))));
        for (size_t row = firstOf[group]; row != SIZE_MAX; row = nextOf[row]) {
            sorted.texts.append(texts.at(qsizetype(row)));
            sorted.ids.append(ids[qsizetype(row)]);
            sorted.sections.append(section);
        }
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
