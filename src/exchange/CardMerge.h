#pragma once

#include "core/Person.h"
#include "exchange/VCard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Bringing a person and the card a server holds for them together, without losing what either
// side holds: the upload keeps every property the book has no field for, and a field changed on
// both sides to different values is a conflict, never decided silently.
namespace CardMerge
{

// A person as the book compares them: the card's fields as the book would store them (fitted to
// the widths; what has no field left on the card), and the photos' bytes.
struct Fields {
    Person person;
    QList<QByteArray> photos;
};
Fields fieldsOf(const VCard::Card& card);

// The card to upload: the last card the server returned, with each of the book's fields that
// differs from it written over the properties that carry it (the first TEL of each kind, the
// first two EMAIL and URL, the first ADR, the place among the CATEGORIES, …). Everything else
// on the card — a third mail address, a company, extra numbers, groups, unknown properties —
// stays as the server has it. With no server card yet, the card is the export's.
// `bookPlaces` are the book's meeting places: the person's place replaces any of them among the
// CATEGORIES.
VCard::Card forUpload(const VCard::Card& serverCard, const Person& person,
                      const QList<QByteArray>& photos, const QStringList& bookPlaces,
                      const QString& version);

// One field changed on both sides to different values.
struct Conflict {
    Field field;
    QString local;
    QString server;
};

struct Merged {
    Person person;              // the book's fields after the merge
    QList<Conflict> conflicts;  // the fields that keep the local value until the user chooses
    bool localChanged = false;  // something of the server's came in
    bool serverChanged = false; // something of the book's must go up
};

// Three-way, field by field: `base` is what both sides last agreed on, `local` the book's
// person now, `server` the server's card now. A field changed on one side only takes that
// side's value (an emptied field is a change like any other); changed on both to the same
// value, that value; to different values, a conflict that keeps the local value. Sex, place,
// dates and photos are fields like the others; the ID and the dates of the book are the book's.
Merged threeWay(const Person& base, const Person& local, const Person& server);

} // namespace CardMerge
