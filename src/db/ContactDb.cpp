#include "db/ContactDb.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

#include <sqlite3.h>

namespace {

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

int compareJapanese(void* context, int len1, const void* s1, int len2, const void* s2)
{
    const auto* collator = static_cast<const QCollator*>(context);
    const QStringView a(static_cast<const QChar*>(s1), len1 / 2);
    const QStringView b(static_cast<const QChar*>(s2), len2 / 2);
    // The Japanese collation calls hiragana and katakana, or full- and half-width forms, equal;
    // the code points then decide, so that the order never depends on insertion order.
    const int order = collator->compare(a, b);
    return order != 0 ? order : a.compare(b, Qt::CaseSensitive);
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

} // namespace

ResultSet::ResultSet(QSqlQuery&& query) : m_query(std::move(query)), m_ok(true)
{
    m_record = m_query.record();
}

bool ResultSet::next()
{
    if (!m_ok)
        return false;
    if (m_query.next())
        return true;
    // Release the statement at once: an open read would keep the table from being dropped
    // or the file from being closed.
    m_query.finish();
    return false;
}

QVariant ResultSet::value(const QString& column) const
{
    const int index = m_record.indexOf(column);
    return index < 0 ? QVariant() : m_query.value(index);
}

ContactDb::ContactDb() : m_connection(nextConnectionName()) {}

ContactDb::~ContactDb()
{
    close();
}

ContactDb::OpenStatus ContactDb::open(const QString& path)
{
    close();
    return openConnection(path, false);
}

ContactDb::OpenStatus ContactDb::openConnection(const QString& path, bool readOnly)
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
        db.setDatabaseName(QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) +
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

    auto fail = [this](OpenStatus status, const QString& text) {
        setError(text);
        close();
        return status;
    };

    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA quick_check")))
            return fail(statusOfCode(sqliteCode(q.lastError())), q.lastError().text());
        if (!q.next() || q.value(0).toString() != u"ok")
            return fail(OpenStatus::Damaged, q.value(0).toString());
    }
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                 "(name = ? COLLATE NOCASE OR name = ? COLLATE NOCASE)"));
        q.addBindValue(QStringLiteral("TB_MstData"));
        q.addBindValue(QStringLiteral("TB_ContactPosition"));
        if (!q.exec())
            return fail(statusOfCode(sqliteCode(q.lastError())), q.lastError().text());
        if (!q.next() || q.value(0).toInt() != 2)
            return fail(OpenStatus::Damaged, QStringLiteral("必要なテーブルがありません。"));
    }
    registerCollation();
    return OpenStatus::Ok;
}

void ContactDb::registerCollation()
{
    if (!m_collator) {
        m_collator = std::make_unique<QCollator>(QLocale(QLocale::Japanese, QLocale::Japan));
        m_collator->setNumericMode(true);
    }
    sqlite3* handle = sqliteHandle(QSqlDatabase::database(m_connection, false));
    if (handle) {
        sqlite3_create_collation_v2(handle, "JA", SQLITE_UTF16, m_collator.get(), compareJapanese,
                                    nullptr);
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

bool ContactDb::execute(const QString& sql, const QVariantList& binds)
{
    if (!isOpen()) {
        setError(QStringLiteral("データベースが開かれていません。"));
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    bool ok;
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant& v : binds)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok)
        setError(q.lastError().text());
    return ok;
}

ResultSet ContactDb::query(const QString& sql, const QVariantList& binds)
{
    if (!isOpen()) {
        ResultSet r;
        r.m_error = QStringLiteral("データベースが開かれていません。");
        setError(r.m_error);
        return r;
    }
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    ok = ok && q.exec();
    if (!ok) {
        ResultSet r;
        r.m_error = q.lastError().text();
        setError(r.m_error);
        return r;
    }
    return ResultSet(std::move(q));
}

std::optional<int> ContactDb::columnWidth(const QString& table, const QString& column)
{
    ResultSet rs = query(QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE name = ? "
                                        "COLLATE NOCASE"),
                         {table, column});
    if (!rs.next())
        return std::nullopt;
    static const QRegularExpression width(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const QRegularExpressionMatch m = width.match(rs.value(0).toString());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

bool ContactDb::compactInto(const QString& path)
{
    return execute(QStringLiteral("VACUUM INTO ?"), {path});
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
