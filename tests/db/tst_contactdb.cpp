/*
 * Tests ContactDb's opening, checking, querying and copying of the contact file, each test on its
 * own file made in a temporary folder, either by Schema::createEmptyDatabase or through
 * AppFixture. Opening sorts a path into Missing, Ok, Damaged or Inaccessible without creating or
 * changing it, and the two checks differ only on a damaged table page. Queries bind values as
 * parameters and read columns by name in any case. columnWidth takes the width from a column's
 * declared type, Listing orders Japanese names, and compactInto writes a copy only to a new path.
 */
#include "TestSupport.h"

#include "db/ContactDb.h"
#include "db/Listing.h"
#include "db/Schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

class TstContactDb : public QObject
{
    Q_OBJECT

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // Truncates or creates the file and writes exactly these bytes; a failed open is recorded
        // as a failure of the running test.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    // Opening a path with no file reports Missing and leaves no file behind.
    void openNeverCreates()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Memora.mdb"));
        ContactDb db;
        QCOMPARE(db.open(path), ContactDb::OpenStatus::Missing);
        QVERIFY(!db.isOpen());
        QVERIFY(!QFile::exists(path));
    }

    void openClassifiesFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("schema");
        QTest::addColumn<ContactDb::OpenStatus>("status");
        // The "empty database" row ignores its content because schema is true, while "zero bytes"
        // writes an empty file, which counts as Damaged rather than as an empty database.
        QTest::newRow("empty database") << QByteArray() << true << ContactDb::OpenStatus::Ok;
        QTest::newRow("garbage")
            << QByteArray("this is not a database at all, just text\n").repeated(200) << false
            << ContactDb::OpenStatus::Damaged;
        QTest::newRow("zero bytes") << QByteArray() << false << ContactDb::OpenStatus::Damaged;
    }
    void openClassifiesFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, schema);
        QTemporaryDir dir;
        // Blanks, '?' and '#' in the folder must not confuse the file name.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("my data ?#")));
        const QString path = dir.filePath(QStringLiteral("my data ?#/Memora.mdb"));
        if (schema)
            QVERIFY(Schema::createEmptyDatabase(path));
        else
            writeFile(path, content);
        // Keeps the bytes as they were before opening, so the test can show afterwards that
        // opening and closing left them as they were.
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        ContactDb db;
        QTEST(db.open(path), "status");
        // This calls open a second time on the same object, and isOpen must be true exactly when
        // that open returns Ok.
        QCOMPARE(db.isOpen(), db.open(path) == ContactDb::OpenStatus::Ok);
        db.close();
        // Only the rows with raw bytes are compared, so the file made with the schema is not
        // checked here.
        if (!schema) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before); // checking a file never changes it
        }
    }

    // Both checks tell a damaged file from one they cannot reach: a file that is no database is
    // damaged for either (and so restored from the backup at start); a damaged page of a table
    // is found by the integrity check, while the tables-only check, kept for a file the program
    // has just checked itself, reads the schema alone.
    void checksClassifyDamage_data()
    {
        QTest::addColumn<ContactDb::Check>("check");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<ContactDb::OpenStatus>("status");
        QTest::newRow("full check, not a database")
            << ContactDb::Check::Full << "garbage" << ContactDb::OpenStatus::Damaged;
        QTest::newRow("tables only, not a database")
            << ContactDb::Check::TablesOnly << "garbage" << ContactDb::OpenStatus::Damaged;
        QTest::newRow("full check, a damaged page")
            << ContactDb::Check::Full << "page" << ContactDb::OpenStatus::Damaged;
        QTest::newRow("tables only, a damaged page")
            << ContactDb::Check::TablesOnly << "page" << ContactDb::OpenStatus::Ok;
    }
    void checksClassifyDamage()
    {
        QFETCH(ContactDb::Check, check);
        QFETCH(QString, damage);
        AppFixture f;
        f.addPlace(1, QStringLiteral("駅前"));
        // The forty rows give the contact table content for damageATablePage to spoil.
        for (int id = 1; id <= 40; ++id)
            f.addContact({.id = id, .nickName = QStringLiteral("人%1").arg(id)});
        const QString path = f.path(QStringLiteral("Memora.mdb"));
        if (damage == u"garbage")
            writeFile(path, QByteArray("this is not a database at all, just text\n").repeated(200));
        else
            damageATablePage(path);
        ContactDb db;
        // In the expected table, only TablesOnly on a damaged page reports Ok, because it reads
        // the schema alone.
        QTEST(db.open(path, check), "status");
    }

    void lockedFileIsInaccessibleNotDamaged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Memora.mdb"));
        QVERIFY(Schema::createEmptyDatabase(path));
        sqlite3* other = nullptr;
        // A second, plain sqlite3 connection holds an exclusive transaction, so ContactDb cannot
        // read the file; a locked file must count as Inaccessible, not Damaged.
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        ContactDb db;
        QCOMPARE(db.open(path), ContactDb::OpenStatus::Inaccessible);
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // After the other connection rolls back and closes, the same ContactDb object opens the
        // same file as Ok.
        QCOMPARE(db.open(path), ContactDb::OpenStatus::Ok);
    }

    void missingTableIsDamaged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Memora.mdb"));
        QVERIFY(Schema::createEmptyDatabase(path));
        {
            ContactDb db;
            QCOMPARE(db.open(path), ContactDb::OpenStatus::Ok);
            QVERIFY(db.execute(QStringLiteral("DROP TABLE TB_ContactPosition")));
        }
        ContactDb db;
        // A file without one of its expected tables counts as Damaged.
        QCOMPARE(db.open(path), ContactDb::OpenStatus::Damaged);
    }

    void queriesReadByNameAndNull()
    {
        AppFixture f;
        f.addPlace(1, QStringLiteral("駅前"));
        ContactDb db;
        QCOMPARE(db.open(f.path(QStringLiteral("Memora.mdb"))), ContactDb::OpenStatus::Ok);
        // The quote, semicolon and comment marks are bound as a value and stored literally, and an
        // empty QVariant is stored as NULL.
        QVERIFY(db.execute(
            QStringLiteral("INSERT INTO TB_MstData (ID, NickName, Name) VALUES (?, ?, ?)"),
            {7, QStringLiteral("O'Brien; DROP TABLE TB_MstData;--"), QVariant()}));
        ResultSet rs = db.query(QStringLiteral("SELECT ID , NickName , Name FROM TB_MstData"));
        QVERIFY(rs.next());
        // The names "nickname", "id" and "NAME" find NickName, ID and Name, so value() matches
        // column names regardless of case.
        QCOMPARE(rs.value(QStringLiteral("nickname")).toString(),
                 QStringLiteral("O'Brien; DROP TABLE TB_MstData;--"));
        QCOMPARE(rs.value(QStringLiteral("id")).toInt(), 7);
        QVERIFY(rs.value(QStringLiteral("NAME")).isNull());
        QVERIFY(!rs.next());

        ResultSet empty =
            db.query(QStringLiteral("SELECT MAX(ContactPositionCD) AS maxCD FROM "
                                    "TB_ContactPosition WHERE ContactPositionCD > 5"));
        // MAX over no matching rows still returns one row, with NULL in it.
        QVERIFY(empty.next());
        QVERIFY(empty.value(QStringLiteral("MAXCD")).isNull());

        // A statement that fails returns false and leaves a message in lastError.
        QVERIFY(!db.execute(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)")));
        QVERIFY(!db.lastError().isEmpty());
    }

    void columnWidthFromDeclaredType()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Memora.mdb"));
        QVERIFY(Schema::createEmptyDatabase(path));
        ContactDb db;
        QCOMPARE(db.open(path), ContactDb::OpenStatus::Ok);
        QCOMPARE(db.columnWidth(QStringLiteral("TB_ContactPosition"),
                                QStringLiteral("contactpositionnm")),
                 std::optional<int>(100));
        // A column declared without a width, such as Bikou, and a column the table lacks both give
        // nullopt.
        QCOMPARE(db.columnWidth(QStringLiteral("TB_MstData"), QStringLiteral("NickName")),
                 std::optional<int>(20));
        QCOMPARE(db.columnWidth(QStringLiteral("TB_MstData"), QStringLiteral("Bikou")),
                 std::nullopt);
        QCOMPARE(db.columnWidth(QStringLiteral("TB_MstData"), QStringLiteral("Nothing")),
                 std::nullopt);
        // Declared types as other tools write them: the first "( n )" is the width.
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE Widths (Spaced VARCHAR ( 30 ), "
                                          "Scaled DECIMAL(10, 2), Second \"TEXT(x) CHAR(7)\")")));
        // Spaces inside the parentheses are allowed, "(10, 2)" gives no width, and in "TEXT(x)
        // CHAR(7)" the "(x)" holds no number, so 7 is read.
        const QList<std::pair<const char16_t*, std::optional<int>>> widths = {
            {u"Spaced", 30}, {u"Scaled", std::nullopt}, {u"Second", 7}};
        for (const auto& [column, width] : widths)
            QCOMPARE(db.columnWidth(QStringLiteral("Widths"), QString::fromUtf16(column)), width);
        db.close();

        const QString legacy = dir.filePath(QStringLiteral("old.mdb"));
        // The same column in an older file is declared with a width of 50, so the width comes from
        // the file itself.
        makeLegacyDatabase(legacy);
        QCOMPARE(db.open(legacy), ContactDb::OpenStatus::Ok);
        QCOMPARE(db.columnWidth(QStringLiteral("TB_ContactPosition"),
                                QStringLiteral("ContactPositionNM")),
                 std::optional<int>(50));
    }

    void japaneseOrder()
    {
        AppFixture f;
        const QStringList names = {QStringLiteral("佐藤"),     QStringLiteral("ケン"),
                                   QStringLiteral("かっこう"), QStringLiteral("ｶﾅ"),
                                   QStringLiteral("あきら"),   QStringLiteral("がっこう"),
                                   QStringLiteral("みか"),     QStringLiteral("カナ")};
        int id = 1;
        // id is incremented before addPlace, so contact 1 and place 2 both carry the first name,
        // and so on down the list.
        for (const QString& n : names) {
            ContactRow c;
            c.id = id++;
            c.nickName = n;
            f.addContact(c);
            f.addPlace(id, n);
        }
        ContactDb db;
        QCOMPARE(db.open(f.path(QStringLiteral("Memora.mdb"))), ContactDb::OpenStatus::Ok);
        QStringList order;
        const auto rows = Listing::contacts(db, 3, AllPlacesCode);
        QVERIFY(rows);
        // Nobody here has a name, so each row shows the nickname alone.
        order = rows->texts.toStringList();
        // Hiragana comes before katakana, a plain kana before its voiced form (かっこう before がっこう),
        // full-width カナ before half-width ｶﾅ, and kanji comes last.
        const QStringList expected = {QStringLiteral("あきら"),   QStringLiteral("かっこう"),
                                      QStringLiteral("がっこう"), QStringLiteral("カナ"),
                                      QStringLiteral("ｶﾅ"),       QStringLiteral("ケン"),
                                      QStringLiteral("みか"),     QStringLiteral("佐藤")};
        QCOMPARE(order, expected);
        QStringList places;
        // Places are listed in the same order as the contacts' nicknames.
        Listing::forEachPlace(db, [&](const QString& name, const QString&) { places << name; });
        QCOMPARE(places, expected);

        // People who share a nickname keep the order in which the file holds them.
        db.close();
        // The twins are added in the order 20, 9, 15, so neither ID order nor insertion order by
        // accident would give the expected list.
        for (const int twin : {20, 9, 15}) {
            ContactRow c;
            c.id = twin;
            c.nickName = QStringLiteral("みか");
            f.addContact(c);
        }
        QCOMPARE(db.open(f.path(QStringLiteral("Memora.mdb"))), ContactDb::OpenStatus::Ok);
        const auto withTwins = Listing::contacts(db, 3, AllPlacesCode);
        QVERIFY(withTwins);
        QList<qint64> mikas;
        for (qsizetype row = 0; row < withTwins->texts.size(); ++row) {
            if (withTwins->texts.at(row) == u"みか")
                mikas << withTwins->ids[row];
        }
        // Contact 7 was added first, and the others follow in the order they were written: 7, 20,
        // 9, 15.
        QCOMPARE(mikas, (QList<qint64>{7, 20, 9, 15}));
    }

    void compactIntoNewFile()
    {
        AppFixture f;
        f.addPlace(3, QStringLiteral("図書館"));
        ContactDb db;
        QCOMPARE(db.open(f.path(QStringLiteral("Memora.mdb"))), ContactDb::OpenStatus::Ok);
        const QString copy = f.path(QStringLiteral("Memora_.mdb"));
        QVERIFY(db.compactInto(copy));
        // A second compact to the same path fails because the first call made the file.
        QVERIFY(!db.compactInto(copy)); // never over an existing file
        db.close();
        // The copy passes the static check before it is opened and read.
        QCOMPARE(ContactDb::check(copy), ContactDb::OpenStatus::Ok);
        ContactDb c;
        QCOMPARE(c.open(copy), ContactDb::OpenStatus::Ok);
        ResultSet rs = c.query(QStringLiteral("SELECT ContactPositionNM FROM TB_ContactPosition"));
        QVERIFY(rs.next());
        QCOMPARE(rs.value(0).toString(), QStringLiteral("図書館"));
    }
};

QTEST_MAIN(TstContactDb)
#include "tst_contactdb.moc"
