#pragma once

#include "core/ContactId.h"
#include "core/Person.h"
#include "db/ComingBirthdays.h"
#include "db/DbResult.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class ContactDb;

// The people: every statement on their table that a window needs.
class ContactStore
{
public:
    explicit ContactStore(ContactDb& db) : m_db(db) {}

    // One person's stored row with the name of their meeting place (empty when the code names
    // no place: the person's own columns are read whatever the place); nothing when the
    // person is gone.
    DbResult<std::optional<Person>> person(ContactId id);

    // Everybody's stored row with their ID and place's name, in the order the file holds them.
    DbResult<QList<Person>> everybody();

    // The nicknames of the people whose birthday is `today`'s month and day, in the order the
    // file holds them.
    DbResult<QStringList> birthdaysOn(const QDate& today);

    // The people whose birthday falls from `today` to `days` days later, both included: in
    // order of the days left, then of nickname in Japanese order, then of ID. Somebody born
    // on 29 February has the birthday on 1 March in a year without that day. People not yet
    // one year old on the day are left out; birthdays no date can be read from are only
    // counted.
    DbResult<ComingBirthdays> comingBirthdays(const QDate& today, int days = 30);

    // The ID for a new person: one above the highest, or, past the largest 16-bit ID, the
    // smallest free one. Nothing when every ID is taken.
    DbResult<std::optional<qint16>> nextId();
    // Stores a new person under `id` (the person's own ID is not looked at), created `today`.
    DbStatus insert(qint16 id, const Person& person, const QString& today);
    // Stores a person's changed fields, changed `today`; the meeting place only when
    // `withPlace` (a text that names no place keeps the stored one).
    DbStatus update(ContactId id, const Person& person, bool withPlace, const QString& today);
    DbStatus remove(ContactId id);

    // The people whose name holds kanji and who have no reading, in the order the file holds
    // them.
    struct Unread {
        ContactId id = 0;
        QString nickName;
        QString name;
    };
    DbResult<QList<Unread>> peopleWithoutReading();
    // Stores readings, all or none, each only while the person still has none, changed `today`.
    // How many people took one.
    DbResult<int> setReadings(const QList<std::pair<ContactId, QString>>& readings,
                              const QString& today);

    // Empties one photo path (slot 0–2) of a stored person, with `today` as the date of the
    // change, only while the row still holds `path`: a path the user has just chosen in the
    // editor is not in the file yet and must not change it.
    DbStatus clearPhotoPath(ContactId id, int slot, const QString& path, const QString& today);

private:
    ContactDb& m_db;
};
