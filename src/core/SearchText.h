#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>

// How the search field compares texts: the Japanese way, where the same word may be typed in
// hiragana or katakana, in full or half width, in either case, with or without blanks.
namespace SearchText
{

// A text folded so that equal words compare equal: full-width ASCII and half-width katakana
// (voiced marks joined) become their ordinary forms, katakana becomes hiragana, Latin letters
// lower case, and every blank goes.
QString fold(QStringView text);
// Appends fold(text) to `out`.
void foldInto(QStringView text, std::u16string& out);

// The words of a search, each folded; blanks (the ideographic space too) separate them.
QStringList words(QStringView query);

// The ASCII digits of a text, full-width ones included: how phone numbers are matched.
QString digits(QStringView text);
void digitsInto(QStringView text, std::u16string& out);

// The rows of the list's index: あ か さ た な は ま や ら わ, then A–Z, then everything else.
inline constexpr int SectionCount = 12;
inline constexpr int LatinSection = 10;
inline constexpr int OtherSection = 11;
// The index row a sort text starts in; OtherSection for an empty text.
int section(QStringView sortText);

} // namespace SearchText
