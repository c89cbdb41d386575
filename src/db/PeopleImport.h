#pragma once

#include "core/ContactId.h"
#include "core/Person.h"
#include "db/DbResult.h"

#include <QList>
#include <QString>
#include <functional>
#include <utility>

class ContactDb;

// People brought in from another program's file, stored in one transaction: everybody or
// nobody.
namespace PeopleImport
{

struct Batch {
    // A meeting place to make first, or empty. People whose place code is null are filed there.
    QString newPlace;
    // New people. Their dates are kept when the file gave them; else they are created today.
    QList<Person> added;
    // Stored people with the fields to write where theirs are empty.
    QList<std::pair<ContactId, Person>> filled;
};

struct Outcome {
    // The IDs the new people got, in their order.
    QList<ContactId> added;
    // How many stored people took at least one field.
    int filled = 0;
    // The user stopped it: nothing was stored.
    bool cancelled = false;
};

// How many new people the book can still take (IDs are 16-bit).
DbResult<int> room(ContactDb& db);

// `progress(done, total)` is called now and then; when it answers false, everything is rolled
// back and the outcome says cancelled. More people than room() is a failure with nothing stored.
DbResult<Outcome> store(ContactDb& db, const Batch& batch, const QString& today,
                        const std::function<bool(int done, int total)>& progress = {});

} // namespace PeopleImport
