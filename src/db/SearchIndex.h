#pragma once

#include "core/ContactId.h"
#include "core/TextRows.h"
#include "db/DbResult.h"

#include <QHash>
#include <QStringList>

class ContactDb;

// What the search field looks in, for every person: the nickname, name, reading, the note on
// the meeting place, address, remarks, mail and homepage addresses, folded as SearchText
// compares them, and the digits of the four phone numbers. Read from the file in one pass the
// first time a search needs it and kept until the people change.
class SearchIndex
{
public:
    DbStatus build(ContactDb& db);
    bool isBuilt() const { return m_built; }
    void clear();

    // Whether the person's fields hold every word (each folded by SearchText::words); a person
    // the index does not know matches nothing.
    bool matches(ContactId id, const QStringList& words) const;

private:
    TextRows m_texts;
    QHash<ContactId, qsizetype> m_rowOf;
    bool m_built = false;
};
