/*
 * Drives program start-up against a fixture directory holding a database file, a backup and
 * settings, then checks what the main window and the recorded message boxes show. Each test gets a
 * new AppFixture from init and prepares files, settings and queued box answers before calling
 * f->start(), which returns the window, or null when start-up ends the program; answers come first
 * because the boxes appear during that call. Helpers write raw bytes, capture a SQLite journal
 * left by an unfinished change to another file, and swap in file operations whose final rename of
 * a restore fails. Cases cover first run, saved position and filter, the security lock, birthday
 * messages, recovery from the backup, the one-program lock, leftover files and upgrades of older
 * files.
 */
#include "TestSupport.h"

#include "core/Clock.h"
#include "core/FileOps.h"
#include "db/ContactDb.h"
#include "db/Schema.h"
#include "platform/Twips.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QLockFile>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>
#include <unistd.h>

namespace
{

// %1 is filled with the program directory in native separators; the recovery rows expect this text
// for each failure to open.
const QString OpenWarningTemplate =
    QStringLiteral("データベースファイル「Memora.mdb」が「%1」にありません\n「%1」に「Memora."
                   "mdb」をおいてください。"
                   "バックアップファイルがある場合は復元を試みます。");

// A missing or unopenable file reads as empty, so the before-and-after comparisons also cover
// files that do not exist.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate, so shorter content leaves no tail of what was there before.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The journal of an unfinished change to another database, as a crash leaves it: a cache too
// small for the change has made the engine write it out whole, so that the next connection to
// a file beside it plays it back.
QByteArray journalOfAnotherFile()
{
    // The temporary directory and the other database vanish on return; only the copied journal
    // bytes leave the function.
    QTemporaryDir scratch;
    const QByteArray other = QFile::encodeName(scratch.filePath(QStringLiteral("other.db")));
    sqlite3* db = nullptr;
    QByteArray journal;
    // 200 rows of 2000 random bytes make some 400 kB; with a cache of two pages the open UPDATE
    // must spill pages to the file, so the rollback journal holds the old pages while the
    // transaction is still open, and it is read at that moment.
    if (sqlite3_open(other.constData(), &db) == SQLITE_OK &&
        sqlite3_exec(db,
                     "CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                     "FROM n WHERE i < 200) INSERT INTO t SELECT randomblob(2000) FROM n;"
                     "PRAGMA cache_size = 2; BEGIN; UPDATE t SET x = randomblob(2000);",
                     nullptr, nullptr, nullptr) == SQLITE_OK)
        journal = readBytes(QFile::decodeName(other) + QStringLiteral("-journal"));
    // Rolled back and closed whatever happened; if any step failed the journal stays empty and the
    // caller's check on it fails.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return journal;
}

// Refuses to rename anything onto the database itself: the last step of a restore fails.
class LastRenameFails : public FileOps
{
public:
    // Only a target ending in the database's name fails, with setError giving the text the failure
    // message later shows; other renames, such as moving the damaged file aside, go through to the
    // base class.
    bool rename(const QString& from, const QString& to) override
    {
        if (to.endsWith(QStringLiteral("/Memora.mdb"))) {
            setError(QStringLiteral("injected failure"));
            return false;
        }
        return FileOps::rename(from, to);
    }
};

} // namespace

class TstStartUp : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;

private slots:
    // Runs before each test function and each data row, so no test sees another's files or
    // settings.
    void init() { f = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        verifyNothingLeftOver(*f);
        f.reset();
    }

    // With no settings at all, the window sits at 0,0 with its default size, only the person of
    // sex 1 is listed, the place list shows 全て and the security button is disabled; no box
    // appears.
    void firstRunWithEmptySettings()
    {
        f->addPlace(1, QStringLiteral("駅前"));
        f->addContact({.id = 1, .nickName = QStringLiteral("たろう"), .sex = 1});
        f->addContact({.id = 2, .nickName = QStringLiteral("はなこ"), .sex = 0});
        Frm_Main* w = f->start();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00"));
        QCOMPARE(w->pos(), QPoint(0, 0));
        QCOMPARE(w->size(), Twips::size(9915, 8145));
        QCOMPARE(buttonImage(w->Cmd_SEX), iconFileImage(f->path(QStringLiteral("Misc27.ico"))));
        QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("たろう")});
        QCOMPARE(w->Cmb_ContactPosition->currentText(), QStringLiteral("全て"));
        QVERIFY(!w->Cmd_Sec->isEnabled());
        QVERIFY(w->Lst_Name->isEnabled());
        QVERIFY(f->dialogs.boxes.isEmpty());
    }

    void savedPositionAndFilterRestoredAndSavedAgain()
    {
        // Positions are stored in twips: Left 3000 and Top 1500 become the point (3000, 1500), x
        // from Left and y from Top.
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Top"), QStringLiteral("1500"));
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Left"), QStringLiteral("3000"));
        // Sex 2 lists only the person of sex 0 and shows its own icon on the sex button.
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("2"));
        f->addPlace(1, QStringLiteral("駅前"));
        f->addContact({.id = 1, .nickName = QStringLiteral("たろう"), .sex = 1});
        f->addContact({.id = 2, .nickName = QStringLiteral("はなこ"), .sex = 0});
        Frm_Main* w = f->start();
        QVERIFY(w);
        QCOMPARE(w->pos(), Twips::point(3000, 1500));
        QCOMPARE(buttonImage(w->Cmd_SEX), iconFileImage(f->path(QStringLiteral("Misc26.ico"))));
        QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("はなこ")});

        // After a move and one press of the sex button, closing must save the new position and
        // filter.
        w->move(Twips::point(4500, 750));
        QTest::mouseClick(w->Cmd_SEX, Qt::LeftButton); // women -> everybody
        f->closeWindow();
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Top")),
                 QStringLiteral("750"));
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Left")),
                 QStringLiteral("4500"));
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Sex")), QStringLiteral("3"));
        // Closing also closes the database.
        QVERIFY(!f->state.ContactDb->isOpen());
        // Nothing else is written by a closing.
        QVERIFY(!f->setting(QStringLiteral("Security"), QStringLiteral("Seq")));
    }

    void positionFarOffScreenIsClamped()
    {
        Frm_Main* w = f->start();
        QVERIFY(w);
        // Pixel values this far out exceed the stored range once converted; they are saved as the
        // ends of a signed 16-bit range, 32767 for the top and -32768 for the left.
        w->move(-5000, 70000);
        f->closeWindow();
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Top")),
                 QStringLiteral("32767"));
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Left")),
                 QStringLiteral("-32768"));
    }

    void securitySwitch_data()
    {
        QTest::addColumn<QString>("seq");
        QTest::addColumn<bool>("locked");
        // Only -1 locks; 0 and 1 both leave the program open for use.
        QTest::newRow("on") << "-1" << true;
        QTest::newRow("off") << "0" << false;
        QTest::newRow("one is not on") << "1" << false;
    }
    void securitySwitch()
    {
        QFETCH(QString, seq);
        QFETCH(bool, locked);
        f->setSetting(QStringLiteral("Security"), QStringLiteral("Seq"), seq);
        f->addPlace(1, QStringLiteral("駅前"));
        f->addContact({.id = 1,
                       .nickName = QStringLiteral("たろう"),
                       .sex = 1,
                       .birthday = QStringLiteral("1990/12/13")});
        // The person's birthday falls on the fixture's today, so an unlocked start shows one box,
        // answered in advance.
        if (!locked)
            f->dialogs.answer(QMessageBox::Ok);
        Frm_Main* w = f->start();
        QVERIFY(w);
        // The list is filled either way; only its use is locked.
        QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("たろう")});
        // The listed controls follow the lock and the security button goes the opposite way, while
        // exit and about stay usable either way.
        QCOMPARE(w->Lst_Name->isEnabled(), !locked);
        QCOMPARE(w->Cmd_SEX->isEnabled(), !locked);
        QCOMPARE(w->Mnu_Set->isEnabled(), !locked);
        QCOMPARE(w->Mnu_SetData->isEnabled(), !locked);
        QCOMPARE(w->Cmb_ContactPosition->isEnabled(), !locked);
        QCOMPARE(w->Cmd_Sec->isEnabled(), locked);
        QVERIFY(w->Cmd_Exit->isEnabled());
        QVERIFY(w->Mnu_About->isEnabled());
        if (locked) {
            QCOMPARE(buttonImage(w->Cmd_Sec),
                     iconFileImage(f->path(QStringLiteral("Secur02b.ico"))));
            QVERIFY(f->dialogs.boxes.isEmpty()); // no birthday while locked
        } else {
            QCOMPARE(f->dialogs.texts(),
                     QStringList{QStringLiteral("今日は [ たろう ]　さんの誕生日です")});
        }
    }

    void birthdays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("announced");
        // p0 to p3: a slash form and a hyphen form on 13 December, an empty birthday and the 14th.
        const QStringList two = {QStringLiteral("1980/12/13"), QStringLiteral("2001-12-13"),
                                 QStringLiteral(""), QStringLiteral("1980/12/14")};
        QTest::newRow("two today, others not")
            << QDate(2026, 12, 13) << two
            << QStringList{QStringLiteral("p0"), QStringLiteral("p1")};
        QTest::newRow("nobody") << QDate(2026, 12, 12) << two << QStringList{};
        const QStringList leap = {QStringLiteral("2000/02/29"), QStringLiteral("1999/03/01")};
        // A 29 February birthday is announced on a leap 29 February; in 2025 it comes neither on
        // 28 February nor, as the next row shows with only p1, on 1 March.
        QTest::newRow("29 February on a leap day")
            << QDate(2024, 2, 29) << leap << QStringList{QStringLiteral("p0")};
        QTest::newRow("no 29 February in a common year")
            << QDate(2025, 2, 28) << leap << QStringList{};
        QTest::newRow("1 March in a common year")
            << QDate(2025, 3, 1) << leap << QStringList{QStringLiteral("p1")};
        // An era-style date for 25 March is announced; free text and a date without a year
        // announce nothing.
        QTest::newRow("era form and garbage")
            << QDate(2026, 3, 25)
            << QStringList{QStringLiteral("昭和55年3月25日"), QStringLiteral("not a date"),
                           QStringLiteral("3/25")}
            << QStringList{QStringLiteral("p0")};
        // Full-width digits, alone or mixed with half-width ones, read as their digits; 12/31 is
        // not today, so p2 stays silent.
        QTest::newRow("full-width digits, mixed too")
            << QDate(2026, 12, 13)
            << QStringList{QStringLiteral("１９８０／１２／１３"), QStringLiteral("1980/１2/1３"),
                           QStringLiteral("1980/12/31"), QStringLiteral("1990-12-13")}
            << QStringList{QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("p3")};
    }
    void birthdays()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, announced);
        // Clock's today replaces the fixture's for this row.
        Clock::setToday(today);
        f->addPlace(1, QStringLiteral("駅前"));
        for (int i = 0; i < birthdays.size(); ++i)
            f->addContact(
                {.id = i + 1, .nickName = QStringLiteral("p%1").arg(i), .birthday = birthdays[i]});
        // One OK per expected box, each with a check that runs when its box appears.
        for (int i = 0; i < announced.size(); ++i)
            f->dialogs.answer(QMessageBox::Ok, [this] {
                // The boxes come before the window is shown.
                QVERIFY(!f->window() || !f->window()->isVisible());
            });
        QVERIFY(f->start());
        // The count catches extra boxes as well as missing ones; boxes come in list order, p0
        // first.
        QCOMPARE(f->dialogs.boxes.size(), announced.size());
        for (int i = 0; i < announced.size(); ++i)
            verifyBox(f->dialogs.boxes[i],
                      QStringLiteral("今日は [ ") + announced[i] +
                          QStringLiteral(" ]　さんの誕生日です"),
                      QMessageBox::Information);
    }

    // What start-up does with a database file that cannot be opened.
    void recovery_data()
    {
        QTest::addColumn<QString>("database"); // missing, good, garbage, locked
        QTest::addColumn<QString>("backup");   // missing, good, garbage
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QStringList>("messages");
        const QString warning = OpenWarningTemplate;
        const QString restored = QStringLiteral("データベースの復元が終了しました。");
        QTest::newRow("missing, no backup") << "missing"
                                            << "missing" << false << QStringList{warning};
        QTest::newRow("missing, backup") << "missing"
                                         << "good" << true << QStringList{warning, restored};
        QTest::newRow("garbage, backup") << "garbage"
                                         << "good" << true << QStringList{warning, restored};
        QTest::newRow("garbage, no backup") << "garbage"
                                            << "missing" << false << QStringList{warning};
        // Another connection holding an exclusive transaction keeps the file from opening, yet the
        // backup is not restored over it.
        QTest::newRow("locked, backup") << "locked"
                                        << "good" << false << QStringList{warning};
        // May hold newer data than the backup: never replaced.
        QTest::newRow("unreadable, backup") << "unreadable"
                                            << "good" << false << QStringList{warning};
        // A backup that cannot be read as a database ends start-up with a second warning and
        // leaves the database as it was.
        QTest::newRow("garbage, garbage backup")
            << "garbage"
            << "garbage" << false
            << QStringList{warning,
                           QStringLiteral("「Memora.bak」はデータベースとして読み込めません。"
                                          "データベースは復元されませんでした。")};
        // A good file opens without any box, and the backup is not used.
        QTest::newRow("good file, backup untouched") << "good"
                                                     << "good" << true << QStringList{};
        // Whole tables, and a page that only the integrity check finds.
        QTest::newRow("damaged page, backup") << "page"
                                              << "good" << true << QStringList{warning, restored};
        // The backup passes the same check: a damaged page in it stops the restore.
        QTest::newRow("missing, backup with a damaged page")
            << "missing"
            << "page" << false
            << QStringList{warning,
                           QStringLiteral("「Memora.bak」はデータベースとして読み込めません。"
                                          "データベースは復元されませんでした。")};
        // Played back into the restored file, a journal left by another file would spoil it.
        QTest::newRow("missing, a stray journal beside it, backup")
            << "journal"
            << "good" << true << QStringList{warning, restored};
    }
    void recovery()
    {
        QFETCH(QString, database);
        QFETCH(QString, backup);
        QFETCH(bool, starts);
        QFETCH(QStringList, messages);
        const QString db = f->path(QStringLiteral("Memora.mdb"));
        const QString bak = f->path(QStringLiteral("Memora.bak"));
        const QByteArray garbage = QByteArray("garbage, not a database\n").repeated(100);

        // The backup holds one place and one person; the current file another.
        f->addPlace(1, QStringLiteral("バックアップの場所"));
        f->addContact({.id = 1, .nickName = QStringLiteral("バックアップの人")});
        // The backup is copied before the rename below, so its person keeps the name バックアップの人 and
        // the list text tells which file was opened.
        QVERIFY(QFile::copy(db, bak));
        f->exec(QStringLiteral("UPDATE TB_MstData SET NickName = 'いまの人'"));
        if (backup == u"missing")
            QFile::remove(bak);
        else if (backup == u"garbage")
            writeBytes(bak, garbage);
        else if (backup == u"page")
            damageATablePage(bak);
        // Made for every row, so a failure of the helper shows here rather than only in the
        // journal case.
        const QByteArray strayJournal = journalOfAnotherFile();
        QVERIFY(!strayJournal.isEmpty());
        // The journal case also starts with no database, so the stray journal sits beside a
        // missing file.
        if (database == u"missing" || database == u"journal")
            QFile::remove(db);
        else if (database == u"garbage")
            writeBytes(db, garbage);
        else if (database == u"page")
            damageATablePage(db);
        if (database == u"journal")
            writeBytes(db + QStringLiteral("-journal"), strayJournal);
        // Taken after all damage is done; a missing file reads as empty.
        const QByteArray dbBefore = readBytes(db);
        const QByteArray bakBefore = readBytes(bak);
        if (database == u"unreadable") {
            // Permissions do not stop root from reading, so this row would check nothing then.
            if (::geteuid() == 0)
                QSKIP("root reads every file; scripts/test runs this as an ordinary user too");
            QVERIFY(QFile::setPermissions(db, {}));
        }
        // Gives the owner read and write back even when a check fails first, so the file can still
        // be removed afterwards.
        auto giveBack = qScopeGuard([&] {
            if (database == u"unreadable")
                QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        });

        sqlite3* locker = nullptr;
        if (database == u"locked") {
            // BEGIN EXCLUSIVE takes SQLite's exclusive lock at once, and it is held across
            // f->start() so the program cannot use the file.
            sqlite3_open(QFile::encodeName(db).constData(), &locker);
            sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        }
        for (int i = 0; i < messages.size(); ++i)
            f->dialogs.answer(QMessageBox::Ok);
        Frm_Main* w = f->start();
        if (locker) {
            sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(locker);
        }

        // Messages show the directory with the platform's separators, so %1 is filled the same
        // way.
        const QString dir = QDir::toNativeSeparators(f->programDir());
        QCOMPARE(f->dialogs.boxes.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            verifyBox(f->dialogs.boxes[i], messages[i].arg(dir), QMessageBox::Warning);
        // Start-up either gives a window or ends without one, as the row says.
        QCOMPARE(bool(w), starts);
        QCOMPARE(readBytes(bak), bakBefore); // the backup is never changed

        const QStringList aside =
            QDir(f->programDir()).entryList({QStringLiteral("Memora.mdb.damaged-*")});
        if (starts) {
            // A good file shows its current person, いまの人; every other started case shows the
            // backup's person.
            const QString expected = database == u"good" ? QStringLiteral("いまの人")
                                                         : QStringLiteral("バックアップの人");
            QCOMPARE(listTexts(w->Lst_Name), QStringList{expected});
            // Two entries: 全て and the one place of the opened file.
            QCOMPARE(w->Cmb_ContactPosition->count(), 2);
            if (database != u"good")
                QVERIFY(w->isVisible()); // shown at once after a recovery
            w->hide();
        } else {
            // The program ends having saved nothing.
            QVERIFY(!f->setting(QStringLiteral("Startup"), QStringLiteral("Top")));
            QVERIFY(!f->setting(QStringLiteral("Startup"), QStringLiteral("Sex")));
        }
        // Only a restore moves the file aside: exactly one damaged-* copy, byte for byte the file
        // as it was before start-up.
        if ((database == u"garbage" || database == u"page") && backup == u"good") {
            // The damaged file is kept aside, never deleted.
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readBytes(f->path(aside.first())), dbBefore);
        } else {
            QVERIFY(aside.isEmpty());
            // Permissions are given back before reading the file, since an unreadable file reads
            // as empty.
            if (database == u"unreadable")
                QVERIFY(QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner));
            if (database == u"garbage" || database == u"locked" || database == u"unreadable")
                QCOMPARE(readBytes(db), dbBefore); // untouched
        }
        // The temporary name used while restoring is gone in every row, whether the restore
        // happened, failed or never began.
        QVERIFY(!QFile::exists(db + QStringLiteral(".restoring")));
        if (database == u"journal") {
            // Moved aside whole, not played back and not deleted.
            QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
            const QStringList orphans =
                QDir(f->programDir()).entryList({QStringLiteral("Memora.mdb.orphaned-*")});
            QCOMPARE(orphans.size(), 1);
            QCOMPARE(readBytes(f->path(orphans.first())), strayJournal);
            // ContactDb::check must report Ok on the restored file.
            QCOMPARE(ContactDb::check(db), ContactDb::OpenStatus::Ok);
        }
    }

    // One program at a time works on a database: a second start says so and ends, touching
    // nothing; once the first has ended, the database opens again.
    void secondProgramOnTheSameDatabaseEnds()
    {
        f->addContact({.id = 1, .nickName = QStringLiteral("ひと")});
        const QByteArray before = readBytes(f->path(QStringLiteral("Memora.mdb")));
        {
            // A lock held on the lock file stands for a program already running; tryLock(0) takes
            // it without waiting.
            QLockFile first(f->path(QStringLiteral("Memora.mdb.lock")));
            QVERIFY(first.tryLock(0));
            f->dialogs.answer(QMessageBox::Ok);
            // Start-up is refused with one warning, saves no position and leaves the database
            // bytes as they were.
            QVERIFY(!f->start());
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0],
                      QStringLiteral("データベースファイル「Memora.mdb」は、すでに起動しているプロ"
                                     "グラムが開いています。\n同じデータベースを二つのプログラム"
                                     "で同時に使うことはできません。"),
                      QMessageBox::Warning);
            QVERIFY(!f->setting(QStringLiteral("Startup"), QStringLiteral("Top")));
            QCOMPARE(readBytes(f->path(QStringLiteral("Memora.mdb"))), before);
        }
        // Leaving the block destroyed the QLockFile and released its lock, so this start succeeds.
        Frm_Main* w = f->start();
        QVERIFY(w);
        QCOMPARE(listTexts(w->findChild<ContactList*>(QStringLiteral("Lst_Name"))),
                 QStringList{QStringLiteral("ひと")});
        // While it runs, another start is refused.
        QLockFile second(f->path(QStringLiteral("Memora.mdb.lock")));
        // The running program now holds the lock, so a second holder is turned away until the
        // window closes.
        QVERIFY(!second.tryLock(0));
        f->closeWindow();
        QVERIFY(second.tryLock(0));
    }

    // What an interrupted compaction, backup or restore left is removed at the next start:
    // the program's own temporary names only.
    void leftoversRemovedAtStart()
    {
        // Each of the program's own temporary names, including a .tmp- suffix of six letters or
        // digits.
        const QStringList ours = {QStringLiteral("Memora_.mdb"),
                                  QStringLiteral("Memora_.mdb-journal"),
                                  QStringLiteral("Memora.mdb.restoring"),
                                  QStringLiteral("Memora.mdb.restoring-journal"),
                                  QStringLiteral("Memora.bak.tmp-a1B2c3"),
                                  QStringLiteral("Memora.mdb.restoring.tmp-XyZ123"),
                                  QStringLiteral("Memora_.mdb.tmp-000000"),
                                  QStringLiteral("Memora.csv.tmp-Q9w8E7")};
        // Names that only resemble them stay: the backup, a damaged copy, a .tmp- suffix that is
        // not six letters or digits, the export file and an unrelated file.
        const QStringList others = {QStringLiteral("Memora.bak"),
                                    QStringLiteral("Memora.mdb.damaged-20260101-120000"),
                                    QStringLiteral("Memora.bak.tmp-longer-name"),
                                    QStringLiteral("Memora.csv"), QStringLiteral("memo.txt")};
        // The backup is a real copy of the database; the loop below writes x only into names still
        // missing, so this file stays intact.
        QVERIFY(QFile::copy(f->path(QStringLiteral("Memora.mdb")),
                            f->path(QStringLiteral("Memora.bak"))));
        for (const QString& name : ours + others)
            if (!QFile::exists(f->path(name)))
                writeBytes(f->path(name), "x");
        QVERIFY(f->start());
        for (const QString& name : ours)
            QVERIFY2(!QFile::exists(f->path(name)), qPrintable(name));
        for (const QString& name : others)
            QVERIFY2(QFile::exists(f->path(name)), qPrintable(name));
    }

    // A work table left by an upgrade that an earlier program did not finish does not block
    // the upgrade.
    void upgradeOverALeftWorkTable()
    {
        const QString db = f->path(QStringLiteral("Memora.mdb"));
        // The older layout built here is upgraded at start-up, which shows two boxes, both
        // answered in advance.
        makeLegacyDatabase(db);
        f->addPlace(5, QStringLiteral("古い場所"));
        // A work table as an unfinished upgrade would leave it, holding a row of its own.
        f->exec(QStringLiteral("CREATE TABLE TB_ContactPositionWK(ContactPositionCD INTEGER , "
                               "ContactPositionNM TEXT(100))"));
        f->exec(QStringLiteral("INSERT INTO TB_ContactPositionWK VALUES (9, 'half')"));
        f->dialogs.answer(QMessageBox::Ok);
        f->dialogs.answer(QMessageBox::Ok);
        Frm_Main* w = f->start();
        QVERIFY(w);
        verifyBox(f->dialogs.boxes.value(1),
                  QStringLiteral("このﾃﾞｰﾀﾍﾞｰｽはﾊﾞｰｼﾞｮﾝ2.00に対応しました。"),
                  QMessageBox::Information);
        f->closeWindow();
        // After closing, the place table holds only the old file's place: the work table's row 9
        // is not carried over, and the table itself is gone.
        QCOMPARE(f->rows(QStringLiteral("SELECT ContactPositionCD, ContactPositionNM FROM "
                                        "TB_ContactPosition")),
                 (QList<QVariantList>{{5LL, QStringLiteral("古い場所")}}));
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                          "'TB_ContactPositionWK'"))
                     .toInt(),
                 0);
    }

    // When the last step of a start-up restore fails after the damaged file was moved aside,
    // the message says where it is rather than that nothing changed.
    void failedRestoreSaysWhereTheDamagedFileIs()
    {
        const QString db = f->path(QStringLiteral("Memora.mdb"));
        QVERIFY(QFile::copy(db, f->path(QStringLiteral("Memora.bak"))));
        const QByteArray garbage = QByteArray("garbage, not a database\n").repeated(100);
        writeBytes(db, garbage);
        // From here every rename onto the database fails, so the restore stops after the damaged
        // file was moved aside.
        FileOps::use(std::make_unique<LastRenameFails>());
        f->dialogs.answer(QMessageBox::Ok);
        // Two boxes: the warning that the file cannot be opened, then the failure of the restore.
        f->dialogs.answer(QMessageBox::Ok);
        QVERIFY(!f->start());
        const QStringList aside =
            QDir(f->programDir()).entryList({QStringLiteral("Memora.mdb.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readBytes(f->path(aside[0])), garbage);
        QCOMPARE(f->dialogs.boxes.size(), 2);
        // The second box names the moved file in native separators and ends with the error text
        // that LastRenameFails set.
        verifyBox(
            f->dialogs.boxes[1],
            QStringLiteral("データベースを復元できませんでした。壊れたデータベースファイルは「") +
                QDir::toNativeSeparators(f->path(aside[0])) +
                QStringLiteral("」に移してあります。\ninjected failure"),
            QMessageBox::Warning);
    }

    // A database kept elsewhere through a symbolic link stays linked after a restore, and the
    // restored file keeps the damaged one's permissions.
    void restoreThroughALink()
    {
        const QString db = f->path(QStringLiteral("Memora.mdb"));
        f->addContact({.id = 1, .nickName = QStringLiteral("バックアップの人")});
        QVERIFY(QFile::copy(db, f->path(QStringLiteral("Memora.bak"))));
        QVERIFY(QDir(f->programDir()).mkdir(QStringLiteral("elsewhere")));
        // The database name becomes a link to a damaged file in a subdirectory, readable and
        // writable by its owner only.
        const QString real = f->path(QStringLiteral("elsewhere/book.db"));
        writeBytes(real, QByteArray("garbage, not a database\n").repeated(100));
        QVERIFY(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(QFile::remove(db));
        QVERIFY(QFile::link(real, db));
        f->dialogs.answer(QMessageBox::Ok);
        f->dialogs.answer(QMessageBox::Ok);
        Frm_Main* w = f->start();
        QVERIFY(w);
        w->hide();
        // The restore writes through the link: the name is still a link to the same target.
        QVERIFY(QFileInfo(db).isSymLink());
        QCOMPARE(QFileInfo(db).symLinkTarget(), real);
        // On Unix Qt reports the User flags alongside the Owner ones when the running user owns
        // the file, so owner read and write come back as four flags.
        QCOMPARE(QFile::permissions(real), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(listTexts(w->findChild<ContactList*>(QStringLiteral("Lst_Name"))),
                 QStringList{QStringLiteral("バックアップの人")});
        // The damaged copy is kept beside the real file under its own name, not beside the link.
        QCOMPARE(QDir(f->path(QStringLiteral("elsewhere")))
                     .entryList({QStringLiteral("book.db.damaged-*")})
                     .size(),
                 1);
    }

    void upgradeOfAnOldFile()
    {
        const QString db = f->path(QStringLiteral("Memora.mdb"));
        makeLegacyDatabase(db);
        // Places are added as 5 then 2; the query below sorts by code, so both rows are checked
        // whatever the order of insertion.
        f->addPlace(5, QStringLiteral("古い場所"));
        f->addPlace(2, QStringLiteral("もっと古い場所"));
        f->addContact({.id = 1, .nickName = QStringLiteral("ひと"), .place = 5});
        f->dialogs.answer(QMessageBox::Ok);
        f->dialogs.answer(QMessageBox::Ok);
        Frm_Main* w = f->start();
        QVERIFY(w);
        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(
            f->dialogs.boxes[0],
            QStringLiteral(
                "このﾃﾞｰﾀﾍﾞｰｽはﾊﾞｰｼﾞｮﾝ2.00未対応です。\nこれからﾃﾞｰﾀﾍﾞｰｽのﾊﾞｰｼﾞｮﾝｱｯﾌﾟを行います。"),
            QMessageBox::Information);
        verifyBox(f->dialogs.boxes[1], QStringLiteral("このﾃﾞｰﾀﾍﾞｰｽはﾊﾞｰｼﾞｮﾝ2.00に対応しました。"),
                  QMessageBox::Information);
        // The place name column is 100 wide after the upgrade.
        QCOMPARE(f->state.ContactDb->columnWidth(QStringLiteral("TB_ContactPosition"),
                                                 QStringLiteral("ContactPositionNM")),
                 std::optional<int>(100));
        const auto places =
            f->rows(QStringLiteral("SELECT ContactPositionCD, ContactPositionNM FROM "
                                   "TB_ContactPosition ORDER BY ContactPositionCD"));
        QCOMPARE(places, (QList<QVariantList>{{2LL, QStringLiteral("もっと古い場所")},
                                              {5LL, QStringLiteral("古い場所")}}));
        // The work table used during the upgrade is removed.
        QCOMPARE(
            f->scalar(QStringLiteral(
                          "SELECT COUNT(*) FROM sqlite_master WHERE name = 'TB_ContactPositionWK'"))
                .toInt(),
            0);
        QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("ひと")});
    }

    void failedUpgradeIsRolledBack()
    {
        // A place table without the name column: the second statement fails.
        const QString db = f->path(QStringLiteral("Memora.mdb"));
        // The file is rebuilt by hand so that only this layout is in it.
        QFile::remove(db);
        f->dialogs.answer(QMessageBox::Ok);
        f->dialogs.answer(QMessageBox::Ok);
        {
            sqlite3* h = nullptr;
            sqlite3_open(QFile::encodeName(db).constData(), &h);
            // The place table has PlaceName where ContactPositionNM would be, beside the current
            // contact table, with one row (4, 'x').
            const QByteArray script =
                "CREATE TABLE TB_ContactPosition(ContactPositionCD INTEGER , PlaceName TEXT(50));" +
                Schema::contactTableDdl().toUtf8() +
                ";INSERT INTO TB_ContactPosition VALUES (4, 'x');";
            sqlite3_exec(h, script.constData(), nullptr, nullptr, nullptr);
            sqlite3_close(h);
        }
        Frm_Main* w = f->start();
        // A failed upgrade still starts the window.
        QVERIFY(w);
        QCOMPARE(f->dialogs.boxes.size(), 2);
        // The first box announces the upgrade and the second reports its failure; only the start
        // of the text is fixed, and the rest carries the error.
        QVERIFY(f->dialogs.boxes[1].text.startsWith(
            QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽのﾊﾞｰｼﾞｮﾝｱｯﾌﾟに失敗しました。データベースは元のままです。\n")));
        QCOMPARE(f->dialogs.boxes[1].icon, QMessageBox::Warning);
        f->closeWindow();
        // After closing, the work table is gone, the place table's definition is exactly the
        // hand-written one and its row is still there.
        QCOMPARE(
            f->scalar(QStringLiteral(
                          "SELECT COUNT(*) FROM sqlite_master WHERE name = 'TB_ContactPositionWK'"))
                .toInt(),
            0);
        QCOMPARE(
            f->scalar(
                 QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'TB_ContactPosition'"))
                .toString(),
            QStringLiteral(
                "CREATE TABLE TB_ContactPosition(ContactPositionCD INTEGER , PlaceName TEXT(50))"));
        QCOMPARE(f->rows(QStringLiteral("SELECT * FROM TB_ContactPosition")),
                 (QList<QVariantList>{{4LL, QStringLiteral("x")}}));
    }
};

QTEST_MAIN(TstStartUp)
#include "tst_startup.moc"
