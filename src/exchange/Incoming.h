#pragma once

#include "core/ContactId.h"
#include "core/Person.h"

#include <QByteArray>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <optional>

// A person read from another program's file, on the way into the book: the fields as this book
// keeps them, and what the import window must still decide or show.
struct Incoming {
    // The fields. Sex is set only when the file says it; the meeting place's code never (the
    // window chooses it from `places`); the dates only when the file carries them.
    Person person;
    // Meeting-place names the file gives (vCard CATEGORIES, the CSV's place column): the first
    // that names a place of the book is their place.
    QStringList places;

    struct Photo {
        QByteArray data; // the picture itself, or
        QString path;    // a picture file on this computer to copy
        QString suffix;  // "jpg", "png": the file's ending
    };
    // At most three, in the order of the photo slots.
    QList<Photo> photos;

    // What the preview tells about this person, one short sentence each: what was cut, what
    // went into 備考, what was left out.
    QStringList notes;
    // Where in the file the person stands, for the preview: the card's or line's number.
    int position = 0;
    // The reading is a suggestion of the program's, not the file's.
    bool readingSuggested = false;
    // What has no field of its own goes into 備考 (an import), or stays on the card (a sync).
    bool extrasToRemarks = true;

    bool hasNickname() const { return !person.text(Field::NickName).isEmpty(); }
    // Appends a line "label：text" to 備考, line breaks as the book stores them.
    void addToRemarks(const QString& label, const QString& text);
};

// Makes every text one the book can hold: characters it cannot store are taken out, and a text
// longer than its field is cut there with the whole text added to 備考 (備考 itself is only
// cut). Each change is noted. Runs once, when every field is filled.
void fitToFields(Incoming& incoming);

// A person of the book as the duplicate check sees them.
struct Stored {
    ContactId id = 0;
    Person person;
};

// Finds the stored people an incoming person looks like: the same name and reading (both
// given; blanks, widths and kana kinds aside), the same mail address (letter case aside), or
// the same phone number (digits only, at least six of them).
class LookAlikes
{
public:
    explicit LookAlikes(const QList<Stored>& stored);
    // In the order of the book, each once.
    QList<ContactId> of(const Incoming& incoming) const;

private:
    QMultiHash<QString, ContactId> m_keys;
    QList<ContactId> m_order;
};

// Fills the fields that are empty in `stored` from `incoming`: what "fill the empty fields of
// the existing person" stores. Sex, place and dates stay.
Person filledFrom(const Person& stored, const Person& incoming);
