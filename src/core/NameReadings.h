#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

// Suggested readings (ふりがな) of a person's name, from the dictionaries the system may have:
// MeCab with naist-jdic, which reads a name as a sentence, and ENAMDICT, which lists the
// readings of family names and given names one by one. Either may be missing; then it simply
// suggests nothing.
namespace NameReadings
{

struct Paths {
    // Opened by path, since the system's default MeCab dictionary may be another one.
    QString mecabDictionary = QStringLiteral("/var/lib/mecab/dic/naist-jdic");
    // EUC-JP, one name a line: `KANJI [kana] /(tags) gloss/`.
    QString enamdict = QStringLiteral("/usr/share/edict/enamdict");
};

// Both dictionaries, loaded once on a thread of their own; every member is safe to call from
// any thread, and candidates() from several at once.
class Dictionaries
{
public:
    explicit Dictionaries(Paths paths = {});
    // Waits for a load under way to end.
    ~Dictionaries();
    Dictionaries(const Dictionaries&) = delete;
    Dictionaries& operator=(const Dictionaries&) = delete;

    // Starts loading and returns at once; later calls do nothing.
    void startLoading();
    // Waits up to `ms` milliseconds for the load started by startLoading(); true once loaded.
    bool waitUntilLoaded(int ms);
    bool isLoaded() const;
    // Whether the dictionary was loaded; false when its file is missing or unreadable, and
    // before the load has ended.
    bool hasMecab() const;
    bool hasEnamdict() const;

    // Hiragana readings of a name written in kanji, best first, family and given name
    // separated by one half-width blank ("さとう はなこ"); at most `limit`, none the same as
    // another but for blanks. A blank (half or full width) in the name fixes where the family
    // name ends; else every split is tried. ENAMDICT's readings of a family name (entries
    // tagged s) go with those of a given name (g, m, f or u) over each split; the reading
    // MeCab gives the whole name comes first when it agrees with one of them, or when
    // ENAMDICT has none. Entries naming one particular person (h) are never used. Empty
    // before the load has ended, for a name without kanji, and when both dictionaries are
    // missing.
    QStringList candidates(const QString& name, int limit = 8) const;
    // MeCab's reading of the whole name alone, in hiragana with the same blank; empty when
    // MeCab is missing or does not know how to read a part of it.
    QString mecabReading(const QString& name) const;

    // What ENAMDICT takes in memory once loaded: its entries and their text, in bytes.
    qsizetype enamdictBytes() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Katakana to hiragana (ヴ to ゔ, ヵ to ゕ, ヽ to ゝ, ...); anything else is kept.
QString toHiragana(QStringView katakana);

} // namespace NameReadings
