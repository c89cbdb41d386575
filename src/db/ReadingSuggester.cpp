/*
 * Offers readings for a kanji name from three sources, in order: the reading the caller passes,
 * readings learned from the names and readings already stored in the book, and candidates from
 * dictionaries shared by the whole process. learn() reads the book once per object into three
 * count tables: whole names, family names and given names. taught() turns those counts into
 * whole-name readings and family-plus-given combinations. suggest() adds the dictionary
 * candidates, moving ahead those that agree with a learned family or given reading, and drops
 * repeats compared without blanks. The dictionaries live in function-local statics, so every
 * suggester uses the same object.
 */
#include "db/ReadingSuggester.h"

#include "core/Log.h"
#include "core/NameReadings.h"
#include "db/ContactDb.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

namespace
{

// The paths set by useDictionaryPaths(); empty until then, in which case dictionaries() builds
// with default Paths.
std::optional<NameReadings::Paths>& chosenPaths()
{
    static std::optional<NameReadings::Paths> paths;
    return paths;
}

// The one Dictionaries object of the process, made on first use by dictionaries() and dropped by
// useDictionaryPaths().
std::unique_ptr<NameReadings::Dictionaries>& shared()
{
    static std::unique_ptr<NameReadings::Dictionaries> dictionaries;
    return dictionaries;
}

bool isBlank(QChar c)
{
    // U+3000 is the full-width space, so a name typed with either kind of blank splits the same
    // way.
    return c == u' ' || c == u'\u3000';
}

// A name or reading cut at its blank into two parts; nothing when it has not exactly one run
// of blanks inside.
std::optional<std::pair<QString, QString>> twoParts(const QString& text)
{
    const QString simple = text.trimmed();
    qsizetype first = -1;
    for (qsizetype i = 0; i < simple.size(); ++i) {
        if (isBlank(simple[i])) {
            first = i;
            break;
        }
    }
    if (first <= 0)
        return std::nullopt;
    qsizetype second = first;
    while (second < simple.size() && isBlank(simple[second]))
        ++second;
    const QString rest = simple.mid(second);
    // A further blank after the first run means three or more parts, which are not split.
    if (rest.isEmpty() || std::any_of(rest.begin(), rest.end(), isBlank))
        return std::nullopt;
    return std::pair(simple.left(first), rest);
}

QString withoutBlanks(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (!isBlank(c))
            out.append(c);
    }
    return out;
}

// Readings by how often the book gives them, most often first.
QStringList byCount(const QHash<QString, int>& counts)
{
    // Ties go in text order, so the result does not depend on the hash's iteration order. Example:
    // {やまだ: 3, さんだ: 1} gives [やまだ, さんだ].
    QList<std::pair<QString, int>> list;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        list.append({it.key(), it.value()});
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList out;
    for (const auto& [reading, count] : list)
        out << reading;
    return out;
}

} // namespace

ReadingSuggester::ReadingSuggester(ContactDb& db) : m_db(db) {}

bool ReadingSuggester::hasKanji(QStringView text)
{
    // The unified ideographs with their extensions (those past U+FFFF too), the compatibility
    // ideographs, and the repeat mark 々.
    for (const char32_t c : text.toUcs4()) {
        // toUcs4 joins surrogate pairs, so extension ideographs are compared as single code
        // points.
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
            (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) || c == U'々')
            return true;
    }
    return false;
}

NameReadings::Dictionaries& ReadingSuggester::dictionaries()
{
    // Built on first use from the chosen paths, or from default Paths when none were set.
    if (!shared())
        shared() = std::make_unique<NameReadings::Dictionaries>(
            chosenPaths().value_or(NameReadings::Paths{}));
    // Called on every use, not only right after the object is made.
    shared()->startLoading();
    return *shared();
}

void ReadingSuggester::useDictionaryPaths(const NameReadings::Paths& paths)
{
    // The next dictionaries() call builds a fresh object from these paths.
    shared().reset();
    chosenPaths() = paths;
}

void ReadingSuggester::learn()
{
    // Set before reading, so a failed read is not retried by this object; counts read before the
    // failure are kept.
    m_learned = true;
    ResultSet rs = m_db.query(QStringLiteral(
        "SELECT Name , Furigana FROM TB_MstData WHERE Name <> '' AND Furigana <> ''"));
    while (rs.next()) {
        const QString name = rs.string(0);
        const QString reading = NameReadings::toHiragana(rs.string(1)).simplified();
        if (!hasKanji(name))
            continue;
        const auto names = twoParts(name);
        const auto readings = twoParts(reading);
        // Example: name "山田 太郎" with reading "ヤマダ タロウ" counts 山田 as やまだ, 太郎 as たろう, and 山田太郎 as
        // "やまだ たろう".
        if (names && readings) {
            ++m_family[names->first][readings->first];
            ++m_given[names->second][readings->second];
            ++m_whole[names->first + names->second][readings->first + u' ' + readings->second];
        } else {
            // A name or reading that does not split counts only as a whole, keyed by the name
            // without blanks.
            ++m_whole[withoutBlanks(name)][reading];
        }
    }
    if (!rs.ok())
        qCWarning(lcDatabase) << "readings of the book not read:" << rs.errorText();
}

QStringList ReadingSuggester::taught(const QString& name) const
{
    QStringList out;
    const QString whole = withoutBlanks(name);
    // Readings of the same whole name come first, most common first.
    out << byCount(m_whole.value(whole));
    // Every way of cutting the name into a family and a given name the book knows, or the
    // cut the user typed.
    QList<std::pair<QString, QString>> cuts;
    if (const auto parts = twoParts(name))
        cuts.append(*parts);
    else {
        // Example: "山田太郎" is tried as 山/田太郎, 山田/太郎 and 山田太/郎.
        for (qsizetype at = 1; at < whole.size(); ++at)
            cuts.append({whole.left(at), whole.mid(at)});
    }
    for (const auto& [family, given] : cuts) {
        const auto f = m_family.constFind(family);
        const auto g = m_given.constFind(given);
        // A cut counts only when the book knows readings for both halves.
        if (f == m_family.cend() || g == m_given.cend())
            continue;
        // Every family reading is paired with every given reading, the family's counts ordering
        // first; one reading may come from several cuts and is dropped again in suggest().
        for (const QString& fr : byCount(*f)) {
            for (const QString& gr : byCount(*g))
                out << fr + u' ' + gr;
        }
    }
    return out;
}

QStringList ReadingSuggester::suggest(const QString& name, const QString& typed, int limit)
{
    // Even a typed reading is not returned for a name without kanji.
    if (!hasKanji(name))
        return {};
    QStringList all;
    if (!typed.isEmpty())
        all << typed;
    // Learned on the first suggestion, so a suggester that is never asked reads nothing.
    if (!m_learned)
        learn();
    all << taught(name);
    NameReadings::Dictionaries& dictionary = dictionaries();
    // A name typed before the dictionaries are read waits for them a little, not for long.
    dictionary.waitUntilLoaded(300);
    // The dictionaries' readings that agree with a family or given name this book already
    // reads come before the others.
    QStringList fromDictionaries = dictionary.candidates(name, 64);
    const auto agrees = [this, &name](const QString& reading) {
        const auto readingParts = twoParts(reading);
        // A dictionary reading without exactly one blank cannot be matched part by part.
        if (!readingParts)
            return false;
        const QString whole = withoutBlanks(name);
        const auto nameParts = twoParts(name);
        // With a cut typed in the name, only that cut is tried and the loop breaks after one pass;
        // otherwise every cut is tried, as in taught(). A one-character name has no cut and never
        // agrees.
        for (qsizetype at = 1; at < whole.size(); ++at) {
            const QString family = nameParts ? nameParts->first : whole.left(at);
            const QString given = nameParts ? nameParts->second : whole.mid(at);
            if (m_family.value(family).contains(readingParts->first) ||
                m_given.value(given).contains(readingParts->second))
                return true;
            if (nameParts)
                break;
        }
        return false;
    };
    // stable_partition keeps the dictionaries' own order among the agreeing readings and among the
    // others.
    std::stable_partition(fromDictionaries.begin(), fromDictionaries.end(), agrees);
    all << fromDictionaries;
    QStringList out;
    QSet<QString> seen;
    for (const QString& reading : std::as_const(all)) {
        // Example: "やまだ たろう" and "やまだたろう" share a key; the first one kept wins, so a typed reading
        // beats learned and dictionary ones. Empty readings are skipped.
        const QString key = withoutBlanks(reading);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        out << reading;
        if (out.size() == limit)
            break;
    }
    return out;
}
