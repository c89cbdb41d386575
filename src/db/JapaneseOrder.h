#pragma once

#include <QCollator>
#include <QStringView>

// The order in which a Japanese user expects names: kana in gojūon order with hiragana and
// katakana side by side, then kanji. Where the collation calls two texts equal (かな and カナ,
// full- and half-width forms) their code points decide, so the order is always the same.
namespace JapaneseOrder
{

const QCollator& collator();
int compare(QStringView a, QStringView b);

} // namespace JapaneseOrder
