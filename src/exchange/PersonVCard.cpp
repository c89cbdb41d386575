/*
 * Converts between vCard cards and the book's people. fromCard builds an Incoming from one card:
 * it reads the name, then notes, places, sex, organisation and title, then phones, mail, web
 * pages, addresses, birthday and photos, in that order. Anything without a field of its own goes
 * through extra into 備考 with a note, or is dropped when extrasToRemarks is off. fromCards numbers
 * the cards from 1 and fits each person to the fields. toCard goes the other way, writing 3.0 or
 * 4.0 properties so that fromCard reads them back into the same fields; photoFiles, mediaTypeOf
 * and suffixFor handle the pictures.
 */
#include "exchange/PersonVCard.h"

#include "core/DateText.h"
#include "core/PersonFields.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <vector>

namespace PersonVCard
{

namespace
{

// Returns true as soon as any UTF-16 unit falls in one of the listed ranges, or is a high
// surrogate, so any character outside the BMP also counts as Japanese.
bool isCjk(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) ||
            (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF66 && u <= 0xFF9F) || c.isHighSurrogate())
            return true;
    }
    return false;
}

// Family and given name (or their readings) as one text: a full-width blank between Japanese
// parts, an ordinary one between others.
QString joined(const QString& family, const QString& given)
{
    // When one part is empty, the parts are joined with no blank, e.g. ("鈴木", "") gives "鈴木";
    // ("Smith", "John") gives "Smith John".
    if (family.isEmpty() || given.isEmpty())
        return family + given;
    return family + (isCjk(family) || isCjk(given) ? u'　' : u' ') + given;
}

// Readings written in half-width katakana by old phones, in their full-width forms. Only the
// runs of half-width kana are changed: the full-width blank between family and given name
// stays, as do full-width letters.
QString fullWidthKana(const QString& reading)
{
    const auto halfWidth = [](QChar c) { return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F; };
    QString out;
    for (qsizetype i = 0; i < reading.size();) {
        qsizetype end = i;
        // Collects a run of consecutive half-width kana, starting at i; end == i means the current
        // character is not one.
        while (end < reading.size() && halfWidth(reading[end]))
            ++end;
        if (end > i) {
            // Whole runs, so that a voiced mark joins the kana before it: ﾀﾞ → ダ.
            out += reading.mid(i, end - i).normalized(QString::NormalizationForm_KC);
            i = end;
        } else {
            // Anything else, including the full-width blank, is copied unchanged.
            out += reading[i++];
        }
    }
    return out;
}

// The card's properties of one name, looked at where they stand rather than copied: a file's
// thousands of cards are each asked for a dozen names.
bool named(const VCard::Property& p, QStringView name)
{
    // Comparing the sizes first rejects most names before the case-insensitive comparison runs.
    return p.name.size() == name.size() && p.name.compare(name, Qt::CaseInsensitive) == 0;
}

const VCard::Property* firstOf(const VCard::Card& card, QStringView name)
{
    // The pointer points into card.properties and stays valid only as long as the card does.
    for (const VCard::Property& p : card.properties)
        if (named(p, name))
            return &p;
    return nullptr;
}

std::vector<std::reference_wrapper<const VCard::Property>> allOf(const VCard::Card& card,
                                                                 QStringView name)
{
    // The references point into the card, so nothing is copied, but the card must outlive the
    // vector.
    std::vector<std::reference_wrapper<const VCard::Property>> found;
    for (const VCard::Property& p : card.properties)
        if (named(p, name))
            found.emplace_back(p);
    return found;
}

// Something the book has no field for: into 備考 with its label and a note for the preview, when
// importing. A synced card keeps it on the server instead, where the upload leaves it.
void extra(Incoming& in, const QString& label, const QString& text, const QString& note)
{
    // With extrasToRemarks off (a sync), the text is dropped here with no note, not even for the
    // preview.
    if (!in.extrasToRemarks)
        return;
    in.addToRemarks(label, text);
    in.notes << note;
}

QString firstValue(const VCard::Card& card, QStringView name)
{
    const VCard::Property* p = firstOf(card, name);
    // A missing property and a blank one both give an empty text.
    return p ? p->value.trimmed() : QString();
}

QString withoutScheme(QString value, const QString& scheme)
{
    value = value.trimmed();
    // The scheme is matched ignoring letter case; an empty scheme matches every text and removes
    // nothing, so URL values are only trimmed.
    if (value.startsWith(scheme, Qt::CaseInsensitive))
        value = value.mid(scheme.size());
    return value;
}

void readName(const VCard::Card& card, Incoming& in)
{
    const QString formatted = firstValue(card, QStringLiteral("FN"));
    QString family;
    QString given;
    QStringList sortAs;
    if (const auto n = firstOf(card, QStringLiteral("N"))) {
        // Component 0 of N is taken as the family name and component 1 as the given name.
        const QStringList parts = n->components();
        family = parts.value(0).trimmed();
        given = parts.value(1).trimmed();
        // SORT-AS="すずき,いちろう": one sort text for each part of N, the quotes around them
        // all or around each.
        QStringList values = n->params.values(QStringLiteral("SORT-AS"));
        // The SORT-AS values are reversed before each one is split at its commas, so that
        // sortAs[0] and sortAs[1] are read below as the family and given readings.
        std::reverse(values.begin(), values.end());
        for (const QString& value : std::as_const(values))
            sortAs += value.split(u',');
    }

    QString name = formatted;
    QString nicknameGiven;
    if (const auto p = firstOf(card, QStringLiteral("NICKNAME")))
        nicknameGiven = p->list().value(0).trimmed();
    // nameless needs an N property that is present but has empty family and given parts; a card
    // without N is never nameless.
    const bool nameless = firstOf(card, QStringLiteral("N")) && family.isEmpty() && given.isEmpty();
    if (nameless && !formatted.isEmpty() && formatted == nicknameGiven) {
        // A card must have a formatted name: one for a person known by a nickname only gives
        // the nickname there and an empty N, as the export writes it.
        name.clear();
    } else if (!family.isEmpty() && isCjk(QString(family + given))) {
        // A Japanese name is written family name first, whatever order FN has; FN's own
        // spacing is kept when it already has that order.
        if (!(formatted.startsWith(family) && formatted.endsWith(given) &&
              formatted.size() >= family.size() + given.size()))
            name = joined(family, given);
    } else if (name.isEmpty()) {
        // For a non-Japanese name without FN, the given name goes first ("John Smith"); trimming
        // removes the blank when one part is missing.
        name = QStringList{given, family}.join(u' ').trimmed();
    }
    in.person.set(Field::Name, name);

    // The reading is taken from the first source that gives one: the X-PHONETIC pair, then
    // SORT-AS, then SORT-STRING, then a SOUND marked X-IRMC-N as a parameter or a type. Only the
    // SOUND reading is turned into full-width kana.
    QString reading = joined(firstValue(card, QStringLiteral("X-PHONETIC-LAST-NAME")),
                             firstValue(card, QStringLiteral("X-PHONETIC-FIRST-NAME")));
    if (reading.isEmpty() && !sortAs.isEmpty())
        reading = joined(sortAs.value(0).trimmed(), sortAs.value(1).trimmed());
    if (reading.isEmpty())
        reading = firstValue(card, QStringLiteral("SORT-STRING"));
    if (reading.isEmpty()) {
        for (const VCard::Property& sound : allOf(card, QStringLiteral("SOUND"))) {
            if (sound.params.contains(QStringLiteral("X-IRMC-N")) ||
                sound.hasType(QStringLiteral("X-IRMC-N"))) {
                const QStringList parts = sound.components();
                reading = fullWidthKana(joined(parts.value(0).trimmed(), parts.value(1).trimmed()));
                break;
            }
        }
    }
    // Other readings are kept as written: a reading stored in half-width kana comes back so.
    in.person.set(Field::Furigana, reading.trimmed());

    // The nickname falls back from NICKNAME's first item to the given name, then FN, then the
    // first ORG component, so a card with any of these never leaves it empty.
    QString nickname = nicknameGiven;
    if (nickname.isEmpty())
        nickname = given;
    if (nickname.isEmpty())
        nickname = formatted;
    if (nickname.isEmpty()) {
        if (const auto org = firstOf(card, QStringLiteral("ORG")))
            nickname = org->components().value(0).trimmed();
    }
    in.person.set(Field::NickName, nickname);
}

// A number in the global form with Japan's code, as tel: URIs carry it, in the form dialled
// here, which also fits the field: "+81-90-1234-5678" → "090-1234-5678".
QString nationalNumber(QString number)
{
    // Numbers that do not start with +81 are returned unchanged, tel: scheme already removed by
    // phoneNumber.
    if (!number.startsWith(QStringLiteral("+81")))
        return number;
    number = number.mid(3);
    if (!number.isEmpty() && (number[0] == u'-' || number[0] == u' ' || number[0] == u'.'))
        number = number.mid(1);
    if (number.startsWith(QStringLiteral("(0)")))
        number = number.mid(3).trimmed();
    // For example, "+81-90-1234-5678" becomes "90-1234-5678" and then gets a 0 in front; "+81
    // (0)3-1234-5678" loses "(0)" and becomes "03-1234-5678".
    return number.startsWith(u'0') ? number : u'0' + number;
}

void readPhones(const VCard::Card& card, Incoming& in)
{
    // A fax never has a field, so it always goes through extra labelled FAX. A second number of
    // the same kind also goes to extra, because its field is already filled.
    for (const VCard::Property& tel : allOf(card, QStringLiteral("TEL"))) {
        const QString number = phoneNumber(tel);
        if (number.isEmpty())
            continue;
        const std::optional<Field> field = phoneField(tel);
        const QString label = !field                   ? QStringLiteral("FAX")
                              : *field == Field::Handy ? QStringLiteral("携帯")
                              : *field == Field::PB    ? QStringLiteral("ポケットベル")
                              : *field == Field::PHS   ? QStringLiteral("PHS")
                                                       : QStringLiteral("電話");
        if (field && in.person.text(*field).isEmpty()) {
            in.person.set(*field, number);
        } else {
            extra(in, label, number,
                  label + QStringLiteral("の番号「") + number +
                      QStringLiteral("」は備考に入れます"));
        }
    }
}

// The first two non-empty values fill first and second, in the card's order, and any further ones
// go through extra. Values that are empty once the scheme is removed are skipped and do not use up
// a slot.
void readTwo(const VCard::Card& card, const QString& name, const QString& scheme, Field first,
             Field second, const QString& label, Incoming& in)
{
    int used = 0;
    for (const VCard::Property& p : allOf(card, name)) {
        const QString value = withoutScheme(p.value, scheme);
        if (value.isEmpty())
            continue;
        if (used < 2) {
            in.person.set(used == 0 ? first : second, value);
            ++used;
        } else {
            extra(in, label, value,
                  label + QStringLiteral("「") + value + QStringLiteral("」は備考に入れます"));
        }
    }
}

// Builds the address text from the ADR components, leaving out the postal code (component 5),
// which readAddresses stores on its own.
QString addressText(const QStringList& parts)
{
    // post office box; extended; street; locality; region; postal code; country
    const auto at = [&parts](int i) { return parts.value(i).trimmed(); };
    // A country given as Japan, in any of the three accepted spellings, is dropped, so a Japanese
    // address starts with the region.
    QString country = at(6);
    if (country == u"日本" || country.compare(u"Japan", Qt::CaseInsensitive) == 0 ||
        country.compare(u"JP", Qt::CaseInsensitive) == 0)
        country.clear();
    // The Japanese form runs from the largest unit to the smallest with no separators; it is used
    // whenever it contains any Japanese character.
    const QString japanese =
        QStringList{country, at(4), at(3), at(2), at(1), at(0)}.join(QString());
    if (isCjk(japanese))
        return japanese;
    // Otherwise the parts go from the smallest unit to the largest, with empty parts removed and
    // ", " between the rest, e.g. "1 Main St, Springfield".
    QStringList western{at(0), at(1), at(2), at(3), at(4), country};
    western.removeAll(QString());
    return western.join(QStringLiteral(", "));
}

void readAddresses(const VCard::Card& card, Incoming& in)
{
    bool first = true;
    for (const VCard::Property& adr : allOf(card, QStringLiteral("ADR"))) {
        const QStringList parts = adr.components();
        // A leading 〒 on the postal code is removed, along with the blanks after it.
        QString code = parts.value(5).trimmed();
        if (code.startsWith(u'〒'))
            code = code.mid(1).trimmed();
        const QString address = addressText(parts);
        // An ADR with neither a code nor an address is skipped entirely, so the next ADR can still
        // become the first.
        if (code.isEmpty() && address.isEmpty())
            continue;
        // Only the first non-empty ADR fills the postal code and address fields; each later one
        // goes to extra with its code written before it as "〒code address".
        if (first) {
            in.person.set(Field::Yubin, code);
            in.person.set(Field::Address, linesForTheFile(address));
            first = false;
        } else {
            const QString whole = code.isEmpty() ? address : u'〒' + code + u' ' + address;
            extra(in, QStringLiteral("住所"), whole,
                  QStringLiteral("２件目からの住所は備考に入れます"));
        }
    }
}

struct Birthday {
    int year = 0; // 0 when the card gives none
    int month = 0;
    int day = 0;
};

std::optional<Birthday> readBirthday(const QString& text)
{
    // Matches a date written with or without hyphens, ignoring any time after a T or a blank; for
    // example "19800325T000000" gives 1980, 3, 25.
    static const QRegularExpression full(
        QStringLiteral(R"(^(\d{4})-?(\d{2})-?(\d{2})(?:[T ].*)?$)"));
    // The "--MMDD" form has no year, and the Birthday it makes has year 0.
    static const QRegularExpression noYear(QStringLiteral(R"(^--(\d{2})-?(\d{2})$)"));
    if (const auto m = full.match(text); m.hasMatch())
        return Birthday{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    if (const auto m = noYear.match(text); m.hasMatch())
        return Birthday{0, m.captured(1).toInt(), m.captured(2).toInt()};
    // Other forms the book itself reads: "1980/3/25", "1980年3月25日".
    if (const auto date = DateText::parse(text))
        return Birthday{date->year(), date->month(), date->day()};
    return std::nullopt;
}

void readBirthday(const VCard::Card& card, Incoming& in)
{
    const QString text = firstValue(card, QStringLiteral("BDAY"));
    if (text.isEmpty())
        return;
    const auto b = readBirthday(text);
    // A dated birthday must be a real calendar date. Its formatted text must also be something
    // DateText::parse accepts again, or it falls through to the text case below.
    if (b && b->year > 0 && QDate(b->year, b->month, b->day).isValid()) {
        // Only a date the book itself reads back is a birthday.
        const QString stored = DateText::format(QDate(b->year, b->month, b->day));
        if (DateText::parse(stored)) {
            in.person.set(Field::Birthday, stored);
            return;
        }
    }
    // A birthday without a year is checked against 2000, a leap year, so 2月29日 is accepted. It
    // goes into 備考 as "M月D日", since the birthday field needs a year.
    if (b && b->year == 0 && QDate(2000, b->month, b->day).isValid()) {
        const QString day = QString::number(b->month) + u'月' + QString::number(b->day) + u'日';
        extra(in, QStringLiteral("誕生日"), day,
              QStringLiteral("年のない誕生日「") + day + QStringLiteral("」は備考に入れます"));
        return;
    }
    // Everything else, including an unparsable text or a dated one that failed the checks above,
    // goes into 備考 exactly as the card wrote it.
    extra(in, QStringLiteral("誕生日"), text,
          QStringLiteral("日付として読めない誕生日「") + text +
              QStringLiteral("」は備考に入れます"));
}

void readPhotos(const VCard::Card& card, Incoming& in)
{
    for (const VCard::Property& photo : allOf(card, QStringLiteral("PHOTO"))) {
        Incoming::Photo picture;
        // Embedded data gets its suffix from its leading bytes. A value instead is read as a URL:
        // a local file's suffix is its extension, lowercased.
        if (!photo.data.isEmpty()) {
            picture.data = photo.data;
            picture.suffix = suffixFor(mediaTypeOf(photo.data));
        } else {
            const QUrl url(photo.value.trimmed());
            if (!url.isLocalFile()) {
                // A PHOTO with neither data nor a value is skipped without a note.
                if (!photo.value.trimmed().isEmpty()) {
                    // Pictures on the network are not fetched: the link is kept.
                    extra(in, QStringLiteral("写真"), photo.value.trimmed(),
                          QStringLiteral("ネット上の写真は取り込まず、リンクを備考に入れます"));
                }
                continue;
            }
            picture.path = url.toLocalFile();
            picture.suffix = picture.path.section(u'.', -1).toLower();
        }
        // The suffix is checked before the count, so an unreadable picture never takes one of the
        // three slots.
        if (picture.suffix.isEmpty()) {
            in.notes << QStringLiteral("画像として読めない写真は取り込みません");
            continue;
        }
        // Once three pictures are kept, the next readable one adds the note and stops the loop, so
        // later PHOTO properties are not examined.
        if (in.photos.size() == 3) {
            in.notes << QStringLiteral("４枚目からの写真は取り込みません");
            break;
        }
        in.photos << picture;
    }
}

void readRest(const VCard::Card& card, Incoming& in)
{
    // All NOTE values are joined with line breaks and put before any text already in 備考. Text that
    // extra adds afterwards comes after the notes.
    QStringList notes;
    for (const VCard::Property& note : allOf(card, QStringLiteral("NOTE")))
        notes << note.value;
    if (!notes.isEmpty()) {
        QString remarks = linesForTheFile(notes.join(u'\n'));
        if (!in.person.text(Field::Bikou).isEmpty())
            remarks += QStringLiteral("\r\n") + in.person.text(Field::Bikou);
        in.person.set(Field::Bikou, remarks);
    }
    // Each non-empty CATEGORIES item, trimmed, is added to places in the card's order; the import
    // window picks the place from these.
    for (const VCard::Property& categories : allOf(card, QStringLiteral("CATEGORIES"))) {
        for (const QString& place : categories.list()) {
            if (!place.trimmed().isEmpty())
                in.places << place.trimmed();
        }
    }
    if (const QString etc = firstValue(card, QString::fromUtf16(MeetingNoteProperty));
        !etc.isEmpty())
        in.person.set(Field::ContactEtc, etc);

    // Only the part of GENDER before ';' is used. X-GENDER is read only when GENDER is empty, and
    // it is used whole. Any other value leaves Sex unset, and 0 means a woman and 1 a man,
    // matching what toCard writes.
    QString sex = firstValue(card, QStringLiteral("GENDER")).section(u';', 0, 0).trimmed();
    if (sex.isEmpty())
        sex = firstValue(card, QStringLiteral("X-GENDER"));
    if (sex.compare(u"F", Qt::CaseInsensitive) == 0 ||
        sex.compare(u"female", Qt::CaseInsensitive) == 0 || sex == u"女")
        in.person.set(Field::Sex, 0);
    else if (sex.compare(u"M", Qt::CaseInsensitive) == 0 ||
             sex.compare(u"male", Qt::CaseInsensitive) == 0 || sex == u"男")
        in.person.set(Field::Sex, 1);

    // The ORG text is left out of 備考 when it equals the nickname, e.g. a single-part ORG that
    // readName already used as the nickname.
    const QString nickname = in.person.text(Field::NickName);
    if (const auto org = firstOf(card, QStringLiteral("ORG"))) {
        const QString text = org->components().join(u' ').trimmed();
        if (!text.isEmpty() && text != nickname) {
            extra(in, QStringLiteral("所属"), text,
                  QStringLiteral("所属「") + text + QStringLiteral("」は備考に入れます"));
        }
    }
    if (const QString title = firstValue(card, QStringLiteral("TITLE")); !title.isEmpty()) {
        extra(in, QStringLiteral("役職"), title,
              QStringLiteral("役職「") + title + QStringLiteral("」は備考に入れます"));
    }
}

} // namespace

std::optional<Field> phoneField(const VCard::Property& tel)
{
    // The order of checks decides mixed types: a number marked both fax and cell counts as a fax,
    // and any number not matched by these types goes to Tel.
    if (tel.hasType(QStringLiteral("fax")))
        return std::nullopt;
    if (tel.hasType(QStringLiteral("cell")) || tel.hasType(QStringLiteral("mobile")) ||
        tel.hasType(QStringLiteral("x-mobile")))
        return Field::Handy;
    if (tel.hasType(QStringLiteral("pager")))
        return Field::PB;
    if (tel.hasType(QStringLiteral("x-phs")) || tel.hasType(QStringLiteral("phs")))
        return Field::PHS;
    return Field::Tel;
}

QString phoneNumber(const VCard::Property& tel)
{
    // The tel: scheme is removed first, then a number with Japan's country code is turned into the
    // national form.
    return nationalNumber(withoutScheme(tel.value, QStringLiteral("tel:")));
}

Incoming fromCard(const VCard::Card& card, int position, bool extrasToRemarks)
{
    Incoming in;
    in.position = position;
    in.extrasToRemarks = extrasToRemarks;
    // The order matters: readName sets the nickname that readRest compares ORG against, and
    // readRest puts the NOTE text into 備考 before the other readers add their extras.
    readName(card, in);
    readRest(card, in);
    readPhones(card, in);
    readTwo(card, QStringLiteral("EMAIL"), QStringLiteral("mailto:"), Field::MailAddress,
            Field::MailAddress2, QStringLiteral("メールアドレス"), in);
    readTwo(card, QStringLiteral("URL"), QString(), Field::HP, Field::HP2,
            QStringLiteral("ホームページ"), in);
    readAddresses(card, in);
    readBirthday(card, in);
    readPhotos(card, in);
    return in;
}

QList<Incoming> fromCards(const QList<VCard::Card>& cards)
{
    QList<Incoming> people;
    people.reserve(cards.size());
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // Positions count from 1 in the file's order, and each person is fitted to the fields as
        // soon as it is read.
        people << fromCard(cards[i], int(i + 1));
        fitToFields(people.last());
    }
    return people;
}

namespace
{

void addText(VCard::Card& card, const QString& name, const QString& value)
{
    // Empty values write no property at all.
    if (!value.isEmpty())
        card.properties << VCard::Property::makeText(name, value);
}

void addTyped(VCard::Card& card, const QString& name, const QString& value, const QString& type)
{
    if (value.isEmpty())
        return;
    VCard::Property p = VCard::Property::makeText(name, value);
    p.params.insert(QStringLiteral("TYPE"), type);
    card.properties << p;
}

void addUri(VCard::Card& card, const QString& name, const QString& value)
{
    if (value.isEmpty())
        return;
    // The URL property is built by hand with value and raw both the text as given, instead of
    // through makeText as addText does.
    VCard::Property p;
    p.name = name;
    p.value = value;
    p.raw = value;
    card.properties << p;
}

// A name split into family and given name: a Japanese name at its first blank, the family name
// first; a name in other letters at its last blank, the family name last ("John Smith"), so
// that a phone putting the given name first shows it as it was typed.
QStringList nameParts(const QString& name)
{
    static const QRegularExpression blank(QStringLiteral("[ 　]+"));
    const QString trimmed = name.trimmed();
    if (!isCjk(trimmed)) {
        QRegularExpressionMatch last;
        for (auto it = blank.globalMatch(trimmed); it.hasNext();)
            last = it.next();
        if (!last.hasMatch())
            return {trimmed, QString()};
        return {trimmed.mid(last.capturedEnd()), trimmed.left(last.capturedStart())};
    }
    const QRegularExpressionMatch m = blank.match(trimmed);
    if (!m.hasMatch())
        return {trimmed, QString()};
    return {trimmed.left(m.capturedStart()), trimmed.mid(m.capturedEnd())};
}

} // namespace

VCard::Card toCard(const Person& person, const QList<QByteArray>& photos, const QString& version)
{
    // Only the exact text "4.0" selects version 4.0; any other text, including an empty one, gives
    // 3.0.
    const bool four = version == u"4.0";
    VCard::Card card;
    card.version = four ? QStringLiteral("4.0") : QStringLiteral("3.0");
    const QString nickname = person.text(Field::NickName);
    const QString name = person.text(Field::Name);
    const QString reading = person.text(Field::Furigana);

    // FN must be there: the nickname stands in for a name not known, and N stays empty.
    addText(card, QStringLiteral("FN"), name.isEmpty() ? nickname : name);
    // With no name, N gets empty parts while FN carries the nickname, the same shape readName
    // takes as a nickname-only card.
    const QStringList parts = name.isEmpty() ? QStringList{QString(), QString()} : nameParts(name);
    VCard::Property n = VCard::Property::makeComponents(
        QStringLiteral("N"), {parts.value(0), parts.value(1), QString(), QString(), QString()});
    // The reading whole: a phone shows it as it was typed, and it comes back unchanged.
    if (four && !reading.isEmpty())
        n.params.insert(QStringLiteral("SORT-AS"), reading);
    card.properties << n;
    addText(card, QStringLiteral("NICKNAME"), nickname);
    if (!four)
        addText(card, QStringLiteral("SORT-STRING"), reading);
    addText(card, QStringLiteral("X-PHONETIC-LAST-NAME"), reading);

    const QVariant sex = person.value(Field::Sex);
    // A Sex of "0" is written as a woman, and any other non-empty value as a man.
    if (!sex.isNull() && !sex.toString().isEmpty()) {
        const bool woman = sex.toString() == u"0";
        if (four)
            addText(card, QStringLiteral("GENDER"),
                    woman ? QStringLiteral("F") : QStringLiteral("M"));
        else
            addText(card, QStringLiteral("X-GENDER"),
                    woman ? QStringLiteral("Female") : QStringLiteral("Male"));
    }

    // Each TEL type here is one that phoneField maps back to the same field: voice to Tel, cell to
    // Handy, x-phs to PHS and pager to PB.
    addTyped(card, QStringLiteral("TEL"), person.text(Field::Tel), QStringLiteral("voice"));
    addTyped(card, QStringLiteral("TEL"), person.text(Field::Handy), QStringLiteral("cell"));
    addTyped(card, QStringLiteral("TEL"), person.text(Field::PHS), QStringLiteral("x-phs"));
    addTyped(card, QStringLiteral("TEL"), person.text(Field::PB), QStringLiteral("pager"));
    addText(card, QStringLiteral("EMAIL"), person.text(Field::MailAddress));
    addText(card, QStringLiteral("EMAIL"), person.text(Field::MailAddress2));
    addUri(card, QStringLiteral("URL"), person.text(Field::HP));
    addUri(card, QStringLiteral("URL"), person.text(Field::HP2));

    const QString code = person.text(Field::Yubin);
    // The whole address goes into the street component and the postal code into its own slot; the
    // other components stay empty.
    const QString address = linesForTheBox(person.text(Field::Address));
    if (!code.isEmpty() || !address.isEmpty()) {
        card.properties << VCard::Property::makeComponents(
            QStringLiteral("ADR"),
            {QString(), QString(), address, QString(), QString(), code, QString()});
    }

    if (const QString birthday = person.text(Field::Birthday); !birthday.isEmpty()) {
        // A birthday that DateText parses is written as yyyyMMdd for 4.0 and yyyy-MM-dd for 3.0,
        // and readBirthday's full pattern accepts both. Any other text is kept as it is, marked
        // VALUE=text.
        if (const auto date = DateText::parse(birthday)) {
            addText(
                card, QStringLiteral("BDAY"),
                date->toString(four ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyyy-MM-dd")));
        } else {
            VCard::Property p = VCard::Property::makeText(QStringLiteral("BDAY"), birthday);
            p.params.insert(QStringLiteral("VALUE"), QStringLiteral("text"));
            card.properties << p;
        }
    }
    addText(card, QStringLiteral("NOTE"), linesForTheBox(person.text(Field::Bikou)));
    if (!person.placeName.isEmpty())
        card.properties << VCard::Property::makeList(QStringLiteral("CATEGORIES"),
                                                     {person.placeName});
    addText(card, QString::fromUtf16(MeetingNoteProperty), person.text(Field::ContactEtc));
    for (const QByteArray& photo : photos) {
        // Empty pictures are skipped; the media type comes from the leading bytes and is empty for
        // a kind mediaTypeOf does not know.
        if (!photo.isEmpty())
            card.properties << VCard::Property::makeData(QStringLiteral("PHOTO"), photo,
                                                         mediaTypeOf(photo));
    }
    return card;
}

QList<QByteArray> photoFiles(const Person& person, int* unreadable)
{
    QList<QByteArray> photos;
    // The three photo slots are read in order. Files that cannot be opened are skipped and counted
    // only when unreadable is given, so the list can be shorter than the filled slots.
    for (int k = 0; k < 3; ++k) {
        const QString path = person.text(photoField(k));
        if (path.isEmpty())
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            photos << file.readAll();
        else if (unreadable)
            ++*unreadable;
    }
    return photos;
}

QString mediaTypeOf(const QByteArray& picture)
{
    // The kind is told by the picture's first bytes; data of any other kind gives an empty media
    // type.
    if (picture.startsWith("\xFF\xD8"))
        return QStringLiteral("image/jpeg");
    if (picture.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    if (picture.startsWith("GIF8"))
        return QStringLiteral("image/gif");
    if (picture.startsWith("BM"))
        return QStringLiteral("image/bmp");
    return QString();
}

QString suffixFor(const QString& mediaType)
{
    // image/jpeg becomes "jpg" and any other image type its subtype, e.g. "png". Anything else
    // gives an empty suffix, which readPhotos treats as a picture it cannot read.
    if (mediaType == u"image/jpeg")
        return QStringLiteral("jpg");
    if (mediaType.startsWith(u"image/"))
        return mediaType.mid(6);
    return QString();
}

} // namespace PersonVCard
