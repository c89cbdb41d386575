/*
 * Turns search input and stored texts into folded forms that compare equal however they were
 * typed. It also splits a query into folded words, pulls out digits for phone matching, and picks
 * the index row of a sort text. foldInto does the work character by character, and fold, words and
 * section all go through it, so a change there changes search and index together.
 */
#include "core/SearchText.h"

#include <algorithm>
#include <iterator>

namespace SearchText
{

namespace
{

// Half-width katakana U+FF61..U+FF9D and their ordinary forms.
constexpr char16_t kHalfWidth[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソ"
                                  u"タチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
// The table has one entry per code point in the range, 61 in all, so a character's offset from
// U+FF61 indexes its ordinary form.
static_assert(std::size(kHalfWidth) - 1 == 0xFF9D - 0xFF61 + 1);

// Even steps from カ reach カ through チ. ッ is excluded, and ツ テ ト, which fall on odd steps after the
// small ッ, are listed apart. ハ to ホ step by three, over their voiced and semi-voiced forms. ウ
// takes the mark as ヴ.
bool takesVoicedMark(char16_t kana)
{
    // カ..ト and ハ..ホ in steps that skip their voiced forms.
    return (kana >= u'カ' && kana <= u'ト' && (kana - u'カ') % 2 == 0 && kana != u'ッ') ||
           (kana == u'ツ' || kana == u'テ' || kana == u'ト') ||
           (kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0) || kana == u'ウ';
}

bool takesSemiVoicedMark(char16_t kana)
{
    return kana >= u'ハ' && kana <= u'ホ' && (kana - u'ハ') % 3 == 0;
}

} // namespace

void foldInto(QStringView text, std::u16string& out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 0x20);
            else if (c == u' ' || (c >= u'\t' && c <= u'\r'))
                continue;
            out.push_back(c);
            continue;
        }
        if (c >= 0xFF01 && c <= 0xFF5E) { // full-width ASCII
            c = char16_t(c - 0xFEE0);
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 0x20);
            out.push_back(c);
            continue;
        }
        if (c >= 0xFF61 && c <= 0xFF9D) { // half-width katakana, with a voiced mark after it
            c = kHalfWidth[c - 0xFF61];
            // A following mark joins only a kana that has that form: ｶﾞ becomes ガ (カ plus one) and
            // ﾊﾟ becomes パ (ハ plus two), and the mark is consumed. On any other kana the mark
            // stays and becomes ゛ or ゜ on the next pass.
            const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
            if (next == 0xFF9E && takesVoicedMark(c)) {
                c = c == u'ウ' ? u'ヴ' : char16_t(c + 1);
                ++i;
            } else if (next == 0xFF9F && takesSemiVoicedMark(c)) {
                c = char16_t(c + 2);
                ++i;
            }
        } else if (c == 0xFF9E) {
            c = u'゛';
        } else if (c == 0xFF9F) {
            c = u'゜';
        }
        // ァ to ヶ move down by 0x60 to ぁ to ゖ, so ガ becomes が; code points past ヶ, other than ヽ and
        // ヾ, are kept.
        if (c >= 0x30A1 && c <= 0x30F6) // katakana to hiragana
            c = char16_t(c - 0x60);
        else if (c == u'ヽ' || c == u'ヾ')
            c = char16_t(c - 0x60);
        if (QChar::isSpace(c))
            continue;
        if (c < 0x3000 || c > 0x9FFF) // kana and kanji have no case
            c = char16_t(QChar::toCaseFolded(char32_t(c)));
        out.push_back(c);
    }
}

QString fold(QStringView text)
{
    std::u16string out;
    out.reserve(size_t(text.size()));
    foldInto(text, out);
    return QString::fromStdU16String(out);
}

QStringList words(QStringView query)
{
    QStringList out;
    qsizetype start = 0;
    // The loop runs one past the end so the last word is flushed; runs of blanks, and words that
    // fold to nothing, add no entry.
    for (qsizetype i = 0; i <= query.size(); ++i) {
        if (i < query.size() && !query[i].isSpace())
            continue;
        const QString word = fold(query.sliced(start, i - start));
        if (!word.isEmpty())
            out << word;
        start = i + 1;
    }
    return out;
}

void digitsInto(QStringView text, std::u16string& out)
{
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out.push_back(c.unicode());
        else if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            out.push_back(char16_t(c.unicode() - 0xFEE0));
    }
}

QString digits(QStringView text)
{
    std::u16string out;
    digitsInto(text, out);
    return QString::fromStdU16String(out);
}

int section(QStringView sortText)
{
    if (sortText.isEmpty())
        return OtherSection;
    // Two characters are folded, so a half-width kana and its voiced mark join (ｶﾞ to が), and a
    // leading blank folds away.
    const QString first = fold(sortText.first(std::min<qsizetype>(2, sortText.size())));
    if (first.isEmpty())
        return OtherSection;
    const char16_t c = first[0].unicode();
    if (c >= u'a' && c <= u'z')
        return LatinSection;
    // The first hiragana of each row; a row runs up to the next one.
    static constexpr char16_t starts[] = {u'ぁ', u'か', u'さ', u'た', u'な',
                                          u'は', u'ま', u'ゃ', u'ら', u'ゎ'};
    if (c < starts[0] || c > u'ゖ')
        return OtherSection;
    if (c == u'ゔ')
        return 0; // ゔ is read as a voiced う
    if (c == u'ゕ' || c == u'ゖ')
        return 1; // small か and け
    // The row is the last start not above c: が (after か, before さ) gives 1, and ゃ opens the や row
    // because small ゃ precedes や.
    int row = 0;
    for (int i = 0; i < 10; ++i) {
        if (c >= starts[i])
            row = i;
    }
    return row;
}

} // namespace SearchText
