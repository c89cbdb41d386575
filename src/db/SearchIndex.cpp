/*
 * Builds, in one query, a single folded text per person from fourteen text columns, with a
 * separator after each field and, after each phone field, its digits alone. The texts are kept in
 * a TextRows and found by person ID. A search then checks that each word occurs somewhere in that
 * person's text.
 */
#include "db/SearchIndex.h"

#include "core/PersonFields.h"
#include "core/SearchText.h"
#include "db/ContactDb.h"

#include <QStringDecoder>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Between fields, so that no word is found across the end of one and the start of the next.
constexpr char16_t Separator = u'\x1f';

// The order matters: entry i is read as result column i + 1, column 0 being the ID, and entries
// from kFirstPhone on also get their digits added.
constexpr Field kTextFields[] = {
    Field::NickName, Field::Name,        Field::Furigana,     Field::ContactEtc, Field::Address,
    Field::Bikou,    Field::MailAddress, Field::MailAddress2, Field::HP,         Field::HP2,
    Field::Tel,      Field::PHS,         Field::PB,           Field::Handy};
// The phone numbers, also searched by their digits alone ("0312345678" finds "03-1234-5678").
constexpr int kFirstPhone = 10;

} // namespace

DbStatus SearchIndex::build(ContactDb& db)
{
    // Cleared first, so a failed read leaves isBuilt() false.
    clear();
    QString sql = QStringLiteral("SELECT ID");
    for (const Field field : kTextFields)
        sql += QStringLiteral(", ") + QString::fromLatin1(fieldInfo(field).column);
    sql += QStringLiteral(" FROM TB_MstData");
    ResultSet rs = db.query(sql);
    // Stateless: each cell is decoded on its own, with no bytes carried over from one cell into
    // the next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    std::vector<QChar> cell;
    std::u16string row;
    m_texts.reserve(0, 1 << 20);
    while (rs.next()) {
        row.clear();
        for (int i = 0; i < int(std::size(kTextFields)); ++i) {
            const std::string_view bytes = rs.utf8(i + 1);
            if (bytes.empty())
                continue;
            // Mail and homepage addresses and phone numbers are mostly ASCII: folded straight
            // from the bytes.
            if (std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                const size_t start = row.size();
                for (const char c : bytes) {
                    // Whitespace is dropped and A–Z lowercased. Example: "03-1234-5678" stays
                    // "03-1234-5678", then its digits "0312345678" follow after another separator.
                    if (c == ' ' || (c >= '\t' && c <= '\r'))
                        continue;
                    row.push_back(char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
                }
                row.push_back(Separator);
                if (i >= kFirstPhone) {
                    const size_t end = row.size() - 1; // the cell, without its separator
                    for (size_t at = start; at < end; ++at) {
                        if (row[at] >= u'0' && row[at] <= u'9')
                            row.push_back(row[at]);
                    }
                    row.push_back(Separator);
                }
                continue;
            }
            // UTF-8 never decodes to more UTF-16 units than it has bytes, so this buffer is always
            // large enough.
            cell.resize(bytes.size());
            const QStringView text(
                cell.data(),
                decoder.appendToBuffer(cell.data(), QByteArrayView(bytes.data(), bytes.size())));
            SearchText::foldInto(text, row);
            row.push_back(Separator);
            if (i >= kFirstPhone) {
                SearchText::digitsInto(text, row);
                row.push_back(Separator);
            }
        }
        // QHash::insert replaces, so a repeated ID keeps only the index of its last row.
        m_rowOf.insert(rs.integer(0), m_texts.size());
        m_texts.append(QStringView(row));
    }
    if (!rs.ok()) {
        clear();
        return DbFailure{rs.errorText()};
    }
    m_built = true;
    return Done{};
}

void SearchIndex::clear()
{
    m_texts = TextRows();
    m_rowOf.clear();
    m_built = false;
}

bool SearchIndex::matches(ContactId id, const QStringList& words) const
{
    const auto it = m_rowOf.constFind(id);
    if (it == m_rowOf.cend())
        return false;
    const QStringView text = m_texts.at(*it);
    // An empty word list matches every person the index knows.
    for (const QString& word : words) {
        if (!text.contains(word))
            return false;
    }
    return true;
}
