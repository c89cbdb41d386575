#include "db/ContactDb.h"

#include "db/JapaneseOrder.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace
{

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("ContactDb-%1").arg(counter.fetchAndAddRelaxed(1));
}

int sqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : SQLITE_ERROR;
}

ContactDb::OpenStatus statusOfCode(int code)
{
    switch (code) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        return ContactDb::OpenStatus::Damaged;
    default:
        // Busy, locked, no permission, I/O trouble: the file may hold good data that we
        // simply cannot reach now.
        return ContactDb::OpenStatus::Inaccessible;
    }
}

int compareJapanese(void*, int len1, const void* s1, int len2, const void* s2)
{
    const QStringView a(static_cast<const QChar*>(s1), len1 / 2);
    const QStringView b(static_cast<const QChar*>(s2), len2 / 2);
    return JapaneseOrder::compare(a, b);
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

} // namespace

ResultSet::ResultSet(ResultSet&& other) noexcept
{
    *this = std::move(other);
}

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept
{
    if (this != &other) {
        finish();
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_columns = std::move(other.m_columns);
        m_ok = other.m_ok;
        m_onRow = std::exchange(other.m_onRow, false);
        m_error = std::move(other.m_error);
    }
    return *this;
}

ResultSet::~ResultSet()
{
    finish();
}

void ResultSet::finish()
{
    // Release the statement at once: an open read would keep the table from being dropped
    // or the file from being closed.
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_onRow = false;
}

bool ResultSet::next()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    if (rc != SQLITE_DONE) {
        m_ok = false;
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
    }
    finish();
    return false;
}

QVariant ResultSet::value(int index) const
{
    if (!m_onRow || index < 0 || index >= m_columns.size())
        return {};
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, index)),
                                   sqlite3_column_bytes(m_stmt, index)));
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, index)));
    }
    }
}

qint64 ResultSet::integer(int index) const
{
    return m_onRow ? sqlite3_column_int64(m_stmt, index) : 0;
}

QString ResultSet::string(int index) const
{
    if (!m_onRow)
        return QString();
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, index));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(m_stmt, index) / 2) : QString();
}

std::string_view ResultSet::utf8(int index) const
{
    if (!m_onRow)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_stmt, index)))
                : std::string_view();
}

QVariant ResultSet::value(const QString& column) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return value(int(i));
    }
    return {};
}

ContactDb::ContactDb() : m_connection(nextConnectionName()) {}

ContactDb::~ContactDb()
{
    close();
}

ContactDb::OpenStatus ContactDb::open(const QString& path, Check check)
{
    close();
    return openConnection(path, false, check);
}

ContactDb::OpenStatus ContactDb::openConnection(const QString& path, bool readOnly, Check check)
{
    m_lastError.clear();
    const QFileInfo info(path);
    if (!info.exists()) {
        setError(QStringLiteral("ファイルがありません。"));
        return OpenStatus::Missing;
    }
    if (!info.isFile()) {
        setError(QStringLiteral("ファイルではありません。"));
        return OpenStatus::Inaccessible;
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        // mode=rw opens an existing file and fails on a missing one instead of creating it;
        // the percent-encoding keeps blanks, '?' and '#' in the folder's name harmless.
        db.setDatabaseName(
            QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
            (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=1000"));
        if (!db.open()) {
            setError(db.lastError().text());
            const OpenStatus status = statusOfCode(sqliteCode(db.lastError()));
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            return status;
        }
    }
    m_path = info.absoluteFilePath();

    // Checked through a connection handle that is gone again before a failure closes it.
    const auto [status, text] = [this, check]() -> std::pair<OpenStatus, QString> {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        // A small page cache: the file is read through once at start (its check, the list),
        // and the system keeps the pages that matter; a large one only holds memory.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -256"));
        if (check == Check::Full) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA quick_check")))
                return {statusOfCode(sqliteCode(q.lastError())), q.lastError().text()};
            if (!q.next() || q.value(0).toString() != u"ok")
                return {OpenStatus::Damaged, q.value(0).toString()};
        }
        QSqlQuery q(db);
        // Preparing reads the schema: on a file that is no database it is the step that fails.
        if (!q.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                      "AND (name = ? COLLATE NOCASE OR name = ? COLLATE NOCASE)")))
            return {statusOfCode(sqliteCode(q.lastError())), q.lastError().text()};
        q.addBindValue(QStringLiteral("TB_MstData"));
        q.addBindValue(QStringLiteral("TB_ContactPosition"));
        if (!q.exec())
            return {statusOfCode(sqliteCode(q.lastError())), q.lastError().text()};
        if (!q.next() || q.value(0).toInt() != 2)
            return {OpenStatus::Damaged, QStringLiteral("必要なテーブルがありません。")};
        return {OpenStatus::Ok, QString()};
    }();
    if (status != OpenStatus::Ok) {
        setError(text);
        close();
        return status;
    }
    registerCollation();
    return OpenStatus::Ok;
}

sqlite3* ContactDb::handle() const
{
    return sqliteHandle(QSqlDatabase::database(m_connection, false));
}

void ContactDb::registerCollation()
{
    if (sqlite3* db = handle()) {
        sqlite3_create_collation_v2(db, "JA", SQLITE_UTF16, nullptr, compareJapanese, nullptr);
    }
}

bool ContactDb::isOpen() const
{
    return QSqlDatabase::contains(m_connection) &&
           QSqlDatabase::database(m_connection, false).isOpen();
}

void ContactDb::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

int ContactDb::changes() const
{
    sqlite3* db = handle();
    return db ? sqlite3_changes(db) : 0;
}

bool ContactDb::execute(const QString& sql, const QVariantList& binds)
{
    if (!isOpen()) {
        setError(QStringLiteral("データベースが開かれていません。"));
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    bool ok;
    // An empty text is stored as the empty text, never as NULL: the driver binds a null QString
    // as NULL, and every reader of the file tests for ''.
    QVariantList values = binds;
    for (QVariant& v : values) {
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            v = QVariant(QStringLiteral(""));
    }
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok)
        setError(q.lastError().text());
    return ok;
}

// Straight on the engine: Qt's binding by position names every placeholder anew for each row,
// which for thousands of rows costs more than the engine's own work.
struct ContactDb::Prepared::Query {
    sqlite3_stmt* stmt = nullptr;
    // The texts bound to the current run: the engine reads them in place until the step.
    std::vector<QByteArray> texts;
};

ContactDb::Prepared::Prepared(ContactDb& db, const QString& sql)
    : m_db(db), m_query(std::make_unique<Query>())
{
    sqlite3* handle = db.isOpen() ? db.handle() : nullptr;
    if (!handle)
        return;
    if (sqlite3_prepare16_v2(handle, sql.utf16(), int(sql.size() * 2), &m_query->stmt, nullptr) !=
        SQLITE_OK) {
        db.setError(QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_finalize(m_query->stmt);
        m_query->stmt = nullptr;
    }
}

ContactDb::Prepared::~Prepared()
{
    sqlite3_finalize(m_query->stmt);
}

bool ContactDb::Prepared::run(const QVariantList& binds)
{
    sqlite3_stmt* stmt = m_query->stmt;
    if (!stmt) {
        if (m_db.lastError().isEmpty())
            m_db.setError(QStringLiteral("データベースが開かれていません。"));
        return false;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    m_query->texts.clear();
    m_query->texts.reserve(size_t(binds.size()));
    for (qsizetype i = 0; i < binds.size(); ++i) {
        const QVariant& v = binds[i];
        const int at = int(i + 1);
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(stmt, at);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, at, v.toLongLong());
            break;
        default: {
            // An empty text is stored as the empty text, never as NULL, as execute() does.
            // The engine keeps UTF-8: converting here is quicker than its own conversion.
            const QByteArray& text = m_query->texts.emplace_back(v.toString().toUtf8());
            rc = sqlite3_bind_text(stmt, at, text.isNull() ? "" : text.constData(),
                                   int(text.size()), SQLITE_STATIC);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            m_db.setError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))));
            return false;
        }
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        m_db.setError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))));
        sqlite3_reset(stmt);
        return false;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    m_query->texts.clear();
    return true;
}

ResultSet ContactDb::query(const QString& sql, const QVariantList& binds)
{
    ResultSet r;
    sqlite3* db = isOpen() ? handle() : nullptr;
    if (!db) {
        r.m_error = QStringLiteral("データベースが開かれていません。");
        setError(r.m_error);
        return r;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &stmt, nullptr) != SQLITE_OK) {
        r.m_error = QString::fromUtf8(sqlite3_errmsg(db));
        setError(r.m_error);
        sqlite3_finalize(stmt);
        return r;
    }
    int i = 1;
    for (const QVariant& v : binds) {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(stmt, i);
            break;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            sqlite3_bind_int64(stmt, i, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(stmt, i, v.toDouble());
            break;
        default:
            if (v.isNull() && v.typeId() != QMetaType::QString) {
                sqlite3_bind_null(stmt, i);
            } else {
                const QString text = v.toString();
                sqlite3_bind_text16(stmt, i, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
            }
        }
        ++i;
    }
    r.m_stmt = stmt;
    r.m_ok = true;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        r.m_columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
    return r;
}

std::optional<int> ContactDb::columnWidth(const QString& table, const QString& column)
{
    ResultSet rs = query(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ? "
                                        "COLLATE NOCASE"),
                         {table, column});
    if (!rs.next())
        return std::nullopt;
    // The first "( n )" of the declared type, as in "VARCHAR(50)". Read by hand: start-up asks
    // it, and a pattern would be compiled for that one question.
    const QString type = rs.string(0);
    for (qsizetype open = type.indexOf(u'('); open >= 0; open = type.indexOf(u'(', open + 1)) {
        qsizetype at = open + 1;
        while (at < type.size() && type[at].isSpace())
            ++at;
        const qsizetype digits = at;
        int value = 0;
        while (at < type.size() && type[at] >= u'0' && type[at] <= u'9' && value < 100000000)
            value = value * 10 + (type[at++].unicode() - u'0');
        if (at == digits)
            continue;
        while (at < type.size() && type[at].isSpace())
            ++at;
        if (at < type.size() && type[at] == u')')
            return value;
    }
    return std::nullopt;
}

DbResult<QMap<QString, qint64>> ContactDb::tableRows()
{
    QStringList tables;
    ResultSet names = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (names.next())
        tables << names.text(QStringLiteral("name"));
    if (!names.ok())
        return DbFailure{names.errorText()};
    QMap<QString, qint64> rows;
    for (const QString& table : tables) {
        // The names come from the file itself; quoted as identifiers they cannot be anything else.
        QString quoted = table;
        quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        ResultSet count = query(QStringLiteral("SELECT COUNT(*) FROM \"") + quoted + u'"');
        if (!count.next())
            return DbFailure{count.errorText()};
        rows.insert(table, count.value(0).toLongLong());
    }
    return rows;
}

bool ContactDb::compactInto(const QString& path)
{
    return execute(QStringLiteral("VACUUM INTO ?"), {path});
}

bool ContactDb::holdExclusively()
{
    // In exclusive locking mode the engine keeps every lock it takes; an empty exclusive
    // transaction takes the write lock (and writes nothing, so no journal appears).
    if (!execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")))
        return false;
    if (execute(QStringLiteral("BEGIN EXCLUSIVE")) && execute(QStringLiteral("COMMIT")))
        return true;
    const QString keep = m_lastError;
    execute(QStringLiteral("ROLLBACK"));
    releaseHold();
    m_lastError = keep;
    return false;
}

void ContactDb::releaseHold()
{
    // The locks go with the next access of the file in normal mode.
    execute(QStringLiteral("PRAGMA locking_mode = NORMAL"));
    query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).next();
}

bool ContactDb::beginTransaction()
{
    return execute(QStringLiteral("BEGIN IMMEDIATE"));
}

bool ContactDb::commit()
{
    return execute(QStringLiteral("COMMIT"));
}

void ContactDb::rollback()
{
    const QString keep = m_lastError;
    execute(QStringLiteral("ROLLBACK"));
    m_lastError = keep;
}

ContactDb::OpenStatus ContactDb::check(const QString& path, QString* error)
{
    ContactDb probe;
    const OpenStatus status = probe.openConnection(path, true);
    if (error)
        *error = probe.lastError();
    probe.close();
    return status;
}
