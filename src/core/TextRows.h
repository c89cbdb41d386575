#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Many short texts end to end in one string, each found by where it ends: a list of tens of
// thousands of rows then costs two allocations instead of one a row.
class TextRows
{
public:
    void reserve(qsizetype rows, qsizetype characters)
    {
        m_ends.reserve(rows);
        m_chars.reserve(characters);
    }
    void append(QStringView text)
    {
        m_chars.append(text);
        m_ends.append(m_chars.size());
    }
    qsizetype size() const { return m_ends.size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    // Valid until the next append.
    QStringView at(qsizetype row) const
    {
        const qsizetype start = row == 0 ? 0 : m_ends[row - 1];
        return QStringView(m_chars).sliced(start, m_ends[row] - start);
    }
    qsizetype characters() const { return m_chars.size(); }
    QStringList toStringList() const
    {
        QStringList out;
        out.reserve(size());
        for (qsizetype row = 0; row < size(); ++row)
            out << at(row).toString();
        return out;
    }

private:
    QString m_chars;
    QList<qsizetype> m_ends;
};
