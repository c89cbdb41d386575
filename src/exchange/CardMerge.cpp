/*
 * Compares a person with the card a server holds for them, builds the card to send back and merges
 * three versions of a person. fieldsOf() reads a card through the book's importer, so comparisons
 * see only what the book would store. forUpload() uses that to find the fields that differ and
 * sends each edit through the local Editor: a property is replaced where it stands, and removals
 * and additions are only applied when result() builds the card. threeWay() works on its own,
 * comparing the text of each field across three people.
 */
#include "exchange/CardMerge.h"

#include "core/PersonFields.h"
#include "exchange/PersonVCard.h"

#include <optional>
#include <utility>

namespace CardMerge
{

// Goes through the same import path and fitting as any incoming card, so a server value that the
// book would shorten or drop compares equal to what the book already stores.
Fields fieldsOf(const VCard::Card& card)
{
    Incoming in = PersonVCard::fromCard(card, 1, false);
    fitToFields(in);
    Fields out;
    out.person = in.person;
    for (const Incoming::Photo& photo : in.photos)
        out.photos << photo.data;
    return out;
}

namespace
{

bool named(const VCard::Property& p, QStringView name)
{
    return p.name.compare(name, Qt::CaseInsensitive) == 0;
}

// The card being written: properties replaced where they stand, removed, or added at the end.
class Editor
{
public:
    // Removal and addition are deferred to result(), so every index that nth() returns and that
    // put() or at() take stays an index into the server's card in its original order, however many
    // edits came before.
    explicit Editor(const VCard::Card& card) : m_card(card) {}

    // The index of the n-th property of this name that satisfies `carries`, or -1.
    template <typename Pred> int nth(QStringView name, int n, Pred carries) const
    {
        for (int i = 0; i < m_card.properties.size(); ++i) {
            // Because n is decremented only for matching properties, n counts matches and not
            // positions: with TELs [home, cell, cell] and `carries` picking cell, n=0 gives index
            // 1 and n=1 gives index 2.
            if (named(m_card.properties[i], name) && carries(m_card.properties[i]) && n-- == 0)
                return i;
        }
        return -1;
    }
    int nth(QStringView name, int n) const
    {
        return nth(name, n, [](const VCard::Property&) { return true; });
    }

    // Puts `ours` (or nothing) in the place of property `at` (or at the end when -1).
    void put(int at, const std::optional<VCard::Property>& ours)
    {
        // With at -1 and no property of ours, nothing is changed: the server has nothing to remove
        // and we have nothing to add.
        if (at >= 0) {
            if (ours)
                m_card.properties[at] = *ours;
            else
                m_removed << at;
        } else if (ours) {
            m_added << *ours;
        }
    }
    // Every property of these names goes; `ours` come at the end.
    void replaceAll(std::initializer_list<QStringView> names, const QList<VCard::Property>& ours)
    {
        // The replaced group moves to the end of the card. An index listed twice does no harm,
        // because m_removed is only tested for membership.
        for (int i = 0; i < m_card.properties.size(); ++i) {
            for (QStringView name : names) {
                if (named(m_card.properties[i], name))
                    m_removed << i;
            }
        }
        m_added << ours;
    }
    VCard::Property& at(int i) { return m_card.properties[i]; }

    VCard::Card result() const
    {
        // Copying the whole card first keeps everything on it except its properties, which are
        // then rebuilt in order without the removed ones, followed by the added ones.
        VCard::Card out = m_card;
        out.properties.clear();
        for (int i = 0; i < m_card.properties.size(); ++i) {
            if (!m_removed.contains(i))
                out.properties << m_card.properties[i];
        }
        out.properties << m_added;
        return out;
    }

private:
    VCard::Card m_card;
    QList<int> m_removed;
    QList<VCard::Property> m_added;
};

QList<VCard::Property> allNamed(const VCard::Card& card, QStringView name)
{
    return card.all(name.toString());
}

std::optional<VCard::Property> nthNamed(const VCard::Card& card, QStringView name, int n)
{
    const QList<VCard::Property> found = card.all(name.toString());
    return n < found.size() ? std::optional<VCard::Property>(found[n]) : std::nullopt;
}

// A property with an empty text value and no binary data does not count when locating the first or
// second address, so blank EMAIL, URL or ADR entries on the server's card are skipped.
bool nonEmpty(const VCard::Property& p)
{
    return !p.value.trimmed().isEmpty() || !p.data.isEmpty();
}

} // namespace

VCard::Card forUpload(const VCard::Card& serverCard, const Person& person,
                      const QList<QByteArray>& photos, const QStringList& bookPlaces,
                      const QString& version)
{
    const VCard::Card ours = PersonVCard::toCard(person, photos, version);
    // With no server card, the export's card is sent as it is.
    if (serverCard.properties.isEmpty())
        return ours;
    const Fields server = fieldsOf(serverCard);
    const auto differs = [&](Field f) { return person.text(f) != server.person.text(f); };
    Editor card(serverCard);

    if (differs(Field::Name))
        card.replaceAll({u"FN", u"N"}, allNamed(ours, u"FN") + allNamed(ours, u"N"));
    if (differs(Field::Furigana)) {
        card.replaceAll({u"X-PHONETIC-LAST-NAME", u"X-PHONETIC-FIRST-NAME", u"SORT-STRING"},
                        allNamed(ours, u"X-PHONETIC-LAST-NAME") + allNamed(ours, u"SORT-STRING"));
        // The reading as N's sort text too, on the N that stays (the server's, or ours).
        if (const int n = card.nth(u"N", 0); n >= 0 && !differs(Field::Name)) {
            card.at(n).params.remove(QStringLiteral("SORT-AS"));
            if (version == u"4.0" && !person.text(Field::Furigana).isEmpty())
                card.at(n).params.insert(QStringLiteral("SORT-AS"), person.text(Field::Furigana));
        }
    }
    if (differs(Field::NickName))
        card.replaceAll({u"NICKNAME"}, allNamed(ours, u"NICKNAME"));
    if (differs(Field::Sex))
        card.replaceAll({u"GENDER", u"X-GENDER"},
                        allNamed(ours, u"GENDER") + allNamed(ours, u"X-GENDER"));

    // Each phone field is carried by the first numbered TEL of its kind.
    for (const Field f : {Field::Tel, Field::Handy, Field::PHS, Field::PB}) {
        if (!differs(f))
            continue;
        // A TEL without a number does not carry a phone field, either on our card or on the
        // server's.
        const auto ofKind = [f](const VCard::Property& tel) {
            return PersonVCard::phoneField(tel) == f && !PersonVCard::phoneNumber(tel).isEmpty();
        };
        std::optional<VCard::Property> mine;
        // If our card has more than one TEL of this kind, the last one wins. When the person's
        // field is empty, `mine` stays empty and the server's TEL of that kind is removed.
        for (const VCard::Property& tel : allNamed(ours, u"TEL")) {
            if (ofKind(tel))
                mine = tel;
        }
        card.put(card.nth(u"TEL", 0, ofKind), mine);
    }
    // The first two mail and homepage addresses, the first postal address.
    for (const auto& [name, first, second] :
         {std::tuple{u"EMAIL", Field::MailAddress, Field::MailAddress2},
          std::tuple{u"URL", Field::HP, Field::HP2}}) {
        const QString propertyName = QString::fromUtf16(name);
        // The book's second address is the card's second even when the first is emptied.
        std::optional<VCard::Property> mine[2];
        if (!person.text(first).isEmpty())
            mine[0] = nthNamed(ours, propertyName, 0);
        // The export writes only the non-empty addresses. With the first address empty and the
        // second "b@x", our card has b@x as its only EMAIL, so mine[1] takes our card's property
        // at index 0.
        if (!person.text(second).isEmpty())
            mine[1] = nthNamed(ours, propertyName, person.text(first).isEmpty() ? 0 : 1);
        // Both positions are found before any edit and are counted among non-empty properties
        // only. An address that did not change leaves the server's property and its parameters
        // untouched.
        const int at0 = card.nth(propertyName, 0, nonEmpty);
        const int at1 = card.nth(propertyName, 1, nonEmpty);
        if (differs(first))
            card.put(at0, mine[0]);
        if (differs(second))
            card.put(at1, mine[1]);
    }
    // A single ADR carries both the postcode and the address, so a change to either rewrites the
    // whole first ADR.
    if (differs(Field::Yubin) || differs(Field::Address))
        card.put(card.nth(u"ADR", 0, nonEmpty), nthNamed(ours, u"ADR", 0));
    if (differs(Field::Birthday))
        card.replaceAll({u"BDAY"}, allNamed(ours, u"BDAY"));
    if (differs(Field::Bikou))
        card.replaceAll({u"NOTE"}, allNamed(ours, u"NOTE"));
    if (differs(Field::ContactEtc)) {
        const QString note = QString::fromUtf16(PersonVCard::MeetingNoteProperty);
        card.replaceAll({note}, allNamed(ours, note));
    }
    // The place among the categories: the book's other places go, groups and the like stay.
    {
        QStringList categories;
        for (const VCard::Property& p : allNamed(serverCard, u"CATEGORIES"))
            categories << p.list();
        QStringList kept;
        // Example: the server has "Friends, Tokyo", the book's places are Tokyo and Osaka, and the
        // person is at Osaka. Tokyo goes, Friends stays and Osaka is added, giving
        // "Friends,Osaka". The categories are compared after trimming, so spacing alone also
        // causes a rewrite, and any number of CATEGORIES properties become one.
        for (const QString& c : std::as_const(categories)) {
            if (!bookPlaces.contains(c.trimmed()) || c.trimmed() == person.placeName)
                kept << c.trimmed();
        }
        if (!person.placeName.isEmpty() && !kept.contains(person.placeName))
            kept << person.placeName;
        if (kept != categories) {
            QList<VCard::Property> list;
            if (!kept.isEmpty())
                list << VCard::Property::makeList(QStringLiteral("CATEGORIES"), kept);
            card.replaceAll({u"CATEGORIES"}, list);
        }
    }
    if (photos != server.photos) {
        // Each of the server's first three PHOTO properties is replaced in place by ours at the
        // same position, or removed when our card has no photo there.
        for (int k = 0; k < 3; ++k)
            card.put(card.nth(u"PHOTO", k), nthNamed(ours, u"PHOTO", k));
        for (qsizetype k = server.photos.size(); k < photos.size() && k < 3; ++k)
            card.put(-1, nthNamed(ours, u"PHOTO", int(k)));
    }
    return card.result();
}

// The fields are compared by their text, but a field taken from the server is set from
// server.value(), so it keeps the server's value type. Example: base "A", local "A", server "B"
// takes B and sets localChanged; base "A", local "B", server "A" sets serverChanged; base "A",
// local "B", server "C" records a conflict and keeps B.
Merged threeWay(const Person& base, const Person& local, const Person& server)
{
    Merged merged;
    merged.person = local;
    for (const FieldInfo& f : personFields()) {
        switch (f.field) {
        case Field::Id:
        case Field::Image0:
        case Field::Image1:
        case Field::Image2:
        case Field::InsertTime:
        case Field::LastUpdateTime:
            continue;
        default:
            break;
        }
        const QString was = base.text(f.field);
        const QString mine = local.text(f.field);
        const QString theirs = server.text(f.field);
        // When both sides hold the same text, nothing is flagged, even if both changed it away
        // from the base.
        if (mine == theirs)
            continue;
        if (mine == was) {
            merged.person.set(f.field, server.value(f.field));
            merged.localChanged = true;
        } else if (theirs == was) {
            merged.serverChanged = true;
        } else {
            merged.conflicts.append({f.field, mine, theirs});
        }
    }
    return merged;
}

} // namespace CardMerge
