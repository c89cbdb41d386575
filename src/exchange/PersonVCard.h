#pragma once

#include "exchange/Incoming.h"
#include "exchange/VCard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// What a vCard means to this book, both ways.
//
// Reading: FN, or N family name first for Japanese names → 名前; X-PHONETIC-LAST-NAME and
// -FIRST-NAME, N's SORT-AS, SORT-STRING or 2.1's SOUND;X-IRMC-N → ふりがな; NICKNAME (else the
// given name, FN, ORG) → ニックネーム; TEL by type → 電話, 携帯, PHS, ポケットベル; two EMAIL,
// two URL; ADR → 郵便番号 and 住所; BDAY → 誕生日; NOTE → 備考; PHOTO → the photos; CATEGORIES
// → the meeting place; X-PIPORA-MEETING-NOTE → 出会った場所の追記項目; GENDER or X-GENDER → the
// sex. What has no field of its own (more phones, mails and addresses, a birthday without a
// year, ORG, TITLE) goes into 備考 with its name.
namespace PersonVCard
{

// The property that carries the note about the meeting, written and read by this program.
inline constexpr char16_t MeetingNoteProperty[] = u"X-PIPORA-MEETING-NOTE";

// A person from a card; `position` is the card's number in its file. Not yet fitted to the
// fields' widths (fitToFields()). Without `extrasToRemarks` (a synced card, which keeps them on
// the server) what has no field is left out rather than put into 備考.
Incoming fromCard(const VCard::Card& card, int position, bool extrasToRemarks = true);
// The field a TEL property fills (nothing for a fax), and its number as the book keeps it.
std::optional<Field> phoneField(const VCard::Property& tel);
QString phoneNumber(const VCard::Property& tel);

// Every card of a file as a person fitted to the fields' widths (fitToFields()), in the file's
// order.
QList<Incoming> fromCards(const QList<VCard::Card>& cards);

// A card for a stored person and their place's name ("4.0" or "3.0"): readings both as
// SORT-AS (4.0) or SORT-STRING (3.0) and as X-PHONETIC-LAST-NAME, the birthday in ISO form,
// the photos embedded.
VCard::Card toCard(const Person& person, const QList<QByteArray>& photos, const QString& version);

// The pictures of the person's photo files, in slot order; `unreadable` counts the files
// named but not read (moved, deleted, no right to read them).
QList<QByteArray> photoFiles(const Person& person, int* unreadable = nullptr);

// The media type of a picture from its first bytes ("image/jpeg"), and the file ending for it.
QString mediaTypeOf(const QByteArray& picture);
QString suffixFor(const QString& mediaType);

} // namespace PersonVCard
