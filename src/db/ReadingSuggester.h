#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class ContactDb;
namespace NameReadings
{
struct Paths;
class Dictionaries;
} // namespace NameReadings

// Readings (ふりがな) to offer for a kanji name, best first: the reading the user typed through
// the input method, then readings this book already gives to the same names, then the
// system's dictionaries. Duplicates (blanks aside) are dropped.
class ReadingSuggester
{
public:
    explicit ReadingSuggester(ContactDb& db);

    // At most `limit` readings in hiragana, family and given name separated by a blank; none
    // for a name without kanji.
    QStringList suggest(const QString& name, const QString& typed = QString(), int limit = 8);

    // Whether a text holds a kanji (the names readings are offered for).
    static bool hasKanji(QStringView text);

    // The dictionaries of the whole run, loaded on another thread from their first use.
    static NameReadings::Dictionaries& dictionaries();
    // Where they are read from from now on (tests run without them).
    static void useDictionaryPaths(const NameReadings::Paths& paths);

private:
    void learn();
    QStringList taught(const QString& name) const;

    ContactDb& m_db;
    bool m_learned = false;
    // Reading counts of the names stored with a reading: whole names, family and given names.
    QHash<QString, QHash<QString, int>> m_whole;
    QHash<QString, QHash<QString, int>> m_family;
    QHash<QString, QHash<QString, int>> m_given;
};
