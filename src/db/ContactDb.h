#pragma once

#include "db/DbResult.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <string_view>

struct sqlite3_stmt;

// The rows of one SELECT, walked from the first. Columns are looked up by name without
// regard to letter case; a cell that holds nothing, and an aggregate over no rows, read as a
// null QVariant. Rows are read straight from the engine: lists of tens of thousands of
// people are read at every start.
class ResultSet
{
public:
    ResultSet() = default;
    ResultSet(ResultSet&& other) noexcept;
    ResultSet& operator=(ResultSet&& other) noexcept;
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;
    ~ResultSet();

    bool ok() const { return m_ok; }
    QString errorText() const { return m_error; }

    // Moves to the next row (the first on the first call); false once past the last.
    bool next();
    QVariant value(const QString& column) const;
    QVariant value(int index) const;
    // The text of a cell, empty for null.
    QString text(const QString& column) const { return value(column).toString(); }
    // A cell read straight, without a QVariant: for the lists of tens of thousands of rows.
    qint64 integer(int index) const;
    QString string(int index) const;
    // The cell's text as the engine keeps it (UTF-8), valid until the next row.
    std::string_view utf8(int index) const;

private:
    friend class ContactDb;
    void finish();

    sqlite3_stmt* m_stmt = nullptr;
    QStringList m_columns;
    bool m_ok = false;
    bool m_onRow = false;
    QString m_error;
};

// The one open connection to the database file. Every value from outside the program reaches
// a statement through the bound parameters of execute() and query().
class ContactDb
{
public:
    enum class OpenStatus {
        Ok,
        Missing,      // no file at the path
        Damaged,      // not a database, malformed, or without both tables
        Inaccessible, // exists, but locked, busy or unreadable: never to be replaced
    };

    ContactDb();
    ~ContactDb();
    ContactDb(const ContactDb&) = delete;
    ContactDb& operator=(const ContactDb&) = delete;

    enum class Check {
        Full,       // the integrity check and both tables
        TablesOnly, // both tables: for a file this program has just checked or left unchanged
    };
    // Opens an existing file read-write. Never creates a file. The connection counts as open
    // only when the file passes its integrity check and holds both tables.
    OpenStatus open(const QString& path, Check check = Check::Full);
    bool isOpen() const;
    void close();
    QString path() const { return m_path; }

    bool execute(const QString& sql, const QVariantList& binds = {});
    // A statement prepared once and run many times with other values: for thousands of rows
    // in one transaction. Valid while the connection stays open.
    class Prepared
    {
    public:
        explicit Prepared(ContactDb& db, const QString& sql);
        ~Prepared();
        Prepared(const Prepared&) = delete;
        Prepared& operator=(const Prepared&) = delete;
        // Runs it with these values (empty texts bound as '' as execute() does); false with
        // the connection's lastError() set on failure.
        bool run(const QVariantList& binds);

    private:
        ContactDb& m_db;
        struct Query;
        std::unique_ptr<Query> m_query;
    };
    // The rows the last statement changed.
    int changes() const;
    ResultSet query(const QString& sql, const QVariantList& binds = {});

    // The declared width of a text column ("TEXT(100)" gives 100), or nothing when the
    // column has no width or does not exist.
    std::optional<int> columnWidth(const QString& table, const QString& column);

    // The number of rows of every table of the file, by table name: what a copy of the file
    // must hold as well.
    DbResult<QMap<QString, qint64>> tableRows();

    // Writes a compacted copy of the open database to a new file, which must not exist.
    bool compactInto(const QString& path);

    // Takes the file for this connection alone: no other connection reads or writes it until
    // releaseHold() or close(). Made for work on the file as a whole (a copy, then a rename),
    // so that nobody commits a change in between that the rename would drop. False, with the
    // connection as it was, when another connection is using the file.
    bool holdExclusively();
    void releaseHold();

    bool beginTransaction();
    bool commit();
    void rollback();

    QString lastError() const { return m_lastError; }

    // Checks a file without keeping it open: the same test that open() applies.
    static OpenStatus check(const QString& path, QString* error = nullptr);

    // The collation name that orders Japanese text (kana in gojūon order, hiragana and
    // katakana side by side). ORDER BY clauses on names use it.
    static QString japaneseCollation() { return QStringLiteral("JA"); }

private:
    OpenStatus openConnection(const QString& path, bool readOnly, Check check = Check::Full);
    struct sqlite3* handle() const;
    void registerCollation();
    void setError(const QString& text) { m_lastError = text; }

    QString m_connection;
    QString m_path;
    QString m_lastError;
};
