#pragma once

#include "core/ContactId.h"
#include "core/TextRows.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class ContactDb;
class ResultSet;

// The queries that fill the program's lists.
namespace Listing
{

// The people of one listing, in list order: what each row shows, whose row it is, and the
// index row (SearchText::section) of the text it is ordered by.
struct ContactRows {
    TextRows texts; // contactText(nickname, name)
    QList<ContactId> ids;
    QByteArray sections;
};

enum class ListOrder {
    ByNickname, // the nickname in Japanese order
    ByReading,  // the reading (ふりがな), else the nickname; people with neither last
};

// The people for a sex filter (1 men, 2 women, 3 everybody) and a meeting place (or every
// place, for the all-places code), in Japanese order. Nothing, with the engine's message in
// `error`, when the query fails.
std::optional<ContactRows> contacts(ContactDb& db, qint16 filter, qint16 placeCode,
                                    ListOrder order = ListOrder::ByNickname,
                                    QString* error = nullptr);

// One person's stored row with the name of their meeting place (empty when the code names no
// place: the person's own columns are read whatever the place); no row when the person is gone.
ResultSet contactWithPlace(ContactDb& db, ContactId id);

// How a person appears in a list: the nickname, followed by " ( name ) " when there is a name.
QString contactText(const QString& nickName, const QString& name);

// Walks every meeting place in name order and hands each name and code (as decimal text) to
// `append`. The three place lists of the program are all filled through here.
bool forEachPlace(ContactDb& db,
                  const std::function<void(const QString& name, const QString& code)>& append);

} // namespace Listing
