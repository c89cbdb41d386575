/*
 * Runs Qt Test checks on the main contact window by driving it as a user would, with mouse clicks
 * and keys. Each test gets a new AppFixture from init(). That fixture holds five contacts at two
 * places and the Startup/Sex setting "3", and it has already started the window, whose pointer is
 * kept in w. Tests that need other startup data call closeWindow, change the database or settings,
 * and call start again, so w must be reassigned each time. Message boxes are answered ahead of
 * time through f->dialogs, which records each box shown for later checks. cleanup() checks for
 * leftovers while the fixture still exists, then destroys it.
 */
#include "TestSupport.h"

#include "db/ContactDb.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>

namespace
{

// Collects the item texts from top to bottom, so a list with no rows gives an empty QStringList
// that compares equal to QStringList{}.
QStringList listTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

// Qt Test runs init before each private slot and cleanup after it, and repeats that for every row
// of a slot's _data table.
class TstMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    // Not owned; it points to the window of the latest f->start() and is stale after
    // f->closeWindow() until it is assigned again.
    Frm_Main* w = nullptr;

    // Places 1 駅前 and 2 カフェ (listed カフェ first), code 999 used by a place too.
    void addPeople()
    {
        f->addPlace(1, QStringLiteral("駅前"));
        f->addPlace(2, QStringLiteral("カフェ"));
        f->addContact({.id = 1,
                       .nickName = QStringLiteral("みか"),
                       .sex = 0,
                       .place = 1,
                       .name = QStringLiteral("佐藤 美香")});
        f->addContact({.id = 2, .nickName = QStringLiteral("けんじ"), .sex = 1, .place = 1});
        f->addContact({.id = 3, .nickName = QStringLiteral("あや"), .sex = 0, .place = 2});
        f->addContact(
            {.id = 4, .nickName = QStringLiteral("たく"), .sex = 1, .place = 2, .name = QString()});
        // Contact 4 is written with an empty name and then set to SQL NULL. filters_data shows
        // that both a missing name and NULL are listed as the bare nickname "たく", while a name
        // present gives "みか ( 佐藤 美香 ) ".
        f->exec(QStringLiteral("UPDATE TB_MstData SET Name = NULL WHERE ID = 4"));
        f->addContact({.id = 5, .nickName = QStringLiteral("いちろう"), .sex = 1, .place = 2});
    }

    void rightClickList(int row)
    {
        // A negative row means a point 5 pixels in from the left and bottom of the viewport;
        // popupMenuVisibility relies on that point hitting no row.
        const QRect r = row >= 0
                            ? w->Lst_Name->rowRect(row)
                            : QRect(QPoint(5, w->Lst_Name->viewport()->height() - 5), QSize(1, 1));
        // The rectangle is in viewport coordinates, so the click goes to the viewport rather than
        // to the list widget.
        QTest::mouseClick(w->Lst_Name->viewport(), Qt::RightButton, {}, r.center());
    }

    // Looks widgets up by object name, so these checks use the widget tree rather than the
    // window's members.
    ContactList* list() const { return w->findChild<ContactList*>(QStringLiteral("Lst_Name")); }
    QMenu* popup() const { return w->findChild<QMenu*>(QStringLiteral("Mnu_Data")); }
    QString cardNick() const
    {
        return w->findChild<QLabel*>(QStringLiteral("Lab_NickName"))->text();
    }
    QPoint rowCentre(int row) const
    {
        // Gives the row's centre in viewport coordinates, which is what the mouse clicks on
        // list()->viewport() expect.
        return list()->visualRect(list()->model()->index(row, 0)).center();
    }
    void showWindow()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    // Chooses an item of the open pop-up menu with the mouse.
    void chooseFromPopup(const QString& text)
    {
        // The menu must already be open, for example after a right click, or the visibility check
        // fails.
        QMenu* menu = popup();
        QVERIFY(menu->isVisible());
        QAction* item = nullptr;
        // If several items share the text, the last one found is clicked.
        for (QAction* a : menu->actions())
            if (a->text() == text)
                item = a;
        QVERIFY(item && item->isVisible());
        // actionGeometry is in the menu's own coordinates, so the click is sent to the menu widget
        // itself.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

private slots:
    void init()
    {
        // Contacts and the sex setting must be in place before start(), because the window loads
        // them when it opens.
        f = std::make_unique<AppFixture>();
        addPeople();
        // "3" is the everybody filter, the first state in the cycle checked by sexButtonCycles.
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
        w = f->start();
        QVERIFY(w);
    }
    void cleanup()
    {
        // Runs before reset, while the fixture and its state still exist to be inspected.
        verifyNothingLeftOver(*f);
        f.reset();
    }

    void layout()
    {
        QCOMPARE(w->Cmd_Exit->text(), QStringLiteral("Bye!"));
        QCOMPARE(w->Cmd_Exit->toolTip(), QStringLiteral("プログラムを終了します。"));
        QCOMPARE(w->Cmd_SEX->toolTip(), QStringLiteral("性別を切り替えます。"));
        QCOMPARE(w->Cmd_Sec->toolTip(), QStringLiteral("セキュリティ設定を行います。"));
        QCOMPARE(w->Cmd_ContactPosition->toolTip(), QStringLiteral("出会った場所を変更します。"));
        QCOMPARE(w->Cmb_ContactPosition->toolTip(), QStringLiteral("出会った場所を切り替えます。"));
        QCOMPARE(w->Lst_Name->toolTip(),
                 QStringLiteral("データ変更したい場合は右クリックして下さい。"));
        // Lst_CD stays hidden; filters shows it holds the place code for each row of the place
        // box.
        QVERIFY(!w->Lst_CD->isVisibleTo(w));
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(w->Mnu_Setting->title(), QStringLiteral("設定"));
        QCOMPARE(w->Mnu_Set->text(), QStringLiteral("システム設定"));
        QCOMPARE(w->Mnu_SetData->text(), QStringLiteral("データ"));
        QCOMPARE(w->Mnu_About->text(), QStringLiteral("About"));
        QCOMPARE(w->Mnu_Data->title(), QStringLiteral("データ"));
        QStringList popup;
        for (QAction* a : w->Mnu_Data->actions())
            popup << a->text();
        QCOMPARE(popup, (QStringList{QStringLiteral("追加"), QStringLiteral("修正"),
                                     QStringLiteral("削除")}));
        // The pop-up menu never shows in the bar.
        QVERIFY(!w->menuBar()->actions().contains(w->Mnu_Data->menuAction()));
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("Lab_NickName")));
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("Ima_Syasin_2")));
    }

    // sex is the Startup setting, placeRow is the index chosen in the place box, and rows and ids
    // are the expected list texts and the Lst_ID values at the same positions. Rows are sorted by
    // nickname: あや, いちろう, けんじ, たく, みか.
    void filters_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<int>("placeRow");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<ContactId>>("ids");
        // The trailing space belongs to the row text; deleteAsksAboutTheSelectedRow shows it
        // coming through into the question.
        const QString mika = QStringLiteral("みか ( 佐藤 美香 ) ");
        QTest::newRow("everybody, all places")
            << "3" << 0
            << QStringList{QStringLiteral("あや"), QStringLiteral("いちろう"),
                           QStringLiteral("けんじ"), QStringLiteral("たく"), mika}
            << QList<ContactId>{3, 5, 2, 4, 1};
        QTest::newRow("men, all places")
            << "1" << 0
            << QStringList{QStringLiteral("いちろう"), QStringLiteral("けんじ"),
                           QStringLiteral("たく")}
            << QList<ContactId>{5, 2, 4};
        QTest::newRow("women, all places")
            << "2" << 0 << QStringList{QStringLiteral("あや"), mika} << QList<ContactId>{3, 1};
        // Row 1 of the place box pairs with code "2" in Lst_CD, which is カフェ, so contacts 3, 5 and
        // 4 are shown.
        QTest::newRow("everybody, カフェ")
            << "3" << 1
            << QStringList{QStringLiteral("あや"), QStringLiteral("いちろう"),
                           QStringLiteral("たく")}
            << QList<ContactId>{3, 5, 4};
        QTest::newRow("men, 駅前")
            << "1" << 2 << QStringList{QStringLiteral("けんじ")} << QList<ContactId>{2};
        QTest::newRow("women, 駅前") << "2" << 2 << QStringList{mika} << QList<ContactId>{1};
        // Row 3 is place 7, which filters adds with no contacts, so the list and Lst_ID are both
        // empty.
        QTest::newRow("nobody at the place") << "1" << 3 << QStringList{} << QList<ContactId>{};
    }
    void filters()
    {
        QFETCH(QString, sex);
        QFETCH(int, placeRow);
        // The window has to restart so that the new sex setting and the extra place are read at
        // startup.
        f->closeWindow();
        f->addPlace(7, QStringLiteral("誰もいない場所"));
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), sex);
        w = f->start();
        QVERIFY(w);
        // Four entries: 全て plus the three places 1, 2 and 7.
        QCOMPARE(w->Cmb_ContactPosition->count(), 4);
        QCOMPARE(w->Cmb_ContactPosition->itemText(0), QStringLiteral("全て"));
        // Lst_CD follows the box row by row: 全て carries 999, then カフェ (2), 駅前 (1) and the empty
        // place (7).
        QCOMPARE(listTexts(w->Lst_CD), (QStringList{QStringLiteral("999"), QStringLiteral("2"),
                                                    QStringLiteral("1"), QStringLiteral("7")}));
        // Choose the place as the user does, by keys in the closed box.
        w->Cmb_ContactPosition->setFocus();
        // Each Down key in the closed box moves the choice by one row and activates it as a user
        // choice would; calling setCurrentIndex would not emit activated.
        for (int i = 0; i < placeRow; ++i)
            QTest::keyClick(w->Cmb_ContactPosition, Qt::Key_Down);
        QCOMPARE(w->Cmb_ContactPosition->currentIndex(), placeRow);
        QTEST(listTexts(w->Lst_Name), "rows");
        // Lst_ID is compared directly, so the IDs must stay in step with the visible rows.
        QTEST(w->Lst_ID, "ids");
    }

    void placeCode999ListsEveryPlace()
    {
        f->closeWindow();
        // Adds a real place whose code is also the one carried by the 全て row.
        f->addPlace(999, QStringLiteral("ん"));
        f->addContact({.id = 9, .nickName = QStringLiteral("わたる"), .sex = 1, .place = 999});
        w = f->start();
        QVERIFY(w);
        w->Cmb_ContactPosition->setCurrentIndex(2);
        QCOMPARE(w->Cmb_ContactPosition->currentText(), QStringLiteral("ん"));
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
        // filter.
        emit w->Cmb_ContactPosition->activated(2);
        // Six rows means all five seeded contacts plus わたる, the same result as 全て, not only わたる.
        QCOMPARE(w->Lst_Name->count(), 6);
    }

    void sexButtonCycles()
    {
        // Icons are compared as rendered images against the files in the program directory.
        const QString dir = f->programDir() + u'/';
        // everybody -> men -> women -> everybody
        const QList<std::pair<QString, int>> steps = {{QStringLiteral("Misc27.ico"), 3},
                                                      {QStringLiteral("Misc26.ico"), 2},
                                                      {QStringLiteral("Misc28.ico"), 5}};
        // Starting from 3 (everybody), the clicks give men (3 rows), then women (2 rows), then
        // everybody (5 rows) again.
        for (const auto& [icon, count] : steps) {
            QTest::mouseClick(w->Cmd_SEX, Qt::LeftButton);
            QCOMPARE(buttonImage(w->Cmd_SEX), iconFileImage(dir + icon));
            QCOMPARE(w->Lst_Name->count(), count);
        }
        // After three clicks the filter is back to 3.
        QCOMPARE(f->state.SexFilter, qint16(3));
    }

    void popupMenuVisibility()
    {
        // On empty space only 追加 is offered, because there is no row for 修正 or 削除 to act on.
        rightClickList(-1);
        QVERIFY(w->Mnu_Data->isVisible());
        QVERIFY(w->Mnu_Ins->isVisible());
        QVERIFY(!w->Mnu_Up->isVisible());
        QVERIFY(!w->Mnu_Del->isVisible());
        w->Mnu_Data->hide();

        w->Lst_Name->setCurrentRow(1);
        // The click over row 3 makes 修正 and 削除 visible, while the selection stays at row 1.
        rightClickList(3);
        // The right button does not move the selection.
        QCOMPARE(w->selectedContactRow(), 1);
        QVERIFY(w->Mnu_Up->isVisible());
        QVERIFY(w->Mnu_Del->isVisible());
        w->Mnu_Data->hide();
    }

    void deleteAsksAboutTheSelectedRow_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
    }
    void deleteAsksAboutTheSelectedRow()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        // Row 4 is the last row in nickname order.
        w->Lst_Name->setCurrentRow(4); // みか
        rightClickList(0);             // over あや: the selected row still counts
        w->Mnu_Data->hide();
        // The answer must be queued before the trigger, because the question box is shown during
        // the trigger.
        f->dialogs.answer(answer);
        w->Mnu_Del->trigger();
        QCOMPARE(f->dialogs.boxes.size(), 1);
        // The double space comes from the row text ending in a space followed by " さん…", so the
        // box quotes the row text exactly as listed.
        verifyBox(f->dialogs.boxes[0],
                  QStringLiteral("みか ( 佐藤 美香 )  さんを削除します。よろしいですか？"),
                  QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const int left =
            f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData WHERE ID = 1")).toInt();
        // Yes removes the record, the row and the card. No leaves all five rows, and the selection
        // stays on row 4.
        if (answer == QMessageBox::Yes) {
            QCOMPARE(left, 0);
            QCOMPARE(w->Lst_Name->count(), 4);
            QVERIFY(!listTexts(w->Lst_Name).join(u'|').contains(QStringLiteral("みか")));
            QVERIFY(w->Lab_NickName->text().isEmpty());
        } else {
            QCOMPARE(left, 1);
            QCOMPARE(w->Lst_Name->count(), 5);
            QCOMPARE(w->selectedContactRow(), 4);
        }
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(),
                 answer == QMessageBox::Yes ? 4 : 5);
    }

    void deleteTheOnlyPersonOfAPlace()
    {
        // Row 2 of the place box is 駅前, and activated is emitted by hand to apply it.
        w->Cmb_ContactPosition->setCurrentIndex(2);
        emit w->Cmb_ContactPosition->activated(2);
        // One click from everybody gives men only, so けんじ is the only row.
        w->Cmd_SEX->click(); // men only
        QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("けんじ")});
        w->Lst_Name->setCurrentRow(0);
        f->dialogs.answer(QMessageBox::Yes);
        w->Mnu_Del->trigger();
        QCOMPARE(w->Lst_Name->count(), 0);
        // Lst_ID must empty along with the list, or later row-to-ID lookups would go out of step.
        QVERIFY(w->Lst_ID.isEmpty());
    }

    void nothingSelectedNothingHappens()
    {
        // No row is selected after start, so neither action asks anything or changes the table.
        w->Mnu_Del->trigger();
        w->Mnu_Up->trigger();
        QVERIFY(f->dialogs.boxes.isEmpty());
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(), 5);
    }

    // Each menu item and the manager's button opens its own window.
    void windowsOpenFromTheMainWindow()
    {
        // Each entry pairs the object name of the window expected to open with the action that
        // opens it.
        const QList<std::pair<QString, std::function<void()>>> openers = {
            {QStringLiteral("Frm_Set"), [this] { w->Mnu_Set->trigger(); }},
            {QStringLiteral("Frm_Disk"), [this] { w->Mnu_SetData->trigger(); }},
            {QStringLiteral("Frm_About"), [this] { w->Mnu_About->trigger(); }},
            {QStringLiteral("Frm_ContactPosition"), [this] { w->Cmd_ContactPosition->click(); }},
            {QStringLiteral("Frm_R"), [this] { w->Mnu_Ins->trigger(); }},
        };
        for (const auto& [name, open] : openers) {
            QString opened;
            // The hook is set again before each opener. Rejecting the dialog from inside the hook
            // lets the modal call return, so the loop can go on.
            whenDialogOpens([&opened](QWidget* dialog) {
                opened = dialog->objectName();
                static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
            });
            open();
            QCOMPARE(opened, name);
        }
    }

    // A click on a row, or the keys, choose a person: the card, the selected row and what the
    // pop-up menu's 削除 acts on are the same person.
    void choosingAPersonShowsTheCard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shown");
        // A step is "click N" for row N, "tab", "space" or "down", applied in order.
        QTest::newRow("click on a row") << "click 2"
                                        << "けんじ";
        // The second click replaces the first, so row 1 (いちろう) is shown.
        QTest::newRow("click on another row after one") << "click 4,click 1"
                                                        << "いちろう";
        QTest::newRow("tab, then click on the focused first row") << "tab,click 0"
                                                                  << "あや";
        // Tab only moves focus; the space key then selects the focused first row.
        QTest::newRow("tab, then space") << "tab,space"
                                         << "あや";
        // Down moves from row 2 to row 3, which is たく.
        QTest::newRow("click, then the down key") << "click 2,down"
                                                  << "たく";
    }
    void choosingAPersonShowsTheCard()
    {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        showWindow();
        for (const QString& step : how.split(u',')) {
            if (step.startsWith(u"click")) {
                QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                                  rowCentre(step.mid(6).toInt()));
            } else if (step == u"tab") {
                // The place box, the search field, then the list.
                w->findChild<QComboBox*>(QStringLiteral("Cmb_ContactPosition"))->setFocus();
                // Focus goes through the keyboard so that the tab order itself is checked, not
                // only the widgets' focus policy.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Txt_Search"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), list());
            } else if (step == u"space") {
                QTest::keyClick(list(), Qt::Key_Space);
            } else if (step == u"down") {
                QTest::keyClick(list(), Qt::Key_Down);
            }
        }
        QCOMPARE(cardNick(), shown);
        const QModelIndexList selected = list()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        // startsWith allows for rows that add the full name after the nickname.
        QVERIFY(selected[0].data().toString().startsWith(shown));

        // 削除 from the pop-up menu names the same person, and answered No changes nothing.
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, rowCentre(0));
        f->dialogs.answer(QMessageBox::No);
        chooseFromPopup(QStringLiteral("削除"));
        QCOMPARE(f->dialogs.boxes.size(), 1);
        QVERIFY2(f->dialogs.boxes[0].text.startsWith(shown), qPrintable(f->dialogs.boxes[0].text));
    }

    // An ID that does not fit 16 bits is carried exactly: the card and the deletion reach that
    // person, never the one whose ID it would wrap to.
    void idsBeyond16BitsAreExact()
    {
        f->closeWindow();
        // 65537 in 16 bits keeps only its low part, 1, which is みか's ID. The test checks that みか
        // survives and that 65537 is the one removed.
        f->exec(QStringLiteral("UPDATE TB_MstData SET ID = 65537 WHERE ID = 5")); // いちろう
        // A negative ID checks the other end of the range.
        f->addContact({.id = -32767, .nickName = QStringLiteral("まいなす"), .sex = 1, .place = 1});
        w = f->start();
        QVERIFY(w);
        showWindow();
        const int row = listTexts(list()).indexOf(QStringLiteral("いちろう"));
        QVERIFY(row >= 0);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row));
        QCOMPARE(cardNick(), QStringLiteral("いちろう"));

        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, rowCentre(row));
        f->dialogs.answer(QMessageBox::Yes);
        chooseFromPopup(QStringLiteral("削除"));
        verifyBox(f->dialogs.boxes.value(0),
                  QStringLiteral("いちろう さんを削除します。よろしいですか？"),
                  QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QCOMPARE(
            f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData WHERE ID = 65537")).toInt(),
            0);
        QCOMPARE(
            f->scalar(QStringLiteral("SELECT NickName FROM TB_MstData WHERE ID = 1")).toString(),
            QStringLiteral("みか"));
        // The count is 5: the five seeded contacts, plus まいなす, minus いちろう.
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(), 5);

        const int negative = listTexts(list()).indexOf(QStringLiteral("まいなす"));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(negative));
        QCOMPARE(cardNick(), QStringLiteral("まいなす"));
    }

    // The pop-up menu opens from the keyboard too, at the selected row.
    void keyboardOpensThePopupMenu_data()
    {
        // The key and its modifiers are stored as int so they fit in the data table, and are cast
        // back when used.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void keyboardOpensThePopupMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        showWindow();
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(popup()->isVisible());
        // With no row selected only item 0 (追加) is visible, and item 1 (修正) is hidden.
        QVERIFY(popup()->actions()[0]->isVisible());
        QVERIFY(!popup()->actions()[1]->isVisible());
        popup()->hide();

        // Clicking row 3 selects たく, so 削除 (item 2) becomes available.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(3));
        QTest::keyClick(list(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(popup()->isVisible());
        QVERIFY(popup()->actions()[2]->isVisible());
        // It opens beside the selected row.
        const QRect rowOnScreen(list()->viewport()->mapToGlobal(
                                    list()->visualRect(list()->model()->index(3, 0)).topLeft()),
                                list()->visualRect(list()->model()->index(3, 0)).size());
        // The menu's top edge must be within one row height plus 2 pixels of the row's bottom, in
        // screen coordinates.
        QVERIFY(qAbs(popup()->pos().y() - rowOnScreen.bottom()) <= rowOnScreen.height() + 2);
        f->dialogs.answer(QMessageBox::No);
        QTest::keyClick(popup(), Qt::Key_Up); // 削除, the last item
        QTest::keyClick(popup(), Qt::Key_Return);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        QCOMPARE(f->dialogs.boxes[0].text,
                 QStringLiteral("たく さんを削除します。よろしいですか？"));
    }

    // A stored place that would leave no title bar on any screen opens where a first run does.
    void windowStaysReachable_data()
    {
        // Top and Left are stored as strings and read at startup.
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QPoint>("placed");
        // The stored values are 15 times the pixel position: Left 900 / 15 = x 60 and Top 600 / 15
        // = y 40.
        QTest::newRow("on the screen") << "600"
                                       << "900" << QPoint(60, 40);
        // Positions off every screen fall back to (0, 0).
        QTest::newRow("far right and below") << "32767"
                                             << "32767" << QPoint(0, 0);
        QTest::newRow("far left") << "0"
                                  << "-32768" << QPoint(0, 0);
        QTest::newRow("title bar above the screen") << "-600"
                                                    << "0" << QPoint(0, 0);
    }
    void windowStaysReachable()
    {
        QFETCH(QString, top);
        QFETCH(QString, left);
        QFETCH(QPoint, placed);
        f->closeWindow();
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Top"), top);
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Left"), left);
        w = f->start();
        QVERIFY(w);
        QCOMPARE(w->pos(), placed);
        // Nothing is written until closing, and then the place the window really had.
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Top")), top);
        f->closeWindow();
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Top")),
                 QString::number(placed.y() * 15));
    }

    // An empty list says how to add the first person; a locked or filled one does not.
    void emptyListShowsHowToAdd()
    {
        // Counts the distinct pixel colours in the viewport; 1 means a blank area with no text
        // drawn.
        auto distinctColours = [this] {
            const QImage image = list()->viewport()->grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    colours.insert(image.pixel(x, y));
            return colours.size();
        };
        f->closeWindow();
        f->exec(QStringLiteral("DELETE FROM TB_MstData"));
        f->setSetting(QStringLiteral("Security"), QStringLiteral("Seq"), QStringLiteral("-1"));
        f->setSetting(QStringLiteral("Security"), QStringLiteral("Pass"), QStringLiteral(""));
        // With the list locked and empty, nothing may be drawn, so exactly one colour is expected.
        w = f->start(); // locked at start
        QVERIFY(w);
        showWindow();
        QCOMPARE(list()->model()->rowCount(), 0);
        QCOMPARE(distinctColours(), 1);

        // Answers the input prompt raised by Cmd_Sec, which unlocks the list.
        f->dialogs.answerInput(QString());
        QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("Cmd_Sec")), Qt::LeftButton);
        QVERIFY(list()->isEnabled());
        // More than two colours shows that the hint text is now drawn.
        QVERIFY(distinctColours() > 2);
        // The hint is no row: the list's behaviour is unchanged.
        QCOMPARE(list()->model()->rowCount(), 0);
        // A click over the hint selects nothing and fills no card, because the model still has no
        // rows.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(list()->selectionModel()->selectedRows().isEmpty());
        QVERIFY(cardNick().isEmpty());
    }

    // A screen reader can tell every control of the window: each has a name or a description.
    void everyControlIsNamedForScreenReaders()
    {
        showWindow();
        // silentControls gives the names of controls with neither a name nor a description; they
        // are joined into the failure message.
        const QStringList silent = silentControls(w);
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(u',')));
    }

    void exitButton()
    {
        w->show();
        const QString question =
            QStringLiteral("「　ピポラ帳　Ver2.00　」を終了します。よろしいですか？");
        // With No the window stays open, and no Top is written.
        f->dialogs.answer(QMessageBox::No);
        QTest::mouseClick(w->Cmd_Exit, Qt::LeftButton);
        verifyBox(f->dialogs.boxes[0], question, QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QVERIFY(w->isVisible());
        // Top is still absent, so the window writes its position only on a confirmed exit.
        QVERIFY(!f->setting(QStringLiteral("Startup"), QStringLiteral("Top")));

        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(w->Cmd_Exit, Qt::LeftButton);
        // With Yes the window hides, saves Sex and Top, and closes the database.
        QVERIFY(!w->isVisible());
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Sex")), QStringLiteral("3"));
        QVERIFY(f->setting(QStringLiteral("Startup"), QStringLiteral("Top")));
        QVERIFY(!f->state.ContactDb->isOpen());
    }
};

// Creates the application object the widgets need and runs every private slot. The moc include
// that follows is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
