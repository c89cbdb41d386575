/*
 * Prepares people read from other programs' files for the book. addToRemarks appends a labelled
 * line to 備考, and fitToFields uses it when it cuts an overlong field: first it strips characters
 * that cannot be stored, then it cuts each limited field and copies the whole text into 備考, and 備考
 * itself is cut last. LookAlikes indexes the stored people under text keys (name plus reading,
 * mail, phone digits) in a multi-hash and answers, for an incoming person, which stored ids share
 * any key, in the book's order. filledFrom merges an incoming person into empty fields of a stored
 * one.
 */
#include "exchange/Incoming.h"

#include "core/PersonFields.h"
#include "core/SearchText.h"
#include "core/StorableText.h"

#include <QSet>

#include <algorithm>

void Incoming::addToRemarks(const QString& label, const QString& text)
{
    // The CRLF separator is added only when 備考 already has text, so the first added line starts
    // without a blank line.
    QString remarks = person.text(Field::Bikou);
    if (!remarks.isEmpty())
        remarks += QStringLiteral("\r\n");
    // The text goes through linesForTheBox and then linesForTheFile, so its line breaks end up in
    // the form the stored 備考 uses, whatever form the file gave them in.
    remarks += label + u'：' + linesForTheFile(linesForTheBox(text));
    person.set(Field::Bikou, remarks);
}

namespace
{

// The text without NUL characters and unpaired surrogates.
QString storablePart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // A high surrogate is kept only together with the low surrogate right after it, and the index
    // skips past both; lone surrogates of either kind and NUL are dropped. For example "a\0b"
    // gives "ab".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() == 0)
            continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out += c;
    }
    return out;
}

// The first `width` UTF-16 units, without splitting a pair.
QString cut(const QString& text, int width)
{
    // If the cut would fall between a high and a low surrogate, one unit fewer is kept. For
    // example, with width 5 and a pair at units 4–5, 4 units are returned. A width at or beyond
    // the size returns the whole text.
    qsizetype n = width;
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate())
        --n;
    return text.left(n);
}

QString fullWidthNumber(int n)
{
    // Each ASCII digit is shifted by the distance from '0' to '０', so 20 becomes "２０" for the
    // Japanese notes.
    QString out = QString::number(n);
    for (QChar& c : out)
        c = QChar(c.unicode() - u'0' + u'０');
    return out;
}

} // namespace

void fitToFields(Incoming& incoming)
{
    Person& person = incoming.person;
    // The first pass only looks at fields with a length limit, plus Birthday. Null values and
    // texts that storableText accepts are left alone, and a note is added only when stripping
    // actually changed the text.
    for (const FieldInfo& f : personFields()) {
        if (f.maxLength == 0 && f.field != Field::Birthday)
            continue;
        const QVariant value = person.value(f.field);
        if (value.isNull())
            continue;
        const QString text = value.toString();
        if (storableText(text))
            continue;
        const QString kept = storablePart(text);
        if (kept != text) {
            person.set(f.field, kept);
            incoming.notes << QString::fromUtf16(f.label) +
                                  QStringLiteral("から保存できない文字を除きます");
        }
    }
    // 備考 last, as the other fields may add to it.
    for (const FieldInfo& f : personFields()) {
        // The second pass cuts each limited field except 備考 to maxLength and appends the uncut
        // original to 備考 under the field's label. For example, a 12-unit text in a 10-unit field
        // keeps 10 units and all 12 go into 備考.
        if (f.maxLength == 0 || f.field == Field::Bikou)
            continue;
        const QString text = person.text(f.field);
        if (text.size() <= f.maxLength)
            continue;
        const QString label = QString::fromUtf16(f.label);
        person.set(f.field, cut(text, f.maxLength));
        incoming.addToRemarks(label, text);
        incoming.notes << label + QStringLiteral("を") + fullWidthNumber(f.maxLength) +
                              QStringLiteral("文字に切り、全体を備考に入れます");
    }
    const FieldInfo& remarks = fieldInfo(Field::Bikou);
    // 備考 is cut only after the second pass, so the texts that pass added count towards its limit;
    // what is cut from 備考 is not kept anywhere.
    if (const QString text = person.text(Field::Bikou); text.size() > remarks.maxLength) {
        person.set(Field::Bikou, cut(text, remarks.maxLength));
        incoming.notes << QStringLiteral("備考を") + fullWidthNumber(remarks.maxLength) +
                              QStringLiteral("文字に切ります");
    }
}

namespace
{

QString nameKey(const Person& person)
{
    // Both parts are folded with SearchText::fold, and the key is empty unless both are given, so
    // a name alone or a reading alone never matches.
    const QString name = SearchText::fold(person.text(Field::Name));
    const QString reading = SearchText::fold(person.text(Field::Furigana));
    if (name.isEmpty() || reading.isEmpty())
        return QString();
    // The 0x1f separator keeps name "ab" with reading "c" apart from name "a" with reading "bc";
    // the "n:", "m:" and "t:" prefixes keep the three kinds of key from colliding.
    return QStringLiteral("n:") + name + u'\x1f' + reading;
}

QStringList keysOf(const Person& person)
{
    QStringList keys;
    if (const QString key = nameKey(person); !key.isEmpty())
        keys << key;
    for (Field f : {Field::MailAddress, Field::MailAddress2}) {
        if (const QString mail = person.text(f).trimmed().toLower(); !mail.isEmpty())
            keys << QStringLiteral("m:") + mail;
    }
    for (Field f : {Field::Tel, Field::PHS, Field::PB, Field::Handy}) {
        // Only numbers with at least six digits make a key, so very short numbers do not make
        // unrelated people match.
        if (const QString digits = SearchText::digits(person.text(f)); digits.size() >= 6)
            keys << QStringLiteral("t:") + digits;
    }
    return keys;
}

} // namespace

LookAlikes::LookAlikes(const QList<Stored>& stored)
{
    // m_order records the stored people's order, so that of() can answer in that order.
    m_order.reserve(stored.size());
    for (const Stored& s : stored) {
        m_order << s.id;
        for (const QString& key : keysOf(s.person))
            m_keys.insert(key, s.id);
    }
}

QList<ContactId> LookAlikes::of(const Incoming& incoming) const
{
    QSet<ContactId> found;
    for (const QString& key : keysOf(incoming.person)) {
        // This walks every id stored under the key in the multi-hash. Putting them in a set merges
        // a person who matches on several keys into one entry.
        for (auto it = m_keys.constFind(key); it != m_keys.cend() && it.key() == key; ++it)
            found.insert(*it);
    }
    QList<ContactId> out;
    if (found.isEmpty())
        return out;
    // The output follows m_order rather than the set, so the ids come in the book's order, each
    // once; with no matches the empty list returns early.
    for (ContactId id : m_order) {
        if (found.contains(id))
            out << id;
    }
    return out;
}

Person filledFrom(const Person& stored, const Person& incoming)
{
    Person out = stored;
    for (const FieldInfo& f : personFields()) {
        // Id, Sex, Place and the two timestamps always keep the stored person's values.
        switch (f.field) {
        case Field::Id:
        case Field::Sex:
        case Field::Place:
        case Field::InsertTime:
        case Field::LastUpdateTime:
            continue;
        default:
            break;
        }
        // A field is filled only when the stored text is empty and the incoming text is not, and
        // the incoming value is copied as a QVariant rather than as text.
        if (stored.text(f.field).isEmpty() && !incoming.text(f.field).isEmpty())
            out.set(f.field, incoming.value(f.field));
    }
    return out;
}
