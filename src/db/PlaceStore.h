#pragma once

#include "db/DbResult.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class ContactDb;

// The code the main window's place filter uses for every place; never given to a place.
inline constexpr qint16 AllPlacesCode = 999;

// The meeting places: what the manager reads and changes. Codes are bound as the list holds
// them (a stored code may be anything the file holds).
class PlaceStore
{
public:
    explicit PlaceStore(ContactDb& db) : m_db(db) {}

    // The highest code a place can get: the main window carries codes as 16-bit integers.
    static constexpr int HighestCode = 32767;

    struct Person {
        QString nickName;
        QString name;
    };
    // Everybody filed under a place, in the order the file holds them.
    DbResult<QList<Person>> peopleOf(const QVariant& code);
    // How many people are filed under a place.
    DbResult<int> countPeople(const QVariant& code);

    // The code for a new place: one above the highest stored code, 1 for the first place,
    // never the code of every place. Nothing when no code is left.
    DbResult<std::optional<qint16>> nextCode();
    DbStatus add(qint16 code, const QString& name);
    DbStatus rename(const QVariant& code, const QString& name);

    enum class Removal {
        Removed,
        CountChanged, // somebody was filed there or left since it was counted: nothing changed
    };
    // Deletes a place and its people together, or nothing: only while the place still has
    // the `people` the user was told of (counted again under the write lock).
    DbResult<Removal> removeWithPeople(const QVariant& code, int people);

private:
    ContactDb& m_db;
};
