/*
 * Tests the window that lists the birthdays falling within the next 30 days. Each test stores its
 * own people through the fixture, fixes today with Clock::setToday, opens the database file and
 * builds the window, which reads the list while it is being constructed. The rows are then
 * compared as text: date, days left, nickname, and the age reached on that birthday. Further tests
 * cover choosing a person with the mouse or the keyboard, the notes shown for an empty list and
 * for unreadable birthdays, and the warning shown when the read fails.
 */
#include "TestSupport.h"

#include "core/Clock.h"
#include "db/ContactDb.h"
#include "ui/birthdays/Frm_Birthdays.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

// The coming-birthdays window, on a database of the test's own people and a fixed today.
class TstBirthdays : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    std::unique_ptr<ContactDb> db;
    std::unique_ptr<Frm_Birthdays> window;

    // People as "nickname=birthday", given the IDs 1, 2, 3… in that order.
    void addPeople(const QStringList& people)
    {
        int id = 0;
        for (const QString& person : people) {
            // Only the first '=' splits a row. For example, "かな=1990/1/5" gives the nickname かな
            // and the birthday 1990/1/5, while "なし=" gives an empty birthday.
            const qsizetype at = person.indexOf(u'=');
            f->addContact(
                {.id = ++id, .nickName = person.left(at), .birthday = person.mid(at + 1)});
        }
    }

    void open(const QDate& today)
    {
        // Today has to be fixed before the window is built, because the window works out its list
        // during construction.
        Clock::setToday(today);
        db = std::make_unique<ContactDb>();
        QCOMPARE(db->open(f->path(QStringLiteral("Memora.mdb"))), ContactDb::OpenStatus::Ok);
        window = std::make_unique<Frm_Birthdays>(*db, Clock::today());
    }

    template <typename T> T* control(const char* name) const
    {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        // qFatal stops the whole run, so a renamed control fails loudly instead of being used as a
        // null pointer.
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // The rows as the user reads them: date, days left, nickname, age.
    QStringList rows() const
    {
        const auto* list = control<QTreeWidget>("Lst_Birthdays");
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c)
                cells << list->topLevelItem(i)->text(c);
            // The cells are joined with '|' so that a row can be compared with the strings in the
            // data table.
            out << cells.join(u'|');
        }
        return out;
    }

private slots:
    void init() { f = std::make_unique<AppFixture>(); }
    void cleanup()
    {
        if (window)
            window->close();
        // The window is destroyed before the database it was built on, and both go before the
        // fixture checks for leftovers.
        window.reset();
        db.reset();
        verifyNothingLeftOver(*f);
        f.reset();
    }

    void listsTheComingBirthdays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("people");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("unreadable");
        // Counted from 12/20: かな is 16 days away and turns 2027 − 1990 = 37. たけし is 30 days away
        // and still shown, while ひろ on 1/20 is 31 days away and dropped. けん, born the day before,
        // comes next only after nearly a year.
        QTest::newRow("today first, across the year's end, 31 days away left out")
            << QDate(2026, 12, 20)
            << QStringList{QStringLiteral("かな=1990/1/5"), QStringLiteral("たけし=2000/01/19"),
                           QStringLiteral("ひろ=2000/1/20"),
                           QStringLiteral("あや=昭和60年12月20日"),
                           QStringLiteral("けん=1970/12/19")}
            << QStringList{QStringLiteral("12/20|今日|あや|41歳"),
                           QStringLiteral("01/05|16日|かな|37歳"),
                           QStringLiteral("01/19|30日|たけし|27歳")}
            << QString();
        // In 2027 February ends on the 28th, so the 29 February birthday is listed on 03/01 with
        // the true date in parentheses; from 2/20 that is 9 days.
        QTest::newRow("29 February in a common year is kept on 1 March")
            << QDate(2027, 2, 20)
            << QStringList{QStringLiteral("うるう=2004/2/29"), QStringLiteral("まい=2000/2/28")}
            << QStringList{QStringLiteral("02/28|8日|まい|27歳"),
                           QStringLiteral("03/01 (2/29)|9日|うるう|23歳")}
            << QString();
        QTest::newRow("29 February in a leap year")
            << QDate(2028, 2, 20)
            << QStringList{QStringLiteral("うるう=2004/2/29"), QStringLiteral("はる=2000/3/1")}
            << QStringList{QStringLiteral("02/29|9日|うるう|24歳"),
                           QStringLiteral("03/01|10日|はる|28歳")}
            << QString();
        // Two birthdays cannot be read as dates, the text and 2/30, and the label reports that
        // count; the empty birthday is not counted at all.
        QTest::newRow("birthdays that name no date are counted, empty ones are not")
            << QDate(2026, 12, 20)
            << QStringList{QStringLiteral("なぞ=not a date"), QStringLiteral("ゆき=1980/12/21"),
                           QStringLiteral("うそ=1980/2/30"), QStringLiteral("なし=")}
            << QStringList{QStringLiteral("12/21|1日|ゆき|46歳")}
            << QStringLiteral("日付として読めない誕生日が 2 件あり、一覧には入っていません。");
        // Someone born after today, or born on today's date, has no birthday to come and is left
        // out; a first birthday shows the age 1.
        QTest::newRow("nobody before the first birthday")
            << QDate(2026, 12, 20)
            << QStringList{QStringLiteral("みらい=2027/1/5"), QStringLiteral("きょう=2026/12/20"),
                           QStringLiteral("いっさい=2025/12/20"), QStringLiteral("あか=2026/1/5")}
            << QStringList{QStringLiteral("12/20|今日|いっさい|1歳"),
                           QStringLiteral("01/05|16日|あか|1歳")}
            << QString();
        // The people were added in the order 佐藤, ひろ, カナ, あや, so IDs 1 to 4 run the other way from
        // the rows. People sharing a date are therefore ordered by nickname, not by ID.
        QTest::newRow("the same day in Japanese order")
            << QDate(2026, 12, 20)
            << QStringList{QStringLiteral("佐藤=1990/12/25"), QStringLiteral("ひろ=1991/12/25"),
                           QStringLiteral("カナ=1992/12/25"), QStringLiteral("あや=1993/12/25")}
            << QStringList{QStringLiteral("12/25|5日|あや|33歳"),
                           QStringLiteral("12/25|5日|カナ|34歳"),
                           QStringLiteral("12/25|5日|ひろ|35歳"),
                           QStringLiteral("12/25|5日|佐藤|36歳")}
            << QString();
    }
    void listsTheComingBirthdays()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, people);
        QFETCH(QString, unreadable);
        addPeople(people);
        open(today);
        QCOMPARE(window->windowTitle(), QStringLiteral("近日の誕生日"));
        QCOMPARE(control<QTreeWidget>("Lst_Birthdays")->headerItem()->text(0),
                 QStringLiteral("日付"));
        QTEST(rows(), "shown");
        // isVisibleTo lets visibility be checked without ever showing the window.
        QVERIFY(control<QTreeWidget>("Lst_Birthdays")->isVisibleTo(window.get()));
        QVERIFY(!control<QLabel>("Lab_Nobody")->isVisibleTo(window.get()));
        const auto* label = control<QLabel>("Lab_Unreadable");
        QCOMPARE(label->isVisibleTo(window.get()), !unreadable.isEmpty());
        if (!unreadable.isEmpty())
            QCOMPARE(label->text(), unreadable);
        QCOMPARE(silentControls(window.get()), QStringList());
    }

    void clickAndEnterChooseAPerson()
    {
        addPeople({QStringLiteral("あや=1990/12/22"), QStringLiteral("かな=1990/12/21"),
                   QStringLiteral("さき=1990/12/23")});
        open(QDate(2026, 12, 20));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* list = control<QTreeWidget>("Lst_Birthdays");
        QCOMPARE(rows().size(), 3);
        QSignalSpy chosen(window.get(), &Frm_Birthdays::personChosen);

        // あや, on the second row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(1)).center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.takeFirst().value(0).value<ContactId>(), ContactId(1));

        // Down to さき, on the third row.
        QTest::keyClick(list, Qt::Key_Down);
        // Moving the current row does not choose anyone; only a click or Return does.
        QCOMPARE(chosen.size(), 0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.takeFirst().value(0).value<ContactId>(), ContactId(3));
        QVERIFY(window->isVisible());

        // Escape closes the window without choosing anyone.
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QCOMPARE(chosen.size(), 0);
    }

    void nobodyInRange()
    {
        addPeople({QStringLiteral("ひろ=2000/1/20")});
        open(QDate(2026, 12, 20));
        // ひろ's birthday is 31 days away, one past the range, so the list is empty and the note
        // saying nobody is in range shows instead.
        QCOMPARE(rows(), QStringList());
        const auto* nobody = control<QLabel>("Lab_Nobody");
        QVERIFY(nobody->isVisibleTo(window.get()));
        QCOMPARE(nobody->text(), QStringLiteral("30日以内に誕生日を迎える人はいません。"));
        QVERIFY(!control<QLabel>("Lab_Unreadable")->isVisibleTo(window.get()));
        QCOMPARE(silentControls(window.get()), QStringList());
    }

    void aFailedReadIsReported()
    {
        addPeople({QStringLiteral("あや=1990/12/22")});
        Clock::setToday(QDate(2026, 12, 20));
        db = std::make_unique<ContactDb>();
        QCOMPARE(db->open(f->path(QStringLiteral("Memora.mdb"))), ContactDb::OpenStatus::Ok);
        // The table is dropped after the database opens but before the window is built, so only
        // the window's own read fails.
        f->exec(QStringLiteral("DROP TABLE TB_MstData"));
        // The answer is queued before construction, because the warning box appears while the
        // constructor runs.
        f->dialogs.answer(QMessageBox::Ok);
        window = std::make_unique<Frm_Birthdays>(*db, Clock::today());
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0],
                  QStringLiteral("誕生日を読み込めませんでした。\nno such table: TB_MstData"),
                  QMessageBox::Warning);
        QCOMPARE(rows(), QStringList());
        // A failed read leaves the list empty without claiming that nobody is in range.
        QVERIFY(!control<QLabel>("Lab_Nobody")->isVisibleTo(window.get()));
    }
};

QTEST_MAIN(TstBirthdays)
#include "tst_birthdays.moc"
