// Finding a person in the main window: the search field, the order by reading and its index.
#include "TestSupport.h"
#include "ui/birthdays/Frm_Birthdays.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

// Rows as the list shows them: a person with a name gets it after the nickname in parentheses with
// blanks around, so the label check below keeps only the first blank-separated word, here たろう.
const QString Taro = QStringLiteral("たろう ( 山田 太郎 ) ");
// Half-width katakana here and full-width Latin letters next, so that data rows can show the
// search folding width and kana kind.
const QString Kana = QStringLiteral("ｶﾅ");
const QString Abc = QStringLiteral("ＡＢＣ");
const QString Hanako = QStringLiteral("はなこ");
const QString Jiro = QStringLiteral("じろう");

// What a Japanese input method sends when a composition is confirmed: the unfinished text,
// then the committed one.
void commitText(QWidget* target, const QString& text)
{
    // The first event carries the text as an open composition with no attributes; the second has
    // an empty preedit and the text as its commit string, which ends the composition.
    QInputMethodEvent preedit(text, {});
    QCoreApplication::sendEvent(target, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(target, &commit);
}

} // namespace

// Each test function gets a new fixture from init and adds places, settings and people to it
// before the main window starts, so the data is there when the list is first filled.
class TstSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    // Set by start(), or directly by a test that needs other settings; null until then, and
    // replaced after a restart.
    Frm_Main* w = nullptr;

    // Both are looked up by object name on every call, so after a restart they return the new
    // window's widgets, not the closed one's.
    QLineEdit* search() const { return w->findChild<QLineEdit*>(QStringLiteral("Txt_Search")); }
    ContactList* people() const { return w->findChild<ContactList*>(QStringLiteral("Lst_Name")); }

    void start()
    {
        // Sex 3 lists everybody; from there one click on the sex button gives men only, as
        // ctrlFAndEsc relies on. It is written before f->start() so the new window reads it.
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
        w = f->start();
        QVERIFY(w);
        w->show();
        // Waiting for the window to be exposed gives the widgets real geometry, which the mouse
        // clicks on rows and menus below need.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // Chooses an entry of the 表示 menu with the mouse.
    void chooseFromViewMenu(const char* entry)
    {
        QMenuBar* bar = w->menuBar();
        // The menu is opened by a click on its title in the menu bar, and the entry is found by
        // its object name, not its text.
        auto* menu = w->findChild<QMenu*>(QStringLiteral("Mnu_View"));
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        // Entries only have a usable geometry once the popup is shown, hence the wait before
        // clicking one.
        QTRY_VERIFY(menu->isVisible());
        auto* action = w->findChild<QAction*>(QString::fromLatin1(entry));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        // Waiting for the popup to close keeps the next check from running while the menu is still
        // open.
        QTRY_VERIFY(!menu->isVisible());
    }

private slots:
    void init()
    {
        // Today is fixed for the fixture, so lists built from birthdays do not depend on when the
        // tests run.
        f = std::make_unique<AppFixture>(QDate(2026, 12, 13));
        f->addPlace(1, QStringLiteral("駅前"));
    }
    void cleanup()
    {
        // Checked while the fixture still exists; the reset then drops it so the next function
        // starts from nothing.
        verifyNothingLeftOver(*f);
        f.reset();
    }

    void narrowsAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byInputMethod");
        QTest::addColumn<QStringList>("rows");
        // The order the list shows with no search applied.
        const QStringList everybody = {Abc, Kana, Jiro, Taro, Hanako};
        // A composition in hiragana finds half-width katakana: the match ignores both kana kind
        // and width.
        QTest::newRow("hiragana finds half-width katakana")
            << u"かな"_qs << true << QStringList{Kana};
        QTest::newRow("katakana finds half-width katakana")
            << u"カナ"_qs << true << QStringList{Kana};
        QTest::newRow("half width finds full width") << u"abc"_qs << false << QStringList{Abc};
        QTest::newRow("case of a mail address") << u"TARO@"_qs << false << QStringList{Taro};
        // The stored number is 03-1234-5678, so the hyphens are passed over when matching bare
        // digits.
        QTest::newRow("phone digits alone") << u"0312345678"_qs << false << QStringList{Taro};
        QTest::newRow("phone as written") << u"03-1234"_qs << false << QStringList{Taro};
        // A full-width blank separates two words, each found in the reading やまだ たろう.
        QTest::newRow("reading, two words") << u"やまだ　たろう"_qs << true << QStringList{Taro};
        // やまだ matches Taro and はなこ matches Hanako, but nobody holds both, so the list is empty.
        QTest::newRow("every word must match") << u"やまだ はなこ"_qs << true << QStringList{};
        // Hiragana てにす finds the katakana テニス in the remarks field.
        QTest::newRow("remarks, other kana") << u"てにす"_qs << true << QStringList{Hanako};
        QTest::newRow("address in kanji") << u"港区"_qs << true << QStringList{Hanako};
        // Hiragana with a long-vowel mark finds half-width ｻｰｸﾙ in the note field.
        QTest::newRow("note on the place, half width")
            << u"さーくる"_qs << true << QStringList{Jiro};
        // Whether the blank is dropped or splits two words, only たろう holds both た and ろう; じろう has
        // ろう alone.
        QTest::newRow("blanks ignored") << u"た ろう"_qs << true << QStringList{Taro};
        QTest::newRow("no match") << u"zzz"_qs << false << QStringList{};
        // A lone blank typed by keys filters nobody, and the list keeps its unfiltered order.
        QTest::newRow("blank alone") << u" "_qs << false << everybody;
    }
    void narrowsAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byInputMethod);
        QFETCH(QStringList, rows);
        // Contact 1 carries the fields searched beside the nickname: a reading, a phone number and
        // a mail address.
        f->addContact(
            {.id = 1,
             .nickName = QStringLiteral("たろう"),
             .name = QStringLiteral("山田 太郎"),
             .other = {{QStringLiteral("Furigana"), QStringLiteral("やまだ たろう")},
                       {QStringLiteral("Tel"), QStringLiteral("03-1234-5678")},
                       {QStringLiteral("MailAddress"), QStringLiteral("Taro@Example.jp")}}});
        f->addContact({.id = 2, .nickName = Kana});
        f->addContact({.id = 3, .nickName = Abc});
        f->addContact({.id = 4,
                       .nickName = Hanako,
                       .other = {{QStringLiteral("Address"), QStringLiteral("東京都 港区")},
                                 {QStringLiteral("Bikou"), QStringLiteral("テニス仲間")}}});
        f->addContact({.id = 5,
                       .nickName = Jiro,
                       .other = {{QStringLiteral("ContactEtc"), QStringLiteral("ｻｰｸﾙの先輩")}}});
        start();
        // The click gives the search field focus so that the key and input method events below
        // reach it.
        QTest::mouseClick(search(), Qt::LeftButton);
        if (byInputMethod) {
            // An unfinished composition narrows nothing; its committed text does.
            QInputMethodEvent preedit(typed, {});
            QCoreApplication::sendEvent(search(), &preedit);
            QCOMPARE(listTexts(people()).size(), 5);
            commitText(search(), typed);
        } else {
            // Keys arrive one at a time, so the list is narrowed after each and the check sees the
            // result of the whole text.
            QTest::keyClicks(search(), typed);
        }
        QCOMPARE(listTexts(people()), rows);
        // The narrowed list is the list: a click on its first row shows that person.
        if (!rows.isEmpty()) {
            // Clicking the centre of the first visible row selects it; the selected row's text and
            // the nickname label must both name that row's person.
            QTest::mouseClick(people()->viewport(), Qt::LeftButton, {},
                              people()->rowRect(0).center());
            QCOMPARE(people()->text(people()->selectedRow()), rows.first());
            QCOMPARE(w->Lab_NickName->text(), rows.first().section(u' ', 0, 0));
        }
    }

    void ctrlFAndEsc()
    {
        f->addContact({.id = 1, .nickName = QStringLiteral("あや")});
        f->addContact({.id = 2, .nickName = QStringLiteral("いお")});
        start();
        // Focus starts in the list, so the check below shows Ctrl+F moving it into the search
        // field.
        people()->setFocus();
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(search()->hasFocus());
        commitText(search(), QStringLiteral("いお"));
        QCOMPARE(listTexts(people()), QStringList{QStringLiteral("いお")});
        // Lst_ID follows the narrowed list, one id per shown row in row order: here only 2.
        QCOMPARE(w->Lst_ID, QList<ContactId>{2});
        QTest::keyClick(search(), Qt::Key_Escape);
        // Escape empties the field, and both people are listed again.
        QVERIFY(search()->text().isEmpty());
        QCOMPARE(listTexts(people()),
                 (QStringList{QStringLiteral("あや"), QStringLiteral("いお")}));
        // A search that stays in place follows the sex filter.
        commitText(search(), QStringLiteral("あ"));
        // click() is a slot of QAbstractButton, so it can be invoked by name; it presses the
        // button as a user would.
        QMetaObject::invokeMethod(w->Cmd_SEX, "click"); // everybody -> men only
        // Only あや remains, so the search text あ was still applied after the filter changed.
        QCOMPARE(listTexts(people()), QStringList{QStringLiteral("あや")});
    }

    void orderByReading()
    {
        f->addContact({.id = 1,
                       .nickName = QStringLiteral("阿部"),
                       .other = {{QStringLiteral("Furigana"), QStringLiteral("あべ")}}});
        f->addContact({.id = 2,
                       .nickName = QStringLiteral("相沢"),
                       .other = {{QStringLiteral("Furigana"), QStringLiteral("あいざわ")}}});
        f->addContact({.id = 3, .nickName = QStringLiteral("")});
        f->addContact({.id = 4, .nickName = QStringLiteral("かとう")});
        f->addContact({.id = 5,
                       .nickName = QStringLiteral("ゆう"),
                       .other = {{QStringLiteral("Furigana"), QStringLiteral("イトウ ユウ")}}});
        start();
        // Kept to compare with the list once the nickname order is chosen again.
        const QStringList byNickname = listTexts(people());
        // Only the first three are fixed: the empty nickname, then かとう and ゆう; the order of the
        // two kanji nicknames after them is not checked.
        QCOMPARE(byNickname.mid(0, 3),
                 (QStringList{QString(), QStringLiteral("かとう"), QStringLiteral("ゆう")}));
        chooseFromViewMenu("Mnu_OrderByReading");
        // By reading, あいざわ comes before あべ, the katakana reading イトウ ユウ sorts among the い kana, a
        // person without a reading sorts by nickname, and the empty one goes last.
        QCOMPARE(listTexts(people()),
                 (QStringList{QStringLiteral("相沢"), QStringLiteral("阿部"),
                              QStringLiteral("ゆう"), QStringLiteral("かとう"), QString()}));
        QCOMPARE(w->Lst_ID, (QList<ContactId>{2, 1, 5, 4, 3}));
        // Choosing the order writes it at once, before any closing: 1 stands for the order by
        // reading.
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Order")),
                 std::optional<QString>(QStringLiteral("1")));

        // The next start lists in the same order.
        f->closeWindow();
        start();
        // The restarted window reads the saved order and checks the matching menu entry.
        QVERIFY(w->Mnu_OrderByReading->isChecked());
        QCOMPARE(w->Lst_ID, (QList<ContactId>{2, 1, 5, 4, 3}));
        chooseFromViewMenu("Mnu_OrderByNickname");
        QCOMPARE(listTexts(people()), byNickname);
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Order")),
                 std::optional<QString>(QStringLiteral("0")));
    }

    void indexJumpsToTheFirstOfARow_data()
    {
        // Sections count from 0 for the あ row; 10 is A–Z and 11 takes everything else.
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("selected");
        QTest::newRow("あ") << 0 << QStringLiteral("相沢");
        // がく starts with a voiced kana yet belongs to the か row, and comes before きよ there.
        QTest::newRow("か, voiced first") << 1 << QStringLiteral("がく");
        QTest::newRow("さ, by reading") << 2 << QStringLiteral("佐藤");
        // Nobody's reading starts in the た row, so the jump goes to the next row with people,
        // where ﾅﾅ is first.
        QTest::newRow("た is empty: the next row with people") << 3 << QStringLiteral("ﾅﾅ");
        QTest::newRow("A–Z") << 10 << QStringLiteral("Tom");
        // 山本 has no reading and a kanji nickname, so it lands in the last section.
        QTest::newRow("other") << 11 << QStringLiteral("山本");
    }
    void indexJumpsToTheFirstOfARow()
    {
        QFETCH(int, section);
        QFETCH(QString, selected);
        // The index is tried on the order by reading, written before the window starts.
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Order"), QStringLiteral("1"));
        f->addContact({.id = 1,
                       .nickName = QStringLiteral("相沢"),
                       .other = {{QStringLiteral("Furigana"), QStringLiteral("あいざわ")}}});
        f->addContact({.id = 2, .nickName = QStringLiteral("がく")});
        f->addContact({.id = 3, .nickName = QStringLiteral("きよ")});
        f->addContact({.id = 4,
                       .nickName = QStringLiteral("佐藤"),
                       .other = {{QStringLiteral("Furigana"), QStringLiteral("さとう")}}});
        f->addContact({.id = 5, .nickName = QStringLiteral("ﾅﾅ")});
        f->addContact({.id = 6, .nickName = QStringLiteral("Tom")});
        f->addContact({.id = 7, .nickName = QStringLiteral("山本")});
        start();
        // Buttons are named by section number, Cmd_Index3 for section 3.
        auto* button = w->findChild<QToolButton*>(QStringLiteral("Cmd_Index%1").arg(section));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(people()->text(people()->selectedRow()), selected);
        QCOMPARE(w->Lab_NickName->text(), selected);
    }

    // A person chosen in the coming birthdays is selected in the list, past the search and
    // the filters that hide them.
    void comingBirthdaySelectsThePerson()
    {
        // Men only, written here instead of through start(), which would write everybody; hence
        // the window is started by hand below.
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("1"));
        f->addContact({.id = 1, .nickName = QStringLiteral("あや"), .sex = 1});
        f->addContact({.id = 2,
                       .nickName = QStringLiteral("いお"),
                       .sex = 1,
                       .birthday = QStringLiteral("1990/12/20")});
        f->addContact({.id = 3,
                       .nickName = QStringLiteral("うた"),
                       .sex = 0,
                       .birthday = QStringLiteral("1991/12/24")});
        w = f->start();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The search hides いお from the list before the birthday window is opened.
        commitText(search(), QStringLiteral("あや"));
        QCOMPARE(listTexts(people()), QStringList{QStringLiteral("あや")});
        chooseFromViewMenu("Mnu_Birthdays");
        auto* window = w->findChild<Frm_Birthdays*>(QStringLiteral("Frm_Birthdays"));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTreeWidget* rows = window->Lst_Birthdays;
        // Both birthdays lie after the fixture's 13 December: いお on the 20th comes first, うた on
        // the 24th second.
        QCOMPARE(rows->topLevelItemCount(), 2);

        // いお: hidden by the search only.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualItemRect(rows->topLevelItem(0)).center());
        QVERIFY(search()->text().isEmpty());
        QCOMPARE(people()->text(people()->selectedRow()), QStringLiteral("いお"));
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("いお"));
        // いお is a man, so the men-only filter is left as it was.
        QCOMPARE(f->state.SexFilter, qint16(1));

        // うた: a woman, hidden by the sex filter, which then lists everybody.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualItemRect(rows->topLevelItem(1)).center());
        QCOMPARE(f->state.SexFilter, qint16(3));
        QCOMPARE(people()->text(people()->selectedRow()), QStringLiteral("うた"));
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("うた"));
        window->close();
    }
};

QTEST_MAIN(TstSearch)
#include "tst_search.moc"
