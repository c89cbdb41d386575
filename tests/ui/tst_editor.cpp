/*
 * Drives the contact editor Frm_R as a person does, from the main window's pop-up menu, and checks
 * what it shows, what it refuses with which message, and what it writes to TB_MstData. The helper
 * functions find a field's real input surface and deliver typing, pastes, drops, input-method
 * commits and context-menu choices through the events a user's input produces. Because the editor
 * is modal, each test passes its checks to fromMenu as a body that whenOpens runs once the editor
 * is active; the body ends the editor, and the test then reads the stored rows. Message boxes are
 * answered in advance through the fixture, so the count of recorded boxes also shows which
 * questions were asked. init starts the program with places 3, 4 and 5 for the day 1999/04/13.
 */
#include "TestSupport.h"

#include "db/ContactDb.h"
#include "platform/UiFont.h"
#include "ui/PhotoRepair.h"
#include "ui/editor/Frm_R.h"
#include "ui/editor/Frm_Setting.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFrame>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTextCursor>
#include <QThreadPool>
#include <QToolButton>

namespace
{

using Fields = QList<std::pair<QString, QString>>;
// Photo slots pressed in turn, each with the file then chosen in the picker ("": 写真消).
using PhotoSteps = QList<std::pair<int, QString>>;

// The sixteen text columns in the order hostileTextRoundTrip selects them, so that ID, Sex,
// ContactPositionCD, InsertTime, LastUpdateTime and Image0 follow at indices 16 to 21 of its row;
// Birthday is edited in Txt_Birth (see fieldOf).
const QStringList TextColumns = {
    QStringLiteral("NickName"), QStringLiteral("ContactEtc"),  QStringLiteral("Name"),
    QStringLiteral("Furigana"), QStringLiteral("Tel"),         QStringLiteral("PHS"),
    QStringLiteral("PB"),       QStringLiteral("Handy"),       QStringLiteral("Yubin"),
    QStringLiteral("Address"),  QStringLiteral("MailAddress"), QStringLiteral("MailAddress2"),
    QStringLiteral("HP"),       QStringLiteral("HP2"),         QStringLiteral("Birthday"),
    QStringLiteral("Bikou")};

// Sets a field's text directly, without key events, by the kind of widget found under that name; a
// combo box gets its edit text, which is how a place is typed rather than picked. A name that
// finds no widget fails the current test.
void setField(Frm_R& ed, const QString& name, const QString& value)
{
    QWidget* w = ed.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setText(value);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        text->setPlainText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setEditText(value);
}

// The next widget the Tab key reaches from `w`.
QWidget* nextTabStop(QWidget* w)
{
    // Follows the focus chain from w, skipping widgets that take no Tab focus, w's own children (a
    // combo box's edit line, a text box's viewport) and widgets hidden in the window; it returns w
    // itself when the chain comes round without a stop.
    QWidget* next = w->nextInFocusChain();
    while (next != w && (!(next->focusPolicy() & Qt::TabFocus) || w->isAncestorOf(next) ||
                         !next->isVisibleTo(w->window())))
        next = next->nextInFocusChain();
    return next;
}

QString fieldOf(const QString& column)
{
    // Every column's field is Txt_ plus the column name, e.g. Tel gives Txt_Tel, except Birthday,
    // whose field is Txt_Birth.
    return column == u"Birthday" ? QStringLiteral("Txt_Birth") : QStringLiteral("Txt_") + column;
}

// What a field shows, whatever its kind.
QString shownText(const QWidget* field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(field))
        return text->toPlainText();
    if (auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentText();
    // Any other kind of widget, or a null one, shows an empty text.
    return {};
}

// The widget that takes a field's mouse and drop events: a text box's viewport, the edit line
// of a combo box, else the field itself.
QWidget* surfaceOf(QWidget* field)
{
    // QPlainTextEdit is a scroll area, so its viewport receives the mouse and drop events; an
    // editable combo box passes them to its line edit.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
        return area->viewport();
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->lineEdit();
    return field;
}

// A point of the field past the end of its text, where a click or a drop lands after it.
QPoint pastTheEnd(QWidget* field)
{
    const QWidget* surface = surfaceOf(field);
    // 8 px from the right and 6 px from the bottom of the surface: for a 200 × 24 edit line that
    // is (192, 18), to the right of any short text.
    return QPoint(surface->width() - 8, surface->height() - 6);
}

// Commits a text as the platform's input method does: to the focus object, and only when that
// object says it takes input-method text. False when it refuses (the input method is off).
bool commitThroughInputMethod(const QString& text)
{
    // The object with the keyboard focus, the one the platform's input method would address; with
    // none, nothing can be committed.
    QObject* target = QGuiApplication::focusObject();
    if (!target)
        return false;
    // A widget that has the input method switched off gets none (the widget layer itself
    // commits to a widget only while the attribute is on), whatever the query answers: Qt 6.4's
    // one-line box answers it with true either way.
    if (auto* widget = qobject_cast<QWidget*>(target);
        widget && !widget->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    // Asks the target, as an input method does before sending text, whether it takes input-method
    // text at all.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(target, &query);
    if (!query.value(Qt::ImEnabled).toBool())
        return false;
    // A preedit with the text comes first, then a commit of the same text, the order in which an
    // input method ends a composition.
    QInputMethodEvent preedit(text, {});
    QCoreApplication::sendEvent(target, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(target, &commit);
    return true;
}

// An entry of a text field's standard context menu. Qt 6.4 names the entries of a multi-line
// box ("edit-paste", ...) but not yet those of a one-line box, whose entries are known by the
// standard key shown beside them, or else by their untranslated caption.
bool isEntry(const QAction* action, const QString& entry)
{
    // An action with a name matches only by that name; an unnamed one is matched through the table
    // below.
    if (action->objectName() == entry)
        return true;
    if (!action->objectName().isEmpty())
        return false;
    // For each entry: its name, the standard key shown beside its caption, and its untranslated
    // caption.
    const std::tuple<const char*, QKeySequence::StandardKey, const char*> known[] = {
        {"edit-undo", QKeySequence::Undo, "&Undo"},
        {"edit-redo", QKeySequence::Redo, "&Redo"},
        {"edit-cut", QKeySequence::Cut, "Cu&t"},
        {"edit-copy", QKeySequence::Copy, "&Copy"},
        {"edit-paste", QKeySequence::Paste, "&Paste"}};
    for (const auto& [name, key, caption] : known) {
        if (entry != QLatin1String(name))
            continue;
        // An action's text is "caption\tshortcut"; the part after the tab is compared against
        // every binding of the standard key on this platform, the part before it against the
        // caption.
        const QString shortcut = action->text().section(u'\t', 1);
        return action->text().section(u'\t', 0, 0) == QLatin1String(caption) ||
               (!shortcut.isEmpty() &&
                QKeySequence::keyBindings(key).contains(QKeySequence(shortcut)));
    }
    return false;
}

// Opens the field's own context menu as a right click does and clicks the entry named
// ("edit-paste", "edit-undo", ...). False when there is no such entry or it is disabled.
bool chooseFromContextMenu(QWidget* field, const QString& entry)
{
    // A Mouse-reason context menu event at the point past the end of the text, sent straight to
    // the surface, opens the widget's own menu as a right click there would.
    QWidget* surface = surfaceOf(field);
    const QPoint at = pastTheEnd(field);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, surface->mapToGlobal(at));
    QCoreApplication::sendEvent(surface, &event);
    // The field shows its menu as a pop-up, so it is found as the active pop-up once the event has
    // been handled.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    QAction* action = nullptr;
    // When several entries match, the last one is taken.
    for (QAction* a : menu->actions()) {
        if (isEntry(a, entry))
            action = a;
    }
    // A missing or disabled entry is not clicked; the menu is closed so that no pop-up is left
    // open for the next step.
    if (!action || !action->isEnabled()) {
        menu->close();
        return false;
    }
    const QPoint centre = menu->actionGeometry(action).center();
    // The mouse is moved onto the entry first so that it is the highlighted one when the click
    // arrives.
    QTest::mouseMove(menu, centre);
    QTest::mouseClick(menu, Qt::LeftButton, {}, centre);
    // Choosing the entry closes the menu; the result is true only once no pop-up is active any
    // more.
    const bool closed =
        QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; });
    return closed;
}

// Drags a text from outside the program and drops it on the field past the end of its text.
void dropText(QWidget* field, const QString& text)
{
    // Enter, move and drop are sent in turn at the same point with a copy action and text-only
    // data, the sequence a drag from another program delivers to the widget.
    QWidget* surface = surfaceOf(field);
    const QPointF at = pastTheEnd(field);
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(surface, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(surface, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(surface, &drop);
}

// Presses a button (or an option) of a window with the mouse.
void press(QWidget* window, const QString& name)
{
    // The button must exist and be visible, since a person can press only what is shown.
    auto* button = window->findChild<QAbstractButton*>(name);
    QVERIFY2(button && button->isVisible(), qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks into a field past the end of its text, where a person goes on typing; the widget
// that has the keyboard focus then.
QWidget* clickInto(QWidget* field)
{
    // The focus widget is returned rather than the field, because a combo box hands the focus to
    // its edit line.
    QTest::mouseClick(surfaceOf(field), Qt::LeftButton, {}, pastTheEnd(field));
    return QApplication::focusWidget();
}

// Pastes a text with the keys where the keyboard focus is.
void pasteText(const QString& text)
{
    // Replaces the clipboard's text, then sends the platform's Paste key sequence to the focus
    // widget.
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
}

// Picks the first meeting place of the editor's list with the keys.
void pickFirstPlace(Frm_R* ed)
{
    auto* place = ed->findChild<QComboBox*>(QStringLiteral("Cmb_ContactPosition"));
    QVERIFY(place);
    // From an empty place box, Down selects index 0; with init's places that is the first カフェ,
    // code 4, as addFromTheMenu finds in the stored row.
    QTest::keyClick(clickInto(place), Qt::Key_Down);
    QCOMPARE(place->currentIndex(), 0);
}

} // namespace

// Tests of the contact editor; init starts the program afresh for each test, and each test opens
// the editor through add or modify with a body of checks.
class TstEditor : public QObject
{
    Q_OBJECT

    using Body = std::function<void(Frm_R*)>;

    std::unique_ptr<AppFixture> f;
    Frm_Main* w = nullptr;

    // Starts the program and shows its main window, from which a person opens the editor.
    void startShown()
    {
        // The main window is shown and exposed because the editor is opened by real mouse clicks
        // on its list.
        w = f->start();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // The main window's name list, found by its object name.
    ContactList* people() const { return w->findChild<ContactList*>(QStringLiteral("Lst_Name")); }

    // A click on the person's row of the main window's list.
    void clickPerson(qint16 id)
    {
        // The person's row is looked up by id in the main window's Lst_ID; the click is then
        // expected to select exactly that person.
        const int row = int(w->Lst_ID.indexOf(ContactId(id)));
        QVERIFY2(row >= 0, "the person is not in the list");
        QTest::mouseClick(people()->viewport(), Qt::LeftButton, {},
                          people()->rowRect(row).center());
        QCOMPARE(w->selectedContactId(), std::optional<ContactId>(id));
    }

    // Opens the editor as a person does: a right click on the list (on the selected row for
    // 修正, below the rows for 追加) and the entry chosen from the pop-up menu with the mouse.
    // The editor is modal: `body` runs while it is open, once it is active, and ends it. Should
    // a check in `body` fail, the editor is closed all the same so that the test comes to an end.
    void fromMenu(const QString& entry, const Body& body,
                  const std::source_location& where = std::source_location::current())
    {
        ContactList* names = people();
        const int row = w->selectedContactRow();
        // For 修正 with a selected row the right click lands on that row; for 追加, or with no row
        // selected, it lands 8 px from the bottom-left corner of the list's viewport, below the
        // rows.
        const QPoint at = entry == u"修正" && row >= 0 ? names->rowRect(row).center()
                                                       : QPoint(8, names->viewport()->height() - 8);
        // The handler is registered before the click, because the click that chooses the entry
        // opens the modal editor, and the tests read its results only after fromMenu returns.
        whenOpens<Frm_R>(
            [body](Frm_R* ed) {
                // Rejecting an editor the body left open ends its modal run, so the menu click
                // returns and the test can report its failure.
                const auto closeIfLeftOpen = qScopeGuard([ed] {
                    if (ed->isVisible())
                        ed->reject();
                });
                QVERIFY(QTest::qWaitForWindowActive(ed));
                body(ed);
            },
            where);
        QTest::mouseClick(names->viewport(), Qt::RightButton, {}, at);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY2(menu, "no pop-up menu");
        QAction* item = nullptr;
        // Only a visible entry with exactly this text counts; if several match, the last one is
        // taken.
        for (QAction* a : menu->actions()) {
            if (a->text() == entry && a->isVisible())
                item = a;
        }
        QVERIFY2(item, qPrintable(entry + QStringLiteral(" is not offered")));
        const QPoint centre = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, centre);
        // The mouse is moved onto the entry before the click so the menu treats it as the
        // highlighted one.
        QTest::mouseClick(menu, Qt::LeftButton, {}, centre);
    }
    // An editor that never opens is blamed on the line of the test that expected it.
    void add(const Body& body, const std::source_location& where = std::source_location::current())
    {
        fromMenu(QStringLiteral("追加"), body, where);
    }
    void modify(qint16 id, const Body& body,
                const std::source_location& where = std::source_location::current())
    {
        // A failed row click leaves the test failed, and the editor is then not opened at all.
        clickPerson(id);
        if (!QTest::currentTestFailed())
            fromMenu(QStringLiteral("修正"), body, where);
    }

    // Person 8, with a name and remarks, opened with 修正.
    void editPersonEight(const Body& body,
                         const std::source_location& where = std::source_location::current())
    {
        // Sex 1, place 3, a real name and remarks; the remarks let the everyUserEditIsAChange rows
        // edit Txt_Bikou against a stored text.
        f->addContact({.id = 8,
                       .nickName = QStringLiteral("はち"),
                       .sex = 1,
                       .place = 3,
                       .name = QStringLiteral("八郎"),
                       .other = {{QStringLiteral("Bikou"), QStringLiteral("メモ")}}});
        // Called after the insert and before the list is searched for person 8, as every test here
        // that adds people after start does.
        w->Cmb_ContactPosition_Click();
        modify(8, body, where);
    }

    QString storedOfEight(const QString& column) const
    {
        // The column name is put straight into the SQL text, so only literal column names are
        // passed in.
        return f
            ->scalar(QStringLiteral("SELECT ") + column +
                     QStringLiteral(" FROM TB_MstData WHERE ID = 8"))
            .toString();
    }

private slots:
    void init()
    {
        // Places 4 and 5 share the name カフェ; the tests expect them at list indices 0 and 1 with
        // codes 4 and 5, and 駅前 (code 3) at index 2.
        f = std::make_unique<AppFixture>(QDate(1999, 4, 13));
        f->addPlace(3, QStringLiteral("駅前"));
        f->addPlace(4, QStringLiteral("カフェ"));
        f->addPlace(5, QStringLiteral("カフェ")); // two places may share a name
        // Startup/Sex 1 is stored before the program starts; addModeLayout expects Op_1 checked
        // because of it, and hostileTextRoundTrip expects a person of sex 0 to be left out of the
        // list.
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("1"));
        startShown();
    }
    void cleanup()
    {
        // Checks that the test left nothing behind before the fixture is destroyed.
        verifyNothingLeftOver(*f);
        f.reset();
    }
    void cleanupTestCase()
    {
        // Painting the shown windows starts the global pool's threads. They are joined here,
        // not on the way out: the leak check at exit now and then crashed while they ended.
        QThreadPool::globalInstance()->waitForDone();
    }

    void addModeLayout()
    {
        add([&](Frm_R* ed) {
            // In add mode the title and the OK caption name adding, and both the Back button and
            // the date frame are hidden.
            QCOMPARE(ed->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00　～　新規追加　～"));
            QCOMPARE(ed->Cmd_OK->text(), QStringLiteral("追　加"));
            QVERIFY(!ed->Cmd_Back->isVisible());
            QVERIFY(!ed->Frm_Date->isVisible());
            QVERIFY(ed->Op_1->isChecked()); // men-only filter
            // Three places are listed with nothing selected; the first entry is カフェ.
            QCOMPARE(ed->Cmb_ContactPosition->count(), 3);
            QCOMPARE(ed->Cmb_ContactPosition->itemText(0), QStringLiteral("カフェ"));
            QCOMPARE(ed->Cmb_ContactPosition->currentText(), QString());
            // No change is recorded on opening.
            QVERIFY(!ed->WK_Up);
            // The birthday field takes the input method and asks for Latin input, which
            // birthdayTakesTheInputMethod relies on.
            QVERIFY(ed->Txt_Birth->testAttribute(Qt::WA_InputMethodEnabled));
            QVERIFY(ed->Txt_Birth->inputMethodHints().testFlag(Qt::ImhPreferLatin));
            QVERIFY(ed->Txt_NickName->testAttribute(Qt::WA_InputMethodEnabled));
            QCOMPARE(ed->Txt_NickName->toolTip(),
                     QStringLiteral("ニックネームを入力してください。"));
            // The name comes before its reading in the keyboard order.
            QCOMPARE(nextTabStop(ed->Txt_Name), ed->Txt_Furigana);
            // Tab from the remarks reaches OK, and Tab from OK wraps round to the nickname.
            QCOMPARE(nextTabStop(ed->Txt_Bikou), ed->Cmd_OK);
            QCOMPARE(nextTabStop(ed->Cmd_OK), ed->Txt_NickName);
            ed->close();
        });
    }

    // 追加 from the list's pop-up menu opens the editor in add mode with every field empty, also
    // while somebody is on the card, and 追加 pressed there inserts a new row.
    void addFromTheMenu()
    {
        // Person 8 is filled in and selected on the card first, so an add-mode editor that copied
        // the card would show data; every field must start empty.
        const QString photo = makePicture(f->path(QStringLiteral("p.bmp")), {40, 30}, Qt::red);
        f->addContact({.id = 8,
                       .nickName = QStringLiteral("はち"),
                       .sex = 1,
                       .place = 3,
                       .name = QStringLiteral("八郎"),
                       .birthday = QStringLiteral("1970/01/02"),
                       .other = {{QStringLiteral("Tel"), QStringLiteral("03-1111-2222")},
                                 {QStringLiteral("Bikou"), QStringLiteral("メモ")},
                                 {QStringLiteral("Image0"), photo}}});
        w->Cmb_ContactPosition_Click();
        clickPerson(8);
        QCOMPARE(f->state.PhotoPath[0], photo); // the card holds the person's photo
        add([&](Frm_R* ed) {
            QCOMPARE(ed->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00　～　新規追加　～"));
            QCOMPARE(ed->findChild<QToolButton*>(QStringLiteral("Cmd_OK"))->text(),
                     QStringLiteral("追　加"));
            QVERIFY(!ed->findChild<QWidget*>(QStringLiteral("Cmd_Back"))->isVisible());
            QVERIFY(!ed->findChild<QWidget*>(QStringLiteral("Frm_Date"))->isVisible());
            for (const QString& column : TextColumns)
                QVERIFY2(shownText(ed->findChild<QWidget*>(fieldOf(column))).isEmpty(),
                         qPrintable(column));
            QVERIFY(shownText(ed->findChild<QWidget*>(QStringLiteral("Cmb_ContactPosition")))
                        .isEmpty());
            for (int k = 0; k < 3; ++k)
                QVERIFY(ed->findChild<QLabel*>(QStringLiteral("Ima_Syasin_%1").arg(k))
                            ->pixmap()
                            .isNull());
            // Opening in add mode also clears the remembered photo paths.
            QCOMPARE(f->state.PhotoPath, (std::array<QString, 3>{}));

            QTest::keyClicks(clickInto(ed->findChild<QWidget*>(QStringLiteral("Txt_NickName"))),
                             QStringLiteral("nick"));
            // pickFirstPlace selects code 4, which the new row must store.
            pickFirstPlace(ed);
            f->dialogs.answer(QMessageBox::Yes);
            press(ed, QStringLiteral("Cmd_OK"));
            // Exactly one box, the add question, is shown; Yes inserts the row and closes the
            // editor.
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0],
                      QStringLiteral("データを新規作成しますがよろしいですか？"),
                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            QVERIFY(!ed->isVisible());
        });
        // EditMode is 1 after an add, against 2 after a modify in modifyFromTheMenu.
        QCOMPARE(f->state.EditMode, qint16(1));
        // The new person gets id 9, one above the highest id 8; InsertTime is today and
        // LastUpdateTime stays empty, while person 8's row is unchanged.
        QCOMPARE(f->rows(QStringLiteral("SELECT ID, NickName, Name, ContactPositionCD, InsertTime, "
                                        "LastUpdateTime, Image0 FROM TB_MstData ORDER BY ID")),
                 (QList<QVariantList>{{8, QStringLiteral("はち"), QStringLiteral("八郎"), 3,
                                       QString(), QString(), photo},
                                      {9, QStringLiteral("nick"), QString(), 4,
                                       QStringLiteral("1999/04/13"), QString(), QString()}}));
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("nick"));
    }

    // 修正 from the pop-up menu opens the clicked person in modify mode, and 修正 pressed there
    // rewrites that person's row: no other row, and no new one.
    void modifyFromTheMenu()
    {
        // Two people, so that a write to the wrong row, or a new row, shows in the table read back
        // below.
        f->addContact({.id = 8,
                       .nickName = QStringLiteral("はち"),
                       .sex = 1,
                       .place = 3,
                       .name = QStringLiteral("八郎")});
        f->addContact({.id = 9,
                       .nickName = QStringLiteral("きゅう"),
                       .sex = 1,
                       .place = 3,
                       .name = QStringLiteral("九郎"),
                       .other = {{QStringLiteral("InsertTime"), QStringLiteral("1998/01/01")}}});
        w->Cmb_ContactPosition_Click();
        modify(9, [&](Frm_R* ed) {
            QCOMPARE(ed->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00　～　データ修正　～"));
            QCOMPARE(ed->findChild<QToolButton*>(QStringLiteral("Cmd_OK"))->text(),
                     QStringLiteral("修　正"));
            QVERIFY(ed->findChild<QWidget*>(QStringLiteral("Cmd_Back"))->isVisible());
            QVERIFY(ed->findChild<QWidget*>(QStringLiteral("Frm_Date"))->isVisible());
            QCOMPARE(ed->findChild<QLabel*>(QStringLiteral("Lab_InsertTime"))->text(),
                     QStringLiteral("データ作成日：1998/01/01"));
            QCOMPARE(shownText(ed->findChild<QWidget*>(QStringLiteral("Txt_NickName"))),
                     QStringLiteral("きゅう"));
            QCOMPARE(shownText(ed->findChild<QWidget*>(QStringLiteral("Cmb_ContactPosition"))),
                     QStringLiteral("駅前"));
            auto* name = ed->findChild<QWidget*>(QStringLiteral("Txt_Name"));
            QCOMPARE(shownText(name), QStringLiteral("九郎"));
            // X is typed after the existing name, so 九郎 becomes 九郎X.
            QTest::keyClicks(clickInto(name), QStringLiteral("X"));

            f->dialogs.answer(QMessageBox::Yes);
            press(ed, QStringLiteral("Cmd_OK"));
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0], QStringLiteral("データを修正しますがよろしいですか？"),
                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            QVERIFY(!ed->isVisible());
        });
        QCOMPARE(f->state.EditMode, qint16(2));
        // Only row 9 changes: its name, and LastUpdateTime set to today while InsertTime
        // 1998/01/01 is kept.
        QCOMPARE(f->rows(QStringLiteral("SELECT ID, NickName, Name, ContactPositionCD, InsertTime, "
                                        "LastUpdateTime FROM TB_MstData ORDER BY ID")),
                 (QList<QVariantList>{
                     {8, QStringLiteral("はち"), QStringLiteral("八郎"), 3, QString(), QString()},
                     {9, QStringLiteral("きゅう"), QStringLiteral("九郎X"), 3,
                      QStringLiteral("1998/01/01"), QStringLiteral("1999/04/13")}}));
        // The card is refreshed with the saved name.
        QCOMPARE(w->Lab_Name->text(), QStringLiteral("九郎X"));
    }

    void validation_data()
    {
        // fields are set on top of a nickname and the place 駅前, which pass on their own; message
        // is the expected error box, or empty when every check passes; focus is the field expected
        // to hold the focus afterwards.
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("message"); // empty: passes
        QTest::addColumn<QString>("focus");
        // 21 characters, one more than the nickname limit of 20.
        const QString s21 = QString(21, u'あ');
        QTest::newRow("all fine") << Fields{} << ""
                                  << "";
        // Both empty: the nickname is checked first, so only its message is shown and it takes the
        // focus.
        QTest::newRow("nickname empty, place empty")
            << Fields{{QStringLiteral("Txt_NickName"), QStringLiteral("")},
                      {QStringLiteral("Cmb_ContactPosition"), QStringLiteral("")}}
            << "ニックネームが入力されていません。"
            << "Txt_NickName";
        // A single blank counts as a nickname.
        QTest::newRow("one blank is a nickname")
            << Fields{{QStringLiteral("Txt_NickName"), QStringLiteral(" ")}} << ""
            << "";
        QTest::newRow("place empty")
            << Fields{{QStringLiteral("Cmb_ContactPosition"), QStringLiteral("")}}
            << "出会った場所が選択されていません。"
            << "Cmb_ContactPosition";
        QTest::newRow("birthday not a date")
            << Fields{{QStringLiteral("Txt_Birth"), QStringLiteral("abc")}}
            << "誕生日が不正です。\n****/**/**　の形式で入力してください。"
            << "Txt_Birth";
        // 2023 is not a leap year, so 29 February does not exist and is refused like any other
        // text.
        QTest::newRow("no 29 Feb 2023")
            << Fields{{QStringLiteral("Txt_Birth"), QStringLiteral("2023/02/29")}}
            << "誕生日が不正です。\n****/**/**　の形式で入力してください。"
            << "Txt_Birth";
        // Month and day without leading zeros are accepted.
        QTest::newRow("birthday 1970/1/2")
            << Fields{{QStringLiteral("Txt_Birth"), QStringLiteral("1970/1/2")}} << ""
            << "";
        // A 21-character nickname together with a bad date: the date's message is the one shown.
        QTest::newRow("date checked before lengths")
            << Fields{{QStringLiteral("Txt_NickName"), s21},
                      {QStringLiteral("Txt_Birth"), QStringLiteral("x")}}
            << "誕生日が不正です。\n****/**/**　の形式で入力してください。"
            << "Txt_Birth";
        // Each limit at both edges, alone: everyLimitAtBothEdges.
        QTest::newRow("pager before PHS") << Fields{{QStringLiteral("Txt_PHS"), QString(14, u'1')},
                                                    {QStringLiteral("Txt_PB"), QString(14, u'1')}}
                                          << "ポケットベル番号は１３文字までです。"
                                          << "Txt_PB";
        // Both mail addresses at 128 characters: the first one is reported and focused.
        QTest::newRow("both mails 128")
            << Fields{{QStringLiteral("Txt_MailAddress"), QString(128, u'm')},
                      {QStringLiteral("Txt_MailAddress2"), QString(128, u'm')}}
            << "メールアドレスは１２７文字までです。"
            << "Txt_MailAddress";
        // A NUL character is refused in the remarks.
        QTest::newRow("a NUL in the remarks")
            << Fields{{QStringLiteral("Txt_Bikou"),
                       QStringLiteral("a") + QChar(0) + QStringLiteral("b")}}
            << "備考に保存できない文字が含まれています。"
            << "Txt_Bikou";
        // A lone high surrogate with no low surrogate after it is refused in the name.
        QTest::newRow("an unpaired surrogate in the name")
            << Fields{{QStringLiteral("Txt_Name"), QString(QChar(0xD842))}}
            << "名前に保存できない文字が含まれています。"
            << "Txt_Name";
        // It passes the checks; in add mode the name is then looked up in the list.
        QTest::newRow("a typed place passes")
            << Fields{{QStringLiteral("Cmb_ContactPosition"), QStringLiteral("どこか")}}
            << "出会った場所が一覧にありません。一覧から選択してください。"
            << "Cmb_ContactPosition";
    }
    void validation()
    {
        QFETCH(Fields, fields);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        add([&](Frm_R* ed) {
            setField(*ed, QStringLiteral("Txt_NickName"), QStringLiteral("なまえ"));
            setField(*ed, QStringLiteral("Cmb_ContactPosition"), QStringLiteral("駅前"));
            for (const auto& [name, value] : fields)
                setField(*ed, name, value);
            // An error box is answered Ok; when the checks pass, the add question is answered No,
            // so nothing is stored and the editor stays open.
            f->dialogs.answer(message.isEmpty() ? QMessageBox::No : QMessageBox::Ok);
            press(ed, QStringLiteral("Cmd_OK"));
            QCOMPARE(f->dialogs.boxes.size(), 1);
            if (message.isEmpty()) {
                // Every check passed: the question whether to add, answered No.
                verifyBox(
                    f->dialogs.boxes[0], QStringLiteral("データを新規作成しますがよろしいですか？"),
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            } else {
                verifyBox(f->dialogs.boxes[0], message, QMessageBox::Critical);
                QWidget* focused = ed->focusWidget();
                QVERIFY(focused);
                // An editable combo box's focus sits in its line edit, a child widget, so the box
                // itself is compared by name instead.
                if (focused->parentWidget() == ed->Cmb_ContactPosition)
                    focused = ed->Cmb_ContactPosition;
                QCOMPARE(focused->objectName(), focus);
            }
            QVERIFY(ed->isVisible());
            ed->close();
        });
        // No row is added in any case, whether the checks passed or not.
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(), 0);
    }

    // Every limited field takes exactly its longest text, typed up to the end, and stores it
    // whole; one character more is refused with the field's own message and the focus back in
    // the field, and nothing is stored.
    void everyLimitAtBothEdges_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("longest");
        QTest::addColumn<QString>("fill"); // the character the field is filled with
        QTest::addColumn<QString>("message");
        // Each limited column with its longest accepted length, the character it is filled with,
        // and its message; the 32767-character rows fill Address and Bikou.
        const std::tuple<const char*, int, const char*, const char*> limits[] = {
            {"NickName", 20, "あ", "ニックネームは２０文字までです。"},
            {"ContactEtc", 20, "を", "出会った場所の追記項目は２０文字までです。"},
            {"Name", 50, "名", "名前は５０文字までです。"},
            {"Furigana", 50, "な", "ふりがなは５０文字までです。"},
            {"Tel", 13, "1", "電話番号は１３文字までです。"},
            {"PHS", 13, "2", "ＰＨＳ番号は１３文字までです。"},
            {"PB", 13, "3", "ポケットベル番号は１３文字までです。"},
            {"Handy", 13, "4", "携帯電話番号は１３文字までです。"},
            {"MailAddress", 127, "m", "メールアドレスは１２７文字までです。"},
            {"MailAddress2", 127, "n", "メールアドレスは１２７文字までです。"},
            {"HP", 127, "h", "ホームページアドレスは１２７文字までです。"},
            {"HP2", 127, "i", "ホームページアドレスは１２７文字までです。"},
            {"Yubin", 8, "7", "郵便番号は８文字までです。"},
            {"Address", 32767, "住", "住所は３２７６７文字までです。"},
            {"Bikou", 32767, "備", "備考は３２７６７文字までです。"},
        };
        for (const auto& [column, longest, fill, message] : limits)
            QTest::newRow(column) << QString::fromUtf8(column) << longest << QString::fromUtf8(fill)
                                  << QString::fromUtf8(message);
    }
    void everyLimitAtBothEdges()
    {
        QFETCH(QString, column);
        QFETCH(int, longest);
        QFETCH(QString, fill);
        QFETCH(QString, message);
        // For Tel this is 13 × "1"; the "x" typed below makes 14 characters, one over the limit.
        const QString whole = fill.repeated(longest);
        add([&](Frm_R* ed) {
            // A nickname is required, so every other column's row types one first; in the NickName
            // row the field under test supplies it.
            if (column != u"NickName")
                QTest::keyClicks(clickInto(ed->findChild<QWidget*>(QStringLiteral("Txt_NickName"))),
                                 QStringLiteral("nick"));
            pickFirstPlace(ed);
            QWidget* field = ed->findChild<QWidget*>(fieldOf(column));
            QVERIFY(field);
            clickInto(field);
            // The whole text is pasted in one step and one more character typed after it, leaving
            // the cursor at the end as a person's would be.
            pasteText(whole);
            QTest::keyClick(QApplication::focusWidget(), 'x');
            QCOMPARE(shownText(field), whole + u'x');

            // One character more: refused, the focus back in the field, nothing stored.
            f->dialogs.answer(QMessageBox::Ok);
            press(ed, QStringLiteral("Cmd_OK"));
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0], message, QMessageBox::Critical);
            QVERIFY(ed->isVisible());
            QWidget* focused = ed->focusWidget();
            // The focus returns to the field itself or, for a combo or text box, to a child of it.
            QVERIFY(focused == field || field->isAncestorOf(focused));
            QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(), 0);

            // Exactly the longest: taken.
            QTest::keyClick(focused, Qt::Key_Backspace);
            QCOMPARE(shownText(field), whole);
            f->dialogs.answer(QMessageBox::Yes);
            press(ed, QStringLiteral("Cmd_OK"));
            QCOMPARE(f->dialogs.boxes.size(), 2);
            verifyBox(f->dialogs.boxes[1],
                      QStringLiteral("データを新規作成しますがよろしいですか？"),
                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            QVERIFY(!ed->isVisible());
        });
        // The stored value is the longest text, unchanged and uncut.
        QCOMPARE(f->rows(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM TB_MstData")),
                 (QList<QVariantList>{{whole}}));
    }

    // Photos chosen in the picker, deleted there, or kept from the stored row reach the file
    // when the editor's OK is pressed: each image column holds its slot's path exactly, or ''.
    void photosChosenInThePickerAreStored_data()
    {
        // stored gives person 8's three photos by file name in modify mode; steps press slots in
        // turn; expected gives, by file name, what each image column must hold afterwards.
        QTest::addColumn<bool>("modifyMode");
        QTest::addColumn<QStringList>("stored"); // the person's photos in modify mode
        QTest::addColumn<PhotoSteps>("steps");
        QTest::addColumn<QStringList>("expected");
        // Slot 1 gets B.GIF and then loses it, so its column is empty while slots 0 and 2 keep
        // their choices.
        QTest::newRow("追加: two chosen, one chosen and deleted")
            << false << QStringList{}
            << PhotoSteps{{0, QStringLiteral("a.jpg")},
                          {1, QStringLiteral("B.GIF")},
                          {2, QStringLiteral("d.bmp")},
                          {1, QStringLiteral("")}}
            << QStringList{QStringLiteral("a.jpg"), QStringLiteral(""), QStringLiteral("d.bmp")};
        // a.jpg is kept, B.GIF deleted, and d.bmp chosen for the empty slot 2.
        QTest::newRow("修正: one kept, one deleted, one chosen")
            << true
            << QStringList{QStringLiteral("a.jpg"), QStringLiteral("B.GIF"), QStringLiteral("")}
            << PhotoSteps{{1, QStringLiteral("")}, {2, QStringLiteral("d.bmp")}}
            << QStringList{QStringLiteral("a.jpg"), QStringLiteral(""), QStringLiteral("d.bmp")};
        // Only slot 0 is replaced; B.GIF and the empty slot 2 stay as stored.
        QTest::newRow("修正: one replaced, two kept")
            << true
            << QStringList{QStringLiteral("a.jpg"), QStringLiteral("B.GIF"), QStringLiteral("")}
            << PhotoSteps{{0, QStringLiteral("d.bmp")}}
            << QStringList{QStringLiteral("d.bmp"), QStringLiteral("B.GIF"), QStringLiteral("")};
    }
    void photosChosenInThePickerAreStored()
    {
        QFETCH(bool, modifyMode);
        QFETCH(QStringList, stored);
        QFETCH(PhotoSteps, steps);
        QFETCH(QStringList, expected);
        // Three pictures in a folder named 写真; the picker's BoxFile list must show exactly one
        // entry for each name looked up.
        const QString photos = f->path(QStringLiteral("写真"));
        QVERIFY(QDir().mkdir(photos));
        makePicture(photos + QStringLiteral("/a.jpg"), {40, 30}, Qt::red);
        makePicture(photos + QStringLiteral("/B.GIF"), {40, 30}, Qt::green);
        makePicture(photos + QStringLiteral("/d.bmp"), {40, 30}, Qt::yellow);
        // Maps a file name to its full path in that folder, and an empty name to an empty string.
        auto inPhotos = [&](const QString& name) {
            return name.isEmpty() ? QString() : photos + u'/' + name;
        };
        // The picker opens an empty slot on the process's current folder: the pictures' folder
        // here, as for a person who started the program from there.
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(photos));
        // The guard puts the process back in its earlier folder when the test ends, pass or fail.
        const auto restoreCurrent = qScopeGuard([&] { QDir::setCurrent(current); });
        if (modifyMode) {
            f->addContact({.id = 8,
                           .nickName = QStringLiteral("はち"),
                           .sex = 1,
                           .place = 3,
                           .other = {{QStringLiteral("Image0"), inPhotos(stored[0])},
                                     {QStringLiteral("Image1"), inPhotos(stored[1])},
                                     {QStringLiteral("Image2"), inPhotos(stored[2])}}});
            w->Cmb_ContactPosition_Click();
        }

        const Body body = [&](Frm_R* ed) {
            // Add mode needs a nickname and a place before 追加 is accepted; in modify mode person 8
            // already has them.
            if (!modifyMode) {
                QTest::keyClicks(clickInto(ed->findChild<QWidget*>(QStringLiteral("Txt_NickName"))),
                                 QStringLiteral("nick"));
                pickFirstPlace(ed);
            }
            for (const auto& [slot, file] : steps) {
                // The picker opens modally when the slot is clicked, so its handling is registered
                // first; file is captured by value for the handler.
                whenOpens<Frm_Setting>([&, file](Frm_Setting* picker) {
                    const auto closeIfLeftOpen = qScopeGuard([picker] {
                        if (picker->isVisible())
                            picker->reject();
                    });
                    // An empty name deletes the slot's photo and confirms the deletion question,
                    // whose text says the file itself stays.
                    if (file.isEmpty()) {
                        f->dialogs.answer(QMessageBox::Yes);
                        press(picker, QStringLiteral("Cmd_Del"));
                        // The last recorded box is the deletion question.
                        verifyBox(f->dialogs.boxes.value(f->dialogs.boxes.size() - 1),
                                  QStringLiteral("写真を削除しますがよろしいですか？\n（実際の"
                                                 "ファイルは削除されません。）"),
                                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No);
                    } else {
                        auto* files = picker->findChild<QListWidget*>(QStringLiteral("BoxFile"));
                        QVERIFY(files);
                        const QList<QListWidgetItem*> found =
                            files->findItems(file, Qt::MatchExactly);
                        QCOMPARE(found.size(), 1);
                        QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                                          files->visualItemRect(found[0]).center());
                        press(picker, QStringLiteral("Cmd_OK"));
                    }
                    // Either way, the picker has closed before the slot click returns.
                    QVERIFY(!picker->isVisible());
                });
                auto* photo = ed->findChild<QLabel*>(QStringLiteral("Ima_Syasin_%1").arg(slot));
                QVERIFY(photo);
                QTest::mouseClick(photo, Qt::LeftButton);
                // A chosen file shows in the slot; a deleted one leaves it empty.
                QCOMPARE(photo->pixmap().isNull(), file.isEmpty());
            }
            f->dialogs.answer(QMessageBox::Yes);
            press(ed, QStringLiteral("Cmd_OK"));
            verifyBox(f->dialogs.boxes.value(f->dialogs.boxes.size() - 1),
                      modifyMode ? QStringLiteral("データを修正しますがよろしいですか？")
                                 : QStringLiteral("データを新規作成しますがよろしいですか？"),
                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            QVERIFY(!ed->isVisible());
        };
        if (modifyMode)
            modify(8, body);
        else
            add(body);
        // Add mode gives id 1 in the empty table; each image column holds the full path or an
        // empty string.
        QCOMPARE(f->rows(QStringLiteral("SELECT ID, Image0, Image1, Image2 FROM TB_MstData")),
                 (QList<QVariantList>{{modifyMode ? 8 : 1, inPhotos(expected[0]),
                                       inPhotos(expected[1]), inPhotos(expected[2])}}));
    }

    void hostileTextRoundTrip()
    {
        // Texts with quotes, SQL-like text, a backslash with LIKE wildcards, characters outside
        // the Basic Multilingual Plane, a double quote, a line break and outer blanks, each of
        // which must be stored and read back unchanged.
        const QStringList hostile = {
            QStringLiteral("O'Brien"),   QStringLiteral("';DROP TABLE TB_MstData;--"),
            QStringLiteral("a\\b%_c"),   QStringLiteral("😀𠮷"),
            QStringLiteral("x\"y"),      QStringLiteral("行1\n行2"),
            QStringLiteral("  blanks  ")};
        QHash<QString, QString> typed;
        add([&](Frm_R* ed) {
            int i = 0;
            for (const QString& column : TextColumns) {
                // Values cycle through the list by column index: NickName (index 0) gets O'Brien,
                // and Yubin (index 8) gets entry 8 % 7 = 1, the SQL-like text, cut below to
                // "';DROP T".
                QString value = hostile[i++ % hostile.size()];
                // Birthday must be a date, so it gets the era form; phone and postal fields are
                // cut to 8 characters, within their limits of 13 and 8; any other single-line
                // field has its line break removed, while Address and Bikou keep theirs.
                if (column == u"Birthday")
                    value = QStringLiteral("昭和55年3月25日");
                else if (column == u"Tel" || column == u"PHS" || column == u"PB" ||
                         column == u"Handy" || column == u"Yubin")
                    value = value.left(8);
                else if (column != u"Address" && column != u"Bikou")
                    value.remove(u'\n');
                // NickName and ContactEtc are cut to their 20-character limit.
                if (column == u"NickName" || column == u"ContactEtc")
                    value = value.left(20);
                setField(*ed, fieldOf(column), value);
                typed[column] = value;
            }
            // Op_0 stores sex 0, a person the list started with Startup/Sex 1 leaves out.
            press(ed, QStringLiteral("Op_0"));
            setField(*ed, QStringLiteral("Cmb_ContactPosition"), QStringLiteral("駅前"));
            f->dialogs.answer(QMessageBox::Yes);
            press(ed, QStringLiteral("Cmd_OK"));
            verifyBox(f->dialogs.boxes.value(0),
                      QStringLiteral("データを新規作成しますがよろしいですか？"),
                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            QVERIFY(!ed->isVisible());
        });
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(), 1);
        const auto row =
            f->rows(QStringLiteral("SELECT ") + TextColumns.join(u',') +
                    QStringLiteral(", ID, Sex, ContactPositionCD, InsertTime, LastUpdateTime, "
                                   "Image0 FROM TB_MstData"))[0];
        // Each text column is compared with exactly what was set into its field.
        for (int c = 0; c < TextColumns.size(); ++c)
            QCOMPARE(row[c].toString(), typed[TextColumns[c]]);
        // Then the first free id 1, sex 0, place 3, today's InsertTime, and empty LastUpdateTime
        // and Image0.
        QCOMPARE(row[16].toInt(), 1);
        QCOMPARE(row[17].toInt(), 0);
        QCOMPARE(row[18].toInt(), 3);
        QCOMPARE(row[19].toString(), QStringLiteral("1999/04/13"));
        QCOMPARE(row[20], QVariant(QString()));
        QCOMPARE(row[21], QVariant(QString()));
        // Shown on the card although the men-only list leaves her out.
        QCOMPARE(w->Lab_NickName->text(), typed[QStringLiteral("NickName")]);
        // The card shows the new person while the filtered list has no row at all.
        QCOMPARE(w->Lst_Name->count(), 0);

        // Modify: everything loads back exactly, and is rewritten exactly.
        f->closeWindow();
        // The program is started again with Startup/Sex 3, after which person 1 appears in the
        // list and can be clicked for 修正.
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
        startShown();
        modify(1, [&](Frm_R* mod) {
            QCOMPARE(mod->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00　～　データ修正　～"));
            QCOMPARE(mod->Cmd_OK->text(), QStringLiteral("修　正"));
            QVERIFY(mod->Cmd_Back->isVisible());
            QVERIFY(mod->Frm_Date->isVisible());
            QCOMPARE(mod->Lab_InsertTime->text(), QStringLiteral("データ作成日：1999/04/13"));
            QVERIFY(mod->Lab_LastUpdateTime->text().isEmpty());
            QCOMPARE(mod->Cmb_ContactPosition->currentText(), QStringLiteral("駅前"));
            // The era form, stored as typed, is shown converted to a date.
            QCOMPARE(mod->Txt_Birth->text(), QStringLiteral("1980/03/25")); // shown as a date
            for (const QString& column : TextColumns) {
                if (column != u"Birthday")
                    QCOMPARE(shownText(mod->findChild<QWidget*>(fieldOf(column))), typed[column]);
            }
            QVERIFY(mod->Op_0->isChecked());
            // Loading the person records no change; a key press in a field, here End, which only
            // moves the cursor, sets the flag.
            QVERIFY(!mod->WK_Up);
            QTest::keyClick(mod->Txt_Name, Qt::Key_End);
            QVERIFY(mod->WK_Up);
            setField(*mod, QStringLiteral("Txt_Name"), QStringLiteral("新しい名前"));
            f->dialogs.answer(QMessageBox::Yes);
            press(mod, QStringLiteral("Cmd_OK"));
            verifyBox(f->dialogs.boxes.value(1),
                      QStringLiteral("データを修正しますがよろしいですか？"), QMessageBox::Question,
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            QVERIFY(!mod->isVisible());
        });
        // Birthday is now stored in the shown date form, LastUpdateTime gets today, and InsertTime
        // and the place stay as they were.
        const auto after =
            f->rows(QStringLiteral("SELECT Name, Bikou, Birthday, LastUpdateTime, InsertTime, "
                                   "ContactPositionCD FROM TB_MstData"))[0];
        QCOMPARE(after[0].toString(), QStringLiteral("新しい名前"));
        QCOMPARE(after[1].toString(), typed[QStringLiteral("Bikou")]);
        QCOMPARE(after[2].toString(), QStringLiteral("1980/03/25"));
        QCOMPARE(after[3].toString(), QStringLiteral("1999/04/13"));
        QCOMPARE(after[4].toString(), QStringLiteral("1999/04/13"));
        QCOMPARE(after[5].toInt(), 3);
        QCOMPARE(w->Lab_Name->text(), QStringLiteral("新しい名前"));
    }

    void nextId_data()
    {
        // ids already stored, and the id the new person must get.
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<int>("next"); // 0: refused
        QTest::newRow("empty table") << QList<int>{} << 1;
        // With room above the highest id, the new id is the highest + 1, even though 1 and 2 are
        // free.
        QTest::newRow("after 41, lower ones free") << QList<int>{3, 41} << 42;
        // Once 32767 is taken, the lowest free id is used: 3 in this row, 1 in the next.
        QTest::newRow("at 32767") << QList<int>{1, 2, 4, 32767} << 3;
        QTest::newRow("at 32767, 1 free") << QList<int>{2, 32767} << 1;
    }
    void nextId()
    {
        QFETCH(QList<int>, ids);
        // Rows with only an id and place 3.
        for (int id : ids)
            f->addContact({.id = id, .place = 3});
        add([&](Frm_R* ed) {
            setField(*ed, QStringLiteral("Txt_NickName"), QStringLiteral("あたらしい"));
            setField(*ed, QStringLiteral("Cmb_ContactPosition"), QStringLiteral("駅前"));
            f->dialogs.answer(QMessageBox::Yes);
            press(ed, QStringLiteral("Cmd_OK"));
            QVERIFY(!ed->isVisible());
        });
        QFETCH(int, next);
        // The new row is found by its nickname.
        QCOMPARE(
            f->scalar(QStringLiteral("SELECT ID FROM TB_MstData WHERE NickName = 'あたらしい'"))
                .toInt(),
            next);
    }

    void everyIdTaken()
    {
        // A recursive query fills every id from 1 to 32767 in one statement.
        f->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767) "
            "INSERT INTO TB_MstData (ID, NickName, Sex, ContactPositionCD) SELECT i, 'p', 1, 3 "
            "FROM n"));
        add([&](Frm_R* ed) {
            setField(*ed, QStringLiteral("Txt_NickName"), QStringLiteral("あふれる"));
            setField(*ed, QStringLiteral("Cmb_ContactPosition"), QStringLiteral("駅前"));
            // Two answers are queued: Yes to the add question, then Ok to the warning that follows
            // it.
            f->dialogs.answer(QMessageBox::Yes);
            f->dialogs.answer(QMessageBox::Ok);
            press(ed, QStringLiteral("Cmd_OK"));
            verifyBox(f->dialogs.boxes.value(1),
                      QStringLiteral("登録できる人数（３２７６７人）に達しているため、データを"
                                     "追加できません。"),
                      QMessageBox::Warning);
            QVERIFY(ed->isVisible()); // nothing typed is lost
            QCOMPARE(ed->Txt_NickName->text(), QStringLiteral("あふれる"));
            ed->close();
        });
        // No row was added beyond the 32767.
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(), 32767);
    }

    void placeInAddMode()
    {
        add([&](Frm_R* ed) {
            setField(*ed, QStringLiteral("Txt_NickName"), QStringLiteral("a"));
            // Picked from the list: that row's code, also when another place shares the name.
            auto* place = ed->findChild<QComboBox*>(QStringLiteral("Cmb_ContactPosition"));
            // Down from the empty box selects index 0, the second Down index 1: the second カフェ,
            // code 5.
            QTest::keyClick(clickInto(place), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(place->currentIndex(), 1);
            QCOMPARE(place->currentText(), QStringLiteral("カフェ"));
            f->dialogs.answer(QMessageBox::Yes);
            press(ed, QStringLiteral("Cmd_OK"));
            QVERIFY(!ed->isVisible());
        });
        // The code stored is 5, not 4, although both places are named カフェ.
        QCOMPARE(f->scalar(QStringLiteral("SELECT ContactPositionCD FROM TB_MstData")).toInt(), 5);

        // Typed and naming no place: refused, the focus in the box.
        add([&](Frm_R* again) {
            setField(*again, QStringLiteral("Txt_NickName"), QStringLiteral("b"));
            // A typed name that no list entry has.
            setField(*again, QStringLiteral("Cmb_ContactPosition"), QStringLiteral("どこにもない"));
            f->dialogs.answer(QMessageBox::Ok);
            press(again, QStringLiteral("Cmd_OK"));
            // The second recorded box; the first was the add question of the previous editor.
            verifyBox(f->dialogs.boxes.value(1),
                      QStringLiteral("出会った場所が一覧にありません。一覧から選択してください。"),
                      QMessageBox::Critical);
            QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(), 1);
            QVERIFY(again->isVisible());
            // Typed exactly as a listed name: that place.
            setField(*again, QStringLiteral("Cmb_ContactPosition"), QStringLiteral("駅前"));
            f->dialogs.answer(QMessageBox::Yes);
            press(again, QStringLiteral("Cmd_OK"));
            QVERIFY(!again->isVisible());
        });
        // A name typed exactly as listed is accepted and stored with its code 3.
        QCOMPARE(f->scalar(QStringLiteral(
                               "SELECT ContactPositionCD FROM TB_MstData WHERE NickName = 'b'"))
                     .toInt(),
                 3);
        // No row was stored with code 999.
        QCOMPARE(f->scalar(QStringLiteral(
                               "SELECT COUNT(*) FROM TB_MstData WHERE ContactPositionCD = 999"))
                     .toInt(),
                 0);
    }

    void typedPlaceInModifyModeKeepsTheStoredOne()
    {
        // Person 8 stored with place 5, the second カフェ.
        f->addContact({.id = 8, .nickName = QStringLiteral("はち"), .sex = 1, .place = 5});
        w->Cmb_ContactPosition_Click();
        modify(8, [&](Frm_R* ed) {
            QCOMPARE(ed->Cmb_ContactPosition->currentText(), QStringLiteral("カフェ"));
            // In modify mode an unknown typed place raises no error; the question is answered Yes
            // and the row saved.
            setField(*ed, QStringLiteral("Cmb_ContactPosition"), QStringLiteral("どこにもない"));
            f->dialogs.answer(QMessageBox::Yes);
            press(ed, QStringLiteral("Cmd_OK"));
            QVERIFY(!ed->isVisible());
        });
        // The stored place code stays 5 while LastUpdateTime becomes today, so the row was
        // rewritten with its old place.
        QCOMPARE(f->scalar(QStringLiteral("SELECT ContactPositionCD FROM TB_MstData WHERE ID = 8"))
                     .toInt(),
                 5);
        QCOMPARE(f->scalar(QStringLiteral("SELECT LastUpdateTime FROM TB_MstData WHERE ID = 8"))
                     .toString(),
                 QStringLiteral("1999/04/13"));
    }

    // 元に戻す, クリア, Cancel and 修正 pressed with the mouse.
    void backCancelAndClear()
    {
        f->addContact({.id = 8,
                       .nickName = QStringLiteral("はち"),
                       .sex = 1,
                       .place = 3,
                       .name = QStringLiteral("八郎")});
        w->Cmb_ContactPosition_Click();
        modify(8, [&](Frm_R* ed) {
            QTest::keyClicks(clickInto(ed->Txt_Name), QStringLiteral("X"));
            // Typing sets the change flag.
            QVERIFY(ed->WK_Up);

            // No to the reload question keeps the typed text.
            f->dialogs.answer(QMessageBox::No);
            press(ed, QStringLiteral("Cmd_Back"));
            QCOMPARE(f->dialogs.boxes.size(), 1);
            QCOMPARE(ed->Txt_Name->text(), QStringLiteral("八郎X"));
            f->dialogs.answer(QMessageBox::Yes);
            // Yes reloads the stored row and clears the change flag.
            press(ed, QStringLiteral("Cmd_Back"));
            verifyBox(f->dialogs.boxes.value(1),
                      QStringLiteral("データの再読み込みを行いますがよろしいですか？"),
                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            QCOMPARE(ed->Txt_Name->text(), QStringLiteral("八郎"));
            QVERIFY(!ed->WK_Up);

            // OK with no change after Back: no question, no statement.
            press(ed, QStringLiteral("Cmd_OK"));
            // The box count stays at 2: OK asked nothing, and LastUpdateTime stays empty below, so
            // nothing was written.
            QCOMPARE(f->dialogs.boxes.size(), 2);
            QVERIFY(!ed->isVisible());
        });
        QVERIFY(storedOfEight(QStringLiteral("LastUpdateTime")).isEmpty());

        // Clear keeps the dates; Cancel then asks.
        modify(8, [&](Frm_R* again) {
            // Two boxes came from the first editor; Clear asks the third.
            f->dialogs.answer(QMessageBox::Yes);
            press(again, QStringLiteral("Cmd_Clear"));
            verifyBox(f->dialogs.boxes.value(2),
                      QStringLiteral("項目をクリアしますがよろしいですか？"), QMessageBox::Warning,
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            QVERIFY(again->Txt_Name->text().isEmpty());
            QVERIFY(again->Txt_NickName->text().isEmpty());
            // Clear empties the fields but keeps the date frame, and counts as a change.
            QVERIFY(again->Frm_Date->isVisible());
            QVERIFY(again->WK_Up);
            // Cancel answered No (box 4) keeps the editor; answered Yes (box 5) closes it without
            // storing anything.
            f->dialogs.answer(QMessageBox::No);
            press(again, QStringLiteral("Cmd_Cancel"));
            QVERIFY(again->isVisible());
            f->dialogs.answer(QMessageBox::Yes);
            press(again, QStringLiteral("Cmd_Cancel"));
            verifyBox(f->dialogs.boxes.value(4),
                      QStringLiteral("データは変更されませんがよろしいですか？"),
                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            QVERIFY(!again->isVisible());
        });
        // The card and the stored nickname are unchanged after that Cancel.
        QCOMPARE(w->Lab_Name->text(), QStringLiteral("八郎"));
        QCOMPARE(storedOfEight(QStringLiteral("NickName")), QStringLiteral("はち"));

        // Add mode: Cancel with nothing changed closes without a question.
        add([&](Frm_R* ed) {
            press(ed, QStringLiteral("Cmd_Cancel"));
            QVERIFY(!ed->isVisible());
        });
        // Cancel in an unchanged add-mode editor added no sixth box.
        QCOMPARE(f->dialogs.boxes.size(), 5);
    }

    void missingPhotosOnOpeningAndASlotPress()
    {
        // kept.bmp stays; gone1.jpg and gone2.jpg exist only until the card has shown person 8.
        const QString kept = f->path(QStringLiteral("kept.bmp"));
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(kept));
        f->addContact(
            {.id = 8,
             .nickName = QStringLiteral("はち"),
             .sex = 1,
             .place = 3,
             .other = {{QStringLiteral("Image0"), f->path(QStringLiteral("gone1.jpg"))},
                       {QStringLiteral("Image1"), kept},
                       {QStringLiteral("Image2"), f->path(QStringLiteral("gone2.jpg"))}}});
        // The files are there while the card shows them, and gone when the editor opens.
        QVERIFY(img.save(f->path(QStringLiteral("gone1.jpg"))) &&
                img.save(f->path(QStringLiteral("gone2.jpg"))));
        w->Cmb_ContactPosition_Click();
        clickPerson(8);
        // Removed after the card has shown them, so only opening the editor meets the missing
        // files.
        QVERIFY(QFile::remove(f->path(QStringLiteral("gone1.jpg"))) &&
                QFile::remove(f->path(QStringLiteral("gone2.jpg"))));
        // Two Ok answers, one for each missing file.
        f->dialogs.answer(QMessageBox::Ok);
        f->dialogs.answer(QMessageBox::Ok);
        fromMenu(QStringLiteral("修正"), [&](Frm_R* ed) {
            QCOMPARE(f->dialogs.boxes.size(), 2);
            for (const RecordedBox& b : f->dialogs.boxes)
                verifyBox(b,
                          QStringLiteral("ファイルが削除されているか移動しています。\nデータを修"
                                         "正します。"),
                          QMessageBox::Warning);
            // The stored row is corrected at once, whether or not the user saves.
            const auto row = f->rows(QStringLiteral(
                "SELECT Image0, Image1, Image2, LastUpdateTime FROM TB_MstData WHERE ID = 8"))[0];
            // Both missing columns are emptied and LastUpdateTime set to today while the editor is
            // still open.
            QCOMPARE(row, (QVariantList{QStringLiteral(""), kept, QStringLiteral(""),
                                        QStringLiteral("1999/04/13")}));
            QCOMPARE(f->state.PhotoPath[1], kept);
            QVERIFY(!ed->Ima_Syasin[1]->pixmap().isNull());
            // Emptying the columns is not counted as the user's change.
            QVERIFY(!ed->WK_Up);

            // A right click on slot 2 opens the picker, which is cancelled at once.
            whenOpens<QDialog>([](QDialog* picker) {
                QCOMPARE(picker->objectName(), QStringLiteral("Frm_Setting"));
                picker->reject();
            });
            QTest::mouseClick(ed->Ima_Syasin[2], Qt::RightButton);
            // Even a cancelled picker records slot 2 and marks the editor as changed.
            QCOMPARE(f->state.PhotoIndex, qint16(2));
            QVERIFY(ed->WK_Up);
            ed->close();
        });
    }

    // A photo whose file is there but cannot be shown keeps its path through opening and
    // saving: the user is told once, and the box stays empty.
    void photoThatCannotBeShownKeepsItsPath()
    {
        const QString note = f->path(QStringLiteral("note.jpg"));
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::blue);
        // A real JPEG at first, so the card can show it.
        QVERIFY(img.save(note, "JPG"));
        f->addContact(
            {.id = 8,
             .nickName = QStringLiteral("はち"),
             .sex = 1,
             .place = 3,
             .other = {{QStringLiteral("Image0"), note},
                       {QStringLiteral("LastUpdateTime"), QStringLiteral("1998/12/31")}}});
        w->Cmb_ContactPosition_Click();
        clickPerson(8);
        // Shown on the card; no picture any more when the editor opens.
        QFile file(note);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("a note, not a picture");
        file.close();
        // Any earlier report of this file is forgotten, so opening the editor must report it
        // exactly once.
        PhotoRepair::forgetReported();
        f->dialogs.answer(QMessageBox::Ok);
        fromMenu(QStringLiteral("修正"), [&](Frm_R* ed) {
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0],
                      QStringLiteral("写真のファイル「") + note +
                          QStringLiteral("」を表示できません。\n画像として読み込めないか、大きす"
                                         "ぎるか、今は読めない場所にあります。データは変更しませ"
                                         "ん。"),
                      QMessageBox::Warning);
            QVERIFY(ed->Ima_Syasin[0]->pixmap().isNull());
            // Opening the editor leaves the stored path and the 1998/12/31 update date alone.
            QCOMPARE(storedOfEight(QStringLiteral("Image0")), note);
            QCOMPARE(storedOfEight(QStringLiteral("LastUpdateTime")), QStringLiteral("1998/12/31"));

            // A change to the nickname, saved with 修正, rewrites the row, and the path of the photo
            // that cannot be shown is written back with it.
            QTest::keyClicks(clickInto(ed->findChild<QLineEdit*>(QStringLiteral("Txt_NickName"))),
                             QStringLiteral("2"));
            f->dialogs.answer(QMessageBox::Yes);
            press(ed, QStringLiteral("Cmd_OK"));
            QVERIFY(!ed->isVisible());
        });
        QCOMPARE(storedOfEight(QStringLiteral("NickName")), QStringLiteral("はち2"));
        QCOMPARE(storedOfEight(QStringLiteral("Image0")), note);
    }

    // Enter and Esc have no command meaning here: neither closes the window nor presses
    // a button, whichever control has the focus, and what was typed stays.
    void escAndEnterDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        // Each of Esc, Return and Enter in each of five controls: 15 rows.
        const std::pair<const char*, Qt::Key> keys[] = {
            {"Esc", Qt::Key_Escape}, {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
        for (const auto& [keyName, key] : keys) {
            for (const char* field :
                 {"Txt_Name", "Txt_Bikou", "Cmb_ContactPosition", "Op_1", "Cmd_OK"})
                QTest::addRow("%s in %s", keyName, field) << int(key) << QString::fromUtf8(field);
        }
    }
    void escAndEnterDoNothing()
    {
        QFETCH(int, key);
        QFETCH(QString, field);
        editPersonEight([&](Frm_R* ed) {
            auto* name = ed->findChild<QLineEdit*>(QStringLiteral("Txt_Name"));
            QVERIFY(name);
            // X typed after 八郎 gives 八郎X, the change that must survive the key.
            QTest::mouseClick(name, Qt::LeftButton, {}, pastTheEnd(name));
            QCOMPARE(QApplication::focusWidget(), name);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
            QCOMPARE(name->text(), QStringLiteral("八郎X"));

            auto* target = ed->findChild<QWidget*>(field);
            QVERIFY(target);
            // The focus is moved with Tab as the reason; for the combo box it lands in its edit
            // line.
            target->setFocus(Qt::TabFocusReason);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused == target || target->isAncestorOf(focused));
            QTest::keyClick(focused, Qt::Key(key));

            // Nothing closed, no box appeared, the typed text stands, and nothing was stored.
            QVERIFY(ed->isVisible());
            QVERIFY2(f->dialogs.boxes.isEmpty(), qPrintable(f->dialogs.texts().join(u'|')));
            QCOMPARE(name->text(), QStringLiteral("八郎X"));
            QCOMPARE(storedOfEight(QStringLiteral("Name")), QStringLiteral("八郎"));
            QVERIFY(storedOfEight(QStringLiteral("LastUpdateTime")).isEmpty());
            // No push button is default or auto-default, so Return and Enter find no button to
            // press.
            for (const QPushButton* b : ed->findChildren<QPushButton*>())
                QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));

            // Cancel stays the way out, and it asks about what was typed.
            f->dialogs.answer(QMessageBox::Yes);
            QTest::mouseClick(ed->findChild<QToolButton*>(QStringLiteral("Cmd_Cancel")),
                              Qt::LeftButton);
            // Only Cancel's question was asked.
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0],
                      QStringLiteral("データは変更されませんがよろしいですか？"),
                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            QVERIFY(!ed->isVisible());
        });
        QCOMPARE(storedOfEight(QStringLiteral("Name")), QStringLiteral("八郎"));
    }

    // The close box unloads the window without a question and stores nothing.
    void closeBoxAsksNothing()
    {
        editPersonEight([&](Frm_R* ed) {
            QTest::keyClicks(clickInto(ed->findChild<QLineEdit*>(QStringLiteral("Txt_Name"))),
                             QStringLiteral("X"));
            // close() returns true: the window closed without asking anything.
            QVERIFY(ed->close());
            QVERIFY(!ed->isVisible());
        });
        // No box was shown and the stored name is unchanged.
        QVERIFY(f->dialogs.boxes.isEmpty());
        QCOMPARE(storedOfEight(QStringLiteral("Name")), QStringLiteral("八郎"));
    }

    // Every edit by the user is a change, whatever brought it: a modify without a key press
    // still asks on Cancel and stores on 修正.
    void everyUserEditIsAChange_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("arrange"); // "", "select all", "typed", "typed and undone"
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");   // what the edit brings in
        QTest::addColumn<QString>("shown");  // the field afterwards
        QTest::addColumn<QString>("column"); // the stored column
        QTest::addColumn<QString>("stored");
        struct Kind {
            const char* field;
            const char* column;
            const char* was;
        };
        // Person 8's two text fields with their stored texts.
        const Kind texts[] = {{"Txt_Name", "Name", "八郎"}, {"Txt_Bikou", "Bikou", "メモ"}};
        for (const Kind& k : texts) {
            const QString was = QString::fromUtf8(k.was);
            // Adds one row for a field; for text fields the stored column must equal what the
            // field shows.
            auto row = [&](const char* how, const char* arrange, const QString& text,
                           const QString& shown) {
                QTest::addRow("%s, %s", how, k.field)
                    << k.field << arrange << how << text << shown << k.column << shown;
            };
            // Input method, pastes and drop add ほげ after the stored text: 八郎 becomes 八郎ほげ, メモ
            // becomes メモほげ.
            row("input method", "", QStringLiteral("ほげ"), was + QStringLiteral("ほげ"));
            row("paste by the keys", "", QStringLiteral("ほげ"), was + QStringLiteral("ほげ"));
            row("paste from the context menu", "", QStringLiteral("ほげ"),
                was + QStringLiteral("ほげ"));
            row("paste by the middle button", "", QStringLiteral("ほげ"),
                was + QStringLiteral("ほげ"));
            row("drop", "", QStringLiteral("ほげ"), was + QStringLiteral("ほげ"));
            // Undo after the arranged "zz" returns to the stored text; redo after "zz" was undone
            // brings back, for example, 八郎zz.
            row("undo by the keys", "typed", QStringLiteral(""), was);
            row("undo from the context menu", "typed", QStringLiteral(""), was);
            row("redo by the keys", "typed and undone", QStringLiteral(""),
                was + QStringLiteral("zz"));
            row("redo from the context menu", "typed and undone", QStringLiteral(""),
                was + QStringLiteral("zz"));
        }
        // All of the combo box's text is selected and replaced by カフェ, which stores code 4, the
        // first place of that name.
        for (const char* how : {"paste by the keys", "paste from the context menu"})
            QTest::addRow("%s, Cmb_ContactPosition", how) << "Cmb_ContactPosition"
                                                          << "select all" << how << "カフェ"
                                                          << "カフェ"
                                                          << "ContactPositionCD"
                                                          << "4";
        // Op_0 chosen by a click or by Space stores sex 0 for person 8, who was stored with sex 1.
        for (const char* how : {"click", "space"})
            QTest::addRow("%s, Op_0", how) << "Op_0"
                                           << "" << how << ""
                                           << "checked"
                                           << "Sex"
                                           << "0";
    }
    void everyUserEditIsAChange()
    {
        QFETCH(QString, field);
        QFETCH(QString, arrange);
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Pasting by the middle button needs the selection clipboard, which only some platforms
        // have.
        if (how == u"paste by the middle button" && !clipboard->supportsSelection())
            QSKIP("this platform has no selection to paste with the middle button");
        editPersonEight([&](Frm_R* ed) {
            QWidget* target = ed->findChild<QWidget*>(field);
            QVERIFY(target);
            // No change is recorded before the edit.
            QVERIFY(!ed->WK_Up);

            // Arranging: the focus in the field, the text cursor at its end.
            target->setFocus(Qt::MouseFocusReason);
            // The text cursor is put at the end of the one-line text or the text box, where the
            // edit is expected to add its text.
            if (auto* line = qobject_cast<QLineEdit*>(surfaceOf(target)))
                line->end(false);
            if (auto* box = qobject_cast<QPlainTextEdit*>(target))
                box->moveCursor(QTextCursor::End);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused == target || target->isAncestorOf(focused));
            if (arrange == u"select all")
                qobject_cast<QLineEdit*>(surfaceOf(target))->selectAll();
            if (arrange.startsWith(u"typed")) {
                // Something in the field's undo history while the flag is clear: a state no person
                // reaches (the window's own filling empties the history), arranged so that the
                // undo or redo alone is what has to count.
                QTest::keyClicks(focused, QStringLiteral("zz"));
                if (arrange == u"typed and undone")
                    QTest::keySequence(focused, QKeySequence::Undo);
                ed->WK_Up = false;
            }

            if (how == u"input method") {
                QVERIFY(commitThroughInputMethod(text));
            } else if (how == u"paste by the keys") {
                clipboard->setText(text);
                // The paste key goes to the focus widget, which is the combo box's edit line in
                // its rows.
                QTest::keySequence(focused, QKeySequence::Paste);
            } else if (how == u"paste from the context menu") {
                clipboard->setText(text);
                QVERIFY(chooseFromContextMenu(target, QStringLiteral("edit-paste")));
            } else if (how == u"paste by the middle button") {
                // The text goes into the selection clipboard, the one a middle click pastes from.
                clipboard->setText(text, QClipboard::Selection);
                QTest::mouseClick(surfaceOf(target), Qt::MiddleButton, {}, pastTheEnd(target));
            } else if (how == u"drop") {
                dropText(target, text);
            } else if (how == u"undo by the keys") {
                QTest::keySequence(focused, QKeySequence::Undo);
            } else if (how == u"undo from the context menu") {
                QVERIFY(chooseFromContextMenu(target, QStringLiteral("edit-undo")));
            } else if (how == u"redo by the keys") {
                QTest::keySequence(focused, QKeySequence::Redo);
            } else if (how == u"redo from the context menu") {
                QVERIFY(chooseFromContextMenu(target, QStringLiteral("edit-redo")));
            } else if (how == u"click") {
                QTest::mouseClick(target, Qt::LeftButton);
            } else if (how == u"space") {
                QTest::keyClick(focused, Qt::Key_Space);
            } else {
                // An unknown way of editing fails the row.
                QFAIL(qPrintable(how));
            }
            // An option's state is compared as "checked" or empty, a text field by what it shows.
            if (auto* option = qobject_cast<QRadioButton*>(target))
                QCOMPARE(option->isChecked() ? QStringLiteral("checked") : QString(), shown);
            else
                QCOMPARE(shownText(target), shown);

            // Cancel asks, and No keeps the window as it was.
            f->dialogs.answer(QMessageBox::No);
            QTest::mouseClick(ed->findChild<QToolButton*>(QStringLiteral("Cmd_Cancel")),
                              Qt::LeftButton);
            // Cancel asking at all is the sign that the edit set the change flag.
            QVERIFY2(f->dialogs.boxes.size() == 1, "Cancel asked nothing: the edit did not count");
            verifyBox(f->dialogs.boxes[0],
                      QStringLiteral("データは変更されませんがよろしいですか？"),
                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            QVERIFY(ed->isVisible());

            // 修正 stores it.
            f->dialogs.answer(QMessageBox::Yes);
            QTest::mouseClick(ed->findChild<QToolButton*>(QStringLiteral("Cmd_OK")),
                              Qt::LeftButton);
            QCOMPARE(f->dialogs.boxes.size(), 2);
            verifyBox(f->dialogs.boxes[1], QStringLiteral("データを修正しますがよろしいですか？"),
                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            QVERIFY(!ed->isVisible());
        });
        // The stored value equals what the field showed, and the row is stamped with today.
        QCOMPARE(storedOfEight(column), stored);
        QCOMPARE(storedOfEight(QStringLiteral("LastUpdateTime")), QStringLiteral("1999/04/13"));
    }

    // Line breaks are stored as CR LF, as the files of the earlier versions hold them: a text
    // loaded and saved again is unchanged, and a line typed here ends the same way.
    void lineBreaksAreStoredAsCrLf()
    {
        // Address and Bikou are stored with CR LF between their lines.
        f->addContact({.id = 9,
                       .nickName = QStringLiteral("きゅう"),
                       .sex = 1,
                       .place = 3,
                       .other = {{QStringLiteral("Address"), QStringLiteral("東京都\r\n千代田区")},
                                 {QStringLiteral("Bikou"), QStringLiteral("一行目\r\n二行目")}}});
        w->Cmb_ContactPosition_Click();
        modify(9, [&](Frm_R* ed) {
            auto* remarks = ed->findChild<QPlainTextEdit*>(QStringLiteral("Txt_Bikou"));
            // The text box shows line feeds only.
            QCOMPARE(remarks->toPlainText(), QStringLiteral("一行目\n二行目"));
            QTest::mouseClick(remarks->viewport(), Qt::LeftButton, {},
                              remarks->viewport()->rect().bottomRight() - QPoint(4, 4));
            // The cursor is put at the end after the click, so Return starts a third line that x
            // then fills.
            remarks->moveCursor(QTextCursor::End);
            QTest::keyClick(remarks, Qt::Key_Return);
            QTest::keyClicks(remarks, QStringLiteral("x"));
            f->dialogs.answer(QMessageBox::Yes);
            QTest::mouseClick(ed->findChild<QToolButton*>(QStringLiteral("Cmd_OK")),
                              Qt::LeftButton);
            QVERIFY(!ed->isVisible());
        });
        // The untouched address keeps its CR LF; the remarks gain a CR LF before x.
        QCOMPARE(
            f->scalar(QStringLiteral("SELECT Address FROM TB_MstData WHERE ID = 9")).toString(),
            QStringLiteral("東京都\r\n千代田区"));
        QCOMPARE(f->scalar(QStringLiteral("SELECT Bikou FROM TB_MstData WHERE ID = 9")).toString(),
                 QStringLiteral("一行目\r\n二行目\r\nx"));
    }

    // A person whose place code names no place opens with all their data, and 修正 keeps it.
    void personWithoutAPlaceKeepsTheirData()
    {
        // Place 77 is not among the places 3, 4 and 5 that init adds.
        f->addContact({.id = 9,
                       .nickName = QStringLiteral("どこか"),
                       .sex = 1,
                       .place = 77,
                       .name = QStringLiteral("名前あり"),
                       .other = {{QStringLiteral("Tel"), QStringLiteral("03-1234-5678")},
                                 {QStringLiteral("Bikou"), QStringLiteral("大事なメモ")}}});
        w->Cmb_ContactPosition_Click();
        modify(9, [&](Frm_R* ed) {
            QCOMPARE(ed->findChild<QLineEdit*>(QStringLiteral("Txt_NickName"))->text(),
                     QStringLiteral("どこか"));
            QCOMPARE(ed->findChild<QLineEdit*>(QStringLiteral("Txt_Tel"))->text(),
                     QStringLiteral("03-1234-5678"));
            QTest::keyClicks(clickInto(ed->findChild<QLineEdit*>(QStringLiteral("Txt_NickName"))),
                             QStringLiteral("2"));
            // The place box is empty: a place is chosen from the list before saving, as ever.
            auto* place = ed->findChild<QComboBox*>(QStringLiteral("Cmb_ContactPosition"));
            QVERIFY(place->currentText().isEmpty());
            place->setFocus();
            // Down from the empty place box selects a listed place.
            QTest::keyClick(place, Qt::Key_Down);
            QVERIFY(!place->currentText().isEmpty());
            f->dialogs.answer(QMessageBox::Yes);
            QTest::mouseClick(ed->findChild<QToolButton*>(QStringLiteral("Cmd_OK")),
                              Qt::LeftButton);
            QVERIFY(!ed->isVisible());
        });
        const auto row =
            f->rows(QStringLiteral("SELECT NickName, Name, Tel, Bikou, ContactPositionCD FROM "
                                   "TB_MstData WHERE ID = 9"));
        // The first four columns keep their stored values, with 2 added to the nickname.
        QCOMPARE(row.value(0).mid(0, 4),
                 (QVariantList{QStringLiteral("どこか2"), QStringLiteral("名前あり"),
                               QStringLiteral("03-1234-5678"), QStringLiteral("大事なメモ")}));
        // The place is whichever listed code Down selected, so any of 3, 4 and 5 is accepted.
        QVERIFY(QList<QVariant>({3LL, 4LL, 5LL}).contains(row.value(0).value(4)));
    }

    // A screen reader can tell every control of the editor: each has a name or a description.
    void everyControlIsNamedForScreenReaders()
    {
        add([&](Frm_R* ed) {
            // silentControls gives the names of the controls it finds without a name or
            // description; they are joined into the failure message.
            const QStringList silent = silentControls(ed);
            QVERIFY2(silent.isEmpty(), qPrintable(silent.join(u',')));
            ed->close();
        });
    }

    // Every caption of the editor fits its box, in the tests' font and in the program's own;
    // "メールアドレス：" ran past the window's left edge.
    void captionsAreNotCutOff_data()
    {
        QTest::addColumn<bool>("programFont");
        QTest::newRow("the tests' font") << false;
        QTest::newRow("the program's Japanese font") << true;
    }
    void captionsAreNotCutOff()
    {
        QFETCH(bool, programFont);
        const QFont before = QApplication::font();
        // The application font is restored even if a check fails, so later tests run in the tests'
        // font again.
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        if (programFont)
            applyJapaneseUiFont();
        add([&](Frm_R* ed) {
            QLabel* mail = nullptr;
            for (QLabel* l : ed->findChildren<QLabel*>()) {
                // Only visible captions with text are checked.
                if (l->text().isEmpty() || !l->isVisibleTo(ed))
                    continue;
                if (l->text() == u"メールアドレス：")
                    mail = l;
                // A caption must have at least its size hint's width inside its contents
                // rectangle, and must not start left of its parent's edge.
                QVERIFY2(l->sizeHint().width() <= l->contentsRect().width(),
                         qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                        .arg(l->text())
                                        .arg(l->sizeHint().width())
                                        .arg(l->contentsRect().width())));
                QVERIFY2(l->geometry().left() >= 0, qPrintable(l->text()));
            }
            QVERIFY(mail);
            // As drawn: nothing of the text touches the label's left edge (the window's edge), and
            // the caption shows as much ink as the same text drawn with room to spare.
            auto ink = [](const QImage& image, int columns) {
                // The top-left pixel is taken as the background; ink is the sum, over the first
                // columns, of how much darker than it each pixel is.
                const int backdrop = qGray(image.pixel(0, 0)); // above the text
                qint64 sum = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < qMin(columns, image.width()); ++x)
                        sum += qMax(0, backdrop - qGray(image.pixel(x, y)));
                }
                return sum;
            };
            // The same caption drawn with 40 px to spare gives the full ink to compare with.
            QLabel roomy(mail->text());
            roomy.setFont(mail->font());
            roomy.setAlignment(mail->alignment());
            roomy.resize(mail->sizeHint().width() + 40, mail->height());
            const QImage drawn = mail->grab().toImage();
            const qint64 whole = ink(roomy.grab().toImage(), INT_MAX);
            const qint64 shown = ink(drawn, INT_MAX);
            QVERIFY(whole > 0);
            // No ink in the leftmost pixel column: the text does not touch the left edge.
            QCOMPARE(ink(drawn, 1), 0);
            // At least 99% of the full ink must show: for 10000 in the roomy label, 9900 or more
            // in the editor's.
            QVERIFY2(shown * 100 >= whole * 99,
                     qPrintable(QStringLiteral("%1 of %2 ink shown").arg(shown).arg(whole)));
            ed->close();
        });
    }

    // The birthday field takes the input method, asked to start in Latin input, so that the
    // era forms the date recognition reads can be typed; such a birthday is stored as typed.
    void birthdayTakesTheInputMethod()
    {
        add([&](Frm_R* ed) {
            auto* nick = ed->findChild<QLineEdit*>(QStringLiteral("Txt_NickName"));
            auto* birth = ed->findChild<QLineEdit*>(QStringLiteral("Txt_Birth"));
            auto* place = ed->findChild<QComboBox*>(QStringLiteral("Cmb_ContactPosition"));
            QVERIFY(nick && birth && place);
            // A click in the nickname box, then なまえ committed as an input method would.
            QTest::mouseClick(nick, Qt::LeftButton);
            QVERIFY(commitThroughInputMethod(QStringLiteral("なまえ")));
            // The place picked from the box's drop-down list with the mouse.
            QStyleOptionComboBox box;
            // The arrow's rectangle is asked from the style for an editable combo box, so the
            // click opens the list rather than placing the cursor in the edit line.
            box.initFrom(place);
            box.editable = true;
            const QRect arrow = place->style()->subControlRect(QStyle::CC_ComboBox, &box,
                                                               QStyle::SC_ComboBoxArrow, place);
            QTest::mouseClick(place, Qt::LeftButton, {}, arrow.center());
            QAbstractItemView* list = place->view();
            QVERIFY(QTest::qWaitForWindowExposed(list->window()));
            // A release soon after the press that opened the list is taken for a press-drag-release
            // and picks nothing; a person's second click comes later.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            const QModelIndex station =
                list->model()->index(place->findText(QStringLiteral("駅前")), 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(station).center());
            // Picking an entry closes the list; the box then shows 駅前 and the focus returns to the
            // editor's window.
            QTRY_VERIFY(!list->isVisible());
            QCOMPARE(place->currentText(), QStringLiteral("駅前"));
            QTRY_COMPARE(QGuiApplication::focusWindow(), ed->windowHandle());

            // A click into the birthday field makes it the focus object the input method talks to.
            QTest::mouseClick(birth, Qt::LeftButton);
            QCOMPARE(QGuiApplication::focusObject(), birth);
            // The same queries an input method makes: whether input-method text is taken, and
            // which hints apply.
            QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
            QCoreApplication::sendEvent(birth, &query);
            QVERIFY(query.value(Qt::ImEnabled).toBool());
            QVERIFY(Qt::InputMethodHints(query.value(Qt::ImHints).toInt())
                        .testFlag(Qt::ImhPreferLatin));
            // An era-form date committed through the input method lands in the field as typed.
            QVERIFY(commitThroughInputMethod(QStringLiteral("昭和55年3月25日")));
            QCOMPARE(birth->text(), QStringLiteral("昭和55年3月25日"));

            f->dialogs.answer(QMessageBox::Yes);
            QTest::mouseClick(ed->findChild<QToolButton*>(QStringLiteral("Cmd_OK")),
                              Qt::LeftButton);
            // Only the add question was asked: the era form passes the date check.
            QCOMPARE(f->dialogs.texts(),
                     QStringList{QStringLiteral("データを新規作成しますがよろしいですか？")});
            QVERIFY(!ed->isVisible());
        });
        // 駅前 is stored as code 3, and the birthday keeps the era form as typed.
        QCOMPARE(
            f->rows(QStringLiteral("SELECT NickName, Birthday, ContactPositionCD FROM TB_MstData")),
            (QList<QVariantList>{
                {QStringLiteral("なまえ"), QStringLiteral("昭和55年3月25日"), 3}}));
    }
};

QTEST_MAIN(TstEditor)
#include "tst_editor.moc"
