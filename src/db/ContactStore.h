#pragma once

#include "core/ContactId.h"
#include "db/DbResult.h"

#include <QString>

class ContactDb;

// The people: every statement on their table that a window needs.
class ContactStore
{
public:
    explicit ContactStore(ContactDb& db) : m_db(db) {}

    // Empties one photo path (slot 0–2) of a stored person, with `today` as the date of the
    // change, only while the row still holds `path`: a path the user has just chosen in the
    // editor is not in the file yet and must not change it.
    DbStatus clearPhotoPath(ContactId id, int slot, const QString& path, const QString& today);

private:
    ContactDb& m_db;
};
