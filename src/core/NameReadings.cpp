#include "core/NameReadings.h"

#include <QFile>
#include <QSet>

#include <mecab.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace NameReadings
{

namespace
{

// What an ENAMDICT entry names, from its tags.
enum Tag : std::uint8_t {
    FamilyTag = 1,  // s
    GivenTag = 2,   // g, m, f
    UnknownTag = 4, // u: a person's name, family or given not yet known
    PlaceTag = 8,   // p: a place name too (most common family names are)
};

// One entry: the headword and its reading (hiragana), both in the text pool.
struct Entry {
    std::uint32_t key;
    std::uint32_t reading;
    std::uint8_t keyLength;
    std::uint8_t readingLength;
    std::uint8_t tags;
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

bool isKanji(QChar c)
{
    // 々 and 〆 are written within names as kanji are.
    return c.script() == QChar::Script_Han || c == u'々' || c == u'〆' || c == u'ヶ';
}

bool hasKanji(QStringView text)
{
    return std::any_of(text.begin(), text.end(), isKanji);
}

bool isKana(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3041 && u <= 0x309F) || (u >= 0x30A0 && u <= 0x30FF);
}

bool allKana(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isKana);
}

char16_t hiragana(char16_t c)
{
    if ((c >= u'ァ' && c <= u'ヶ') || c == u'ヽ' || c == u'ヾ')
        return char16_t(c - 0x60);
    return c;
}

QString withoutBlanks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            out += c;
    return out;
}

// One way MeCab cuts and reads a text: its tokens, where each ends (in UTF-16 units), and
// whether naist-jdic calls a token a family name (姓) or a given name (名).
struct Token {
    qsizetype end = 0;
    QString reading; // hiragana; empty when the dictionary gives none
    char kind = 0;   // 's' family name, 'g' given name, 0 anything else
};
using Path = std::vector<Token>;

QString pathReading(const Path& path)
{
    QString out;
    for (const Token& t : path)
        out += t.reading;
    return out;
}

bool readsEveryToken(const Path& path)
{
    return !path.empty() && std::all_of(path.begin(), path.end(),
                                        [](const Token& t) { return !t.reading.isEmpty(); });
}

// The reading of the tokens that end at or before `end`, or of those after it; null when
// `end` falls within a token.
QString readingBefore(const Path& path, qsizetype end)
{
    QString out;
    for (const Token& t : path) {
        if (t.end > end)
            return {};
        out += t.reading;
        if (t.end == end)
            return out;
    }
    return {};
}

// The n-th field of a comma-separated feature line, empty when it has fewer or it is "*".
std::string_view field(std::string_view features, int n)
{
    for (int i = 0; i < n; ++i) {
        const auto comma = features.find(',');
        if (comma == std::string_view::npos)
            return {};
        features.remove_prefix(comma + 1);
    }
    features = features.substr(0, features.find(','));
    return features == "*" ? std::string_view{} : features;
}

} // namespace

QString toHiragana(QStringView katakana)
{
    QString out(katakana.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < katakana.size(); ++i)
        out[i] = QChar(hiragana(katakana[i].unicode()));
    return out;
}

struct Dictionaries::Data {
    Paths paths;
    std::once_flag started;
    std::thread loader;
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<bool> loaded{false};

    // Written by the loader before `loaded` is set, read only afterwards.
    mecab_model_t* model = nullptr;
    mecab_t* tagger = nullptr;
    bool enamdictRead = false;
    std::u16string pool;
    std::vector<Entry> entries; // by headword, in the file's order within one

    ~Data()
    {
        if (tagger)
            mecab_destroy(tagger);
        if (model)
            mecab_model_destroy(model);
    }

    void load()
    {
        loadMecab();
        loadEnamdict();
        {
            std::lock_guard lock(mutex);
            loaded.store(true, std::memory_order_release);
        }
        done.notify_all();
    }

    void loadMecab()
    {
        // MeCab prints nothing of its own when a dictionary is missing, but looks for it
        // under its own defaults when the path has no dicrc: check first.
        if (!QFile::exists(paths.mecabDictionary + u"/dicrc"))
            return;
        const QByteArray dir = QFile::encodeName(paths.mecabDictionary);
        char program[] = "mecab";
        char option[] = "-d";
        std::vector<char> path(dir.begin(), dir.end());
        path.push_back('\0');
        char* argv[] = {program, option, path.data()};
        model = mecab_model_new(3, argv);
        if (model)
            tagger = mecab_model_new_tagger(model);
    }

    void loadEnamdict()
    {
        QFile file(paths.enamdict);
        if (!file.open(QIODevice::ReadOnly))
            return;
        QByteArray copy;
        const uchar* mapped = file.map(0, file.size());
        std::string_view bytes;
        if (mapped) {
            bytes = {reinterpret_cast<const char*>(mapped), std::size_t(file.size())};
        } else {
            copy = file.readAll();
            bytes = {copy.constData(), std::size_t(copy.size())};
        }

        // The names of persons, kept as "headword TAB reading NEWLINE" in EUC-JP and decoded
        // in one call; everything else (places alone, companies, whole names of particular
        // persons) is left out at once.
        std::string kept;
        std::vector<std::uint8_t> tags;
        for (std::size_t start = 0; start < bytes.size();) {
            std::size_t end = bytes.find('\n', start);
            if (end == std::string_view::npos)
                end = bytes.size();
            const std::string_view line = bytes.substr(start, end - start);
            start = end + 1;
            const std::uint8_t t = tagsOf(line);
            if (!(t & (FamilyTag | GivenTag | UnknownTag)))
                continue;
            const std::size_t blank = line.find(' ');
            std::string_view reading;
            if (line.size() > blank + 1 && line[blank + 1] == '[') {
                const std::size_t close = line.find(']', blank);
                if (close == std::string_view::npos)
                    continue;
                reading = line.substr(blank + 2, close - blank - 2);
            }
            kept.append(line.substr(0, blank));
            kept += '\t';
            kept.append(reading);
            kept += '\n';
            tags.push_back(t);
        }

        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("EUC-JP", &status);
        if (U_FAILURE(status))
            return;
        // Every EUC-JP character is at least as many bytes as UTF-16 units.
        pool.resize(kept.size() + 1);
        const int32_t length = ucnv_toUChars(converter, pool.data(), int32_t(pool.size()),
                                             kept.data(), int32_t(kept.size()), &status);
        ucnv_close(converter);
        if (U_FAILURE(status))
            return;
        pool.resize(std::size_t(length));
        std::string().swap(kept);

        entries.reserve(tags.size());
        std::size_t line = 0;
        for (std::size_t start = 0; start < std::size_t(length) && line < tags.size(); ++line) {
            const std::size_t tab = pool.find(u'\t', start);
            const std::size_t end = pool.find(u'\n', tab);
            Entry e{};
            e.key = std::uint32_t(start);
            e.keyLength = std::uint8_t(std::min<std::size_t>(tab - start, 255));
            e.tags = tags[line];
            if (end > tab + 1) {
                e.reading = std::uint32_t(tab + 1);
                e.readingLength = std::uint8_t(std::min<std::size_t>(end - tab - 1, 255));
            } else {
                // A headword in kana is its own reading.
                e.reading = std::uint32_t(start);
                e.readingLength = e.keyLength;
            }
            start = end + 1;
            if (e.keyLength == 0 || e.readingLength == 0)
                continue;
            entries.push_back(e);
        }
        // Readings in hiragana, so that the same reading written in katakana compares equal;
        // a kana headword stays as it is written, since it is looked up as written.
        for (Entry& e : entries) {
            if (e.reading == e.key) {
                e.reading = std::uint32_t(pool.size());
                for (std::size_t i = 0; i < e.keyLength; ++i)
                    pool += hiragana(pool[e.key + i]);
            } else {
                for (std::size_t i = 0; i < e.readingLength; ++i)
                    pool[e.reading + i] = hiragana(pool[e.reading + i]);
            }
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [this](const Entry& a, const Entry& b) { return key(a) < key(b); });
        entries.shrink_to_fit();
        pool.shrink_to_fit();
        enamdictRead = true;
    }

    static std::uint8_t tagsOf(std::string_view line)
    {
        std::uint8_t t = 0;
        for (std::size_t at = line.find("/("); at != std::string_view::npos;
             at = line.find("/(", at + 2)) {
            const std::size_t close = line.find(')', at);
            if (close == std::string_view::npos)
                break;
            std::string_view list = line.substr(at + 2, close - at - 2);
            while (!list.empty()) {
                const std::string_view tag = list.substr(0, list.find(','));
                if (tag == "s")
                    t |= FamilyTag;
                else if (tag == "g" || tag == "m" || tag == "f")
                    t |= GivenTag;
                else if (tag == "u")
                    t |= UnknownTag;
                else if (tag == "p")
                    t |= PlaceTag;
                list.remove_prefix(std::min(list.size(), tag.size() + 1));
            }
        }
        return t;
    }

    std::u16string_view key(const Entry& e) const
    {
        return std::u16string_view(pool).substr(e.key, e.keyLength);
    }
    QString reading(const Entry& e) const
    {
        return QString(reinterpret_cast<const QChar*>(pool.data() + e.reading), e.readingLength);
    }

    // The entries whose headword is `text`, in the file's order.
    std::pair<const Entry*, const Entry*> lookUp(QStringView text) const
    {
        const std::u16string_view k(reinterpret_cast<const char16_t*>(text.utf16()),
                                    std::size_t(text.size()));
        const auto [first, last] =
            std::equal_range(entries.begin(), entries.end(), k,
                             [this](const auto& a, const auto& b) { return keyOf(a) < keyOf(b); });
        return {entries.data() + (first - entries.begin()),
                entries.data() + (last - entries.begin())};
    }
    std::u16string_view keyOf(const Entry& e) const { return key(e); }
    static std::u16string_view keyOf(std::u16string_view k) { return k; }

    // Up to `count` of MeCab's best ways to read `text` (no blanks), best first.
    std::vector<Path> mecabPaths(QStringView text, int count) const
    {
        std::vector<Path> found;
        if (!tagger || text.isEmpty())
            return found;
        const QByteArray sentence = text.toUtf8();
        mecab_lattice_t* lattice = mecab_model_new_lattice(model);
        if (!lattice)
            return found;
        if (count > 1)
            mecab_lattice_set_request_type(lattice, MECAB_NBEST);
        mecab_lattice_set_sentence2(lattice, sentence.constData(), std::size_t(sentence.size()));
        if (mecab_parse_lattice(tagger, lattice)) {
            do {
                Path path;
                qsizetype end = 0;
                for (const mecab_node_t* n = mecab_lattice_get_bos_node(lattice); n; n = n->next) {
                    if (n->stat == MECAB_BOS_NODE || n->stat == MECAB_EOS_NODE)
                        continue;
                    Token t;
                    end += QString::fromUtf8(n->surface, n->length).size();
                    t.end = end;
                    const std::string_view features(n->feature);
                    const std::string_view r = field(features, 7);
                    if (!r.empty())
                        t.reading = toHiragana(QString::fromUtf8(r.data(), qsizetype(r.size())));
                    if (field(features, 2) == "人名") {
                        const std::string_view which = field(features, 3);
                        t.kind = which == "姓" ? 's' : which == "名" ? 'g' : 0;
                    }
                    path.push_back(std::move(t));
                }
                found.push_back(std::move(path));
            } while (int(found.size()) < count && mecab_lattice_next(lattice));
        }
        mecab_lattice_destroy(lattice);
        return found;
    }
};

Dictionaries::Dictionaries(Paths paths) : d(std::make_unique<Data>())
{
    d->paths = std::move(paths);
}

Dictionaries::~Dictionaries()
{
    if (d->loader.joinable())
        d->loader.join();
}

void Dictionaries::startLoading()
{
    std::call_once(d->started, [this] { d->loader = std::thread([this] { d->load(); }); });
}

bool Dictionaries::waitUntilLoaded(int ms)
{
    std::unique_lock lock(d->mutex);
    return d->done.wait_for(lock, std::chrono::milliseconds(ms),
                            [this] { return d->loaded.load(std::memory_order_acquire); });
}

bool Dictionaries::isLoaded() const
{
    return d->loaded.load(std::memory_order_acquire);
}

bool Dictionaries::hasMecab() const
{
    return isLoaded() && d->tagger;
}

bool Dictionaries::hasEnamdict() const
{
    return isLoaded() && d->enamdictRead;
}

qsizetype Dictionaries::enamdictBytes() const
{
    if (!isLoaded())
        return 0;
    return qsizetype(d->pool.capacity() * sizeof(char16_t) + d->entries.capacity() * sizeof(Entry));
}

namespace
{

// A name as typed: without blanks, and where a blank split it (-1 when none did).
struct Name {
    QString text;
    qsizetype split = -1;
};

Name parse(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    Name name;
    name.text = withoutBlanks(trimmed);
    const auto blank = std::find_if(trimmed.begin(), trimmed.end(), isBlank);
    if (blank != trimmed.end())
        name.split = blank - trimmed.begin();
    return name;
}

// Where MeCab's best reading ends the family name: at the blank the user typed, else where
// naist-jdic turns from a family name to a given name; -1 when neither falls between tokens.
qsizetype familyEnd(const Path& path, qsizetype split)
{
    if (split > 0)
        return readingBefore(path, split).isNull() ? -1 : split;
    for (std::size_t i = 1; i < path.size(); ++i)
        if (path[i - 1].kind == 's' && path[i].kind == 'g')
            return path[i - 1].end;
    return -1;
}

QString joined(const QString& family, const QString& given)
{
    return given.isEmpty() ? family : family.isEmpty() ? given : family + u' ' + given;
}

} // namespace

QString Dictionaries::mecabReading(const QString& typed) const
{
    if (!hasMecab())
        return {};
    const Name name = parse(typed);
    if (!hasKanji(name.text))
        return {};
    const std::vector<Path> paths = d->mecabPaths(name.text, 1);
    if (paths.empty() || !readsEveryToken(paths.front()))
        return {};
    const Path& path = paths.front();
    const qsizetype end = familyEnd(path, name.split);
    if (end > 0 && end < name.text.size()) {
        const QString family = readingBefore(path, end);
        return joined(family, pathReading(path).mid(family.size()));
    }
    if (name.split > 0) {
        // The blank falls within one of MeCab's words: read each part alone.
        const auto family = d->mecabPaths(QStringView(name.text).left(name.split), 1);
        const auto given = d->mecabPaths(QStringView(name.text).mid(name.split), 1);
        if (family.empty() || given.empty() || !readsEveryToken(family.front()) ||
            !readsEveryToken(given.front()))
            return {};
        return joined(pathReading(family.front()), pathReading(given.front()));
    }
    return pathReading(path);
}

QStringList Dictionaries::candidates(const QString& typed, int limit) const
{
    QStringList out;
    if (!isLoaded() || limit <= 0)
        return out;
    const Name name = parse(typed);
    if (!hasKanji(name.text))
        return out;

    // MeCab's few best ways to read the whole name weigh on ENAMDICT's readings: it knows
    // which readings of a name are common, ENAMDICT only which exist.
    constexpr int MecabWays = 5;
    const std::vector<Path> ways = d->mecabPaths(name.text, MecabWays);
    const Path* mecab = !ways.empty() && readsEveryToken(ways.front()) ? &ways.front() : nullptr;
    std::vector<QString> wayReadings;
    for (const Path& way : ways)
        wayReadings.push_back(readsEveryToken(way) ? pathReading(way) : QString());

    // ENAMDICT's readings of a family name and a given name, over each split. A part in kana
    // reads as it is written.
    auto readingsOf = [this](QStringView part, std::uint8_t wanted) {
        std::vector<std::pair<QString, std::uint8_t>> found;
        if (allKana(part)) {
            found.emplace_back(toHiragana(part), wanted);
            return found;
        }
        const auto [first, last] = d->lookUp(part);
        for (const Entry* e = first; e != last; ++e)
            if (e->tags & wanted)
                found.emplace_back(d->reading(*e), e->tags);
        return found;
    };
    struct Combination {
        QString family;
        QString given;
        int rank;
    };
    std::vector<Combination> combinations;
    for (qsizetype split = 1; split < name.text.size(); ++split) {
        if (name.split > 0 && split != name.split)
            continue;
        const QStringView text(name.text);
        const auto families = readingsOf(text.left(split), FamilyTag);
        if (families.empty())
            continue;
        const auto givens = readingsOf(text.mid(split), GivenTag | UnknownTag);
        // How MeCab's best way reads each part, when it cuts the name there too.
        QString mecabFamily, mecabGiven;
        if (mecab) {
            mecabFamily = readingBefore(*mecab, split);
            if (!mecabFamily.isEmpty())
                mecabGiven = wayReadings.front().mid(mecabFamily.size());
        }
        for (const auto& [family, familyTags] : families) {
            for (const auto& [given, givenTags] : givens) {
                // The weights were tuned on bench/readings. Family names that are place names
                // too are the common ones; a given name known as one beats an unclassified
                // name; MeCab's word on a part counts most.
                int rank = 0;
                if (familyTags & PlaceTag)
                    rank += 2;
                if (givenTags & GivenTag)
                    rank += 1;
                if (family == mecabFamily)
                    rank += 4;
                if (given == mecabGiven)
                    rank += 2;
                const QString whole = family + given;
                const auto way = std::find(wayReadings.begin(), wayReadings.end(), whole);
                if (way != wayReadings.end())
                    rank += MecabWays - int(way - wayReadings.begin());
                combinations.push_back({family, given, rank});
            }
        }
    }
    std::stable_sort(combinations.begin(), combinations.end(),
                     [](const Combination& a, const Combination& b) { return a.rank > b.rank; });

    QSet<QString> seen;
    auto add = [&](const QString& reading) {
        if (reading.isEmpty() || out.size() >= limit)
            return;
        const QString plain = withoutBlanks(reading);
        if (seen.contains(plain))
            return;
        seen.insert(plain);
        out += reading;
    };

    // MeCab's reading comes first when ENAMDICT agrees with it (written with ENAMDICT's split)
    // or has nothing to say; when they disagree, MeCab mostly misread a name it does not know,
    // and its reading goes last.
    const QString mecabWhole = mecabReading(typed);
    const QString mecabPlain = withoutBlanks(mecabWhole);
    if (!mecabWhole.isEmpty()) {
        const auto agreeing =
            std::find_if(combinations.begin(), combinations.end(),
                         [&](const Combination& c) { return c.family + c.given == mecabPlain; });
        if (agreeing != combinations.end())
            add(joined(agreeing->family, agreeing->given));
        else if (combinations.empty())
            add(mecabWhole);
    }
    for (const Combination& c : combinations)
        add(joined(c.family, c.given));
    add(mecabWhole);
    if (combinations.empty() && name.split < 0) {
        // One name alone, family or given; family names that are place names too first.
        auto alone = readingsOf(name.text, FamilyTag | GivenTag | UnknownTag);
        std::stable_sort(alone.begin(), alone.end(), [](const auto& a, const auto& b) {
            return (a.second & PlaceTag) > (b.second & PlaceTag);
        });
        for (const auto& reading : alone)
            add(reading.first);
    }
    return out;
}

} // namespace NameReadings
