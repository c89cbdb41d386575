/*
 * Qt Test suite for the place manager Frm_ContactPosition, which the main window Frm_Main creates
 * through makePlaceManager. init() gives every test three places (codes 1, 2 and 5) and three
 * people; open() starts the main window with a fixed startup setting and shows the dialog without
 * a modal loop. Helpers find controls by object name, click them as the mouse does, and read back
 * list texts and table rows through the fixture. Message boxes are answered in advance with
 * f->dialogs.answer and checked afterwards from f->dialogs.boxes. The tests separate picking a
 * place with the left mouse button from moving the selection with keys; only picking refreshes the
 * people list and the box. They also cover Add, Rename and Delete with their checks, code
 * numbering, failing statements and closing.
 */
#include "TestSupport.h"

#include "platform/Twips.h"
#include "ui/Artwork.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"
#include "ui/places/Frm_ContactPosition.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace
{

// Item texts in row order.
QStringList listTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList comboTexts(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The critical message expected when a name is over the length limit.
const QString TooLong = QStringLiteral("出会った場所は５０文字までです。");

// Expected Add question around the trimmed name; verifyBox matches it exactly.
QString addQuestion(const QString& name)
{
    return QStringLiteral("項目［ ") + name + QStringLiteral(" ］を追加しますがよろしいですか？");
}

QString renameQuestion(const QString& from, const QString& to)
{
    return QStringLiteral("項目［ ") + from + QStringLiteral(" ］の名称を\n項目［ ") + to +
           QStringLiteral(" ］に変更しますがよろしいですか？");
}

// The second sentence is appended only when people > 0, with the count in QString::number digits;
// for example people 2 puts "2" into it.
QString deleteQuestion(const QString& name, int people)
{
    QString text =
        QStringLiteral("項目［ ") + name + QStringLiteral(" ］を削除しますがよろしいですか？\n");
    if (people > 0)
        text += QStringLiteral("また、この項目を削除すると") + QString::number(people) +
                QStringLiteral("人のデータも削除されます。");
    return text;
}

// What SQLite and Qt report for a statement stopped by RAISE(ABORT, 'disk full').
const QString DiskFull = QStringLiteral("disk full Unable to fetch row");

} // namespace

class TstPlaces : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    // Not owned here; it comes from f->start().
    Frm_Main* w = nullptr;
    // The dialog returned by makePlaceManager, owned by the test.
    std::unique_ptr<Frm_ContactPosition> d;

    // えきまえ (code 1): みか ( 佐藤 美香 ) and けんじ; カフェ (2): あや; こうえん (5): nobody.
    void addPlacesAndPeople()
    {
        f->addPlace(2, QStringLiteral("カフェ"));
        f->addPlace(1, QStringLiteral("えきまえ"));
        f->addPlace(5, QStringLiteral("こうえん"));
        f->addContact({.id = 1,
                       .nickName = QStringLiteral("みか"),
                       .sex = 0,
                       .place = 1,
                       .name = QStringLiteral("佐藤 美香")});
        f->addContact({.id = 2, .nickName = QStringLiteral("けんじ"), .sex = 1, .place = 1});
        f->addContact({.id = 3, .nickName = QStringLiteral("あや"), .sex = 0, .place = 2});
        // Person 2 gets a NULL Name, so the people list must show the nickname alone for that
        // person.
        f->exec(QStringLiteral("UPDATE TB_MstData SET Name = NULL WHERE ID = 2"));
    }

    void open()
    {
        // Every test using open() starts the main window with the same startup Sex setting, so the
        // main filter is the same in all of them.
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
        w = f->start();
        QVERIFY(w);
        d = w->makePlaceManager();
        d->show();
    }

    // The window's controls, found by the names the Part gives them.
    template <typename T> T* control(const QString& name) const
    {
        // A helper that returns a pointer cannot use QVERIFY, so an unknown name ends the run with
        // qFatal instead of a null dereference later.
        T* found = d->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    QListWidget* places() const
    {
        return control<QListWidget>(QStringLiteral("Lst_ContactPosition"));
    }
    QListWidget* codes() const
    {
        return control<QListWidget>(QStringLiteral("Lst_ContactPositionCD"));
    }
    QListWidget* people() const { return control<QListWidget>(QStringLiteral("Lst_Name")); }
    QLineEdit* box() const { return control<QLineEdit>(QStringLiteral("Txt_Contactposition")); }
    QPushButton* button(const QString& name) const { return control<QPushButton>(name); }

    // A button clicked with the mouse.
    void click(const QString& name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // A click of a mouse button over a row of the place list.
    void press(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QListWidget* list = places();
        // row must exist; the click lands on the centre of the row's rectangle in viewport
        // coordinates.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), button, {}, at);
    }

    // A click of the left button in the list below its last place.
    void pressBelowTheLastPlace()
    {
        QListWidget* list = places();
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        // Two row heights below the last row. The checks require that point to be inside the
        // viewport and on no item, so the list must have empty space under its last place.
        const QPoint at(last.center().x(), last.bottom() + last.height() * 2);
        QVERIFY(list->viewport()->rect().contains(at));
        QVERIFY(!list->indexAt(at).isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // An arrow key pressed in the place list.
    void key(Qt::Key key) { QTest::keyClick(places(), key); }

    // The row the list shows selected, or -1.
    int selectedRow() const
    {
        const QList<QListWidgetItem*> selected = places()->selectedItems();
        // Also -1 when more than one row is selected.
        return selected.size() == 1 ? places()->row(selected.first()) : -1;
    }

    QList<QVariantList> storedPlaces() const
    {
        // Ordered by code, so comparisons do not depend on the order in which rows were stored.
        return f->rows(QStringLiteral("SELECT ContactPositionCD, ContactPositionNM FROM "
                                      "TB_ContactPosition ORDER BY ContactPositionCD"));
    }
    QList<QVariantList> storedPeople() const
    {
        return f->rows(QStringLiteral("SELECT ID, ContactPositionCD FROM TB_MstData ORDER BY ID"));
    }

    // The state after every Add, Rename or Delete that reached the database.
    void verifyNothingSelected()
    {
        QCOMPARE(selectedRow(), -1);
        QVERIFY(box()->text().isEmpty());
    }

private slots:
    // The main window is not started yet, so a test can add rows or settings before calling
    // open().
    void init()
    {
        f = std::make_unique<AppFixture>();
        addPlacesAndPeople();
    }
    void cleanup()
    {
        // Closed before reset so close handling runs with the fixture still alive.
        if (d && d->isVisible())
            d->close();
        d.reset();
        verifyNothingLeftOver(*f);
        f.reset();
        // The window belonged to the fixture that is now gone.
        w = nullptr;
    }

    // Checks geometry in twips, captions, icons and object names. The code list lies inside the
    // right edge of the place list (2565 to 3075) and is hidden, as a row-aligned companion of the
    // place list.
    void layout()
    {
        open();
        QCOMPARE(d->windowTitle(),
                 appTitle() + QStringLiteral("　～　出会った場所の追加・変更・削除　～"));
        QCOMPARE(d->size(), Twips::size(6210, 4080));
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QVERIFY(
            !(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(places()->geometry(), Twips::rect(45, 45, 3030, 2760));
        QCOMPARE(codes()->geometry(), Twips::rect(2565, 45, 510, 2760));
        QVERIFY(!codes()->isVisibleTo(d.get()));
        QCOMPARE(people()->geometry(), Twips::rect(3150, 45, 3030, 2760));
        QCOMPARE(people()->palette().color(QPalette::Base), QColor(192, 192, 192));
        const auto* label = control<QLabel>(QStringLiteral("Lab_ContactPosition"));
        QCOMPARE(label->text(), QStringLiteral("出会った場所："));
        QCOMPARE(label->geometry(), Twips::rect(90, 2970, 1320, 195));
        QVERIFY(label->alignment() & Qt::AlignRight);
        QVERIFY(label->font().italic());
        QCOMPARE(label->font().pointSize(), 9);
        QCOMPARE(box()->geometry(), Twips::rect(1440, 2925, 4695, 270));

        const QList<std::tuple<QPushButton*, QString, Artwork::Picture, int>> buttons = {
            {button(QStringLiteral("Cmd_Clear")), QStringLiteral("クリア"), Artwork::Picture::Clear,
             90},
            {button(QStringLiteral("Cmd_Add")), QStringLiteral("追加"), Artwork::Picture::Add, 945},
            {button(QStringLiteral("Cmd_Upd")), QStringLiteral("修正"), Artwork::Picture::Modify,
             1980},
            {button(QStringLiteral("Cmd_Del")), QStringLiteral("削除"), Artwork::Picture::Delete,
             3015},
            {button(QStringLiteral("Cmd_Close")), QStringLiteral("閉じる"), Artwork::Picture::Close,
             5310},
        };
        for (const auto& [button, text, picture, left] : buttons) {
            QCOMPARE(button->text(), text);
            QCOMPARE(button->geometry(), Twips::rect(left, 3285, 825, 780));
            QCOMPARE(buttonImage(button),
                     Artwork::icon(picture).pixmap(32, 32).toImage().convertToFormat(
                         QImage::Format_ARGB32));
            // Cmd_Add is the only default button, which is why Return in the box starts an Add
            // (see enterPressesAdd).
            QCOMPARE(button->isDefault(), button == this->button(QStringLiteral("Cmd_Add")));
        }
        // The helpers and the main window find these controls by name, so every name must resolve.
        for (const char* name :
             {"Lst_ContactPosition", "Lst_ContactPositionCD", "Lst_Name", "Txt_Contactposition",
              "Cmd_Clear", "Cmd_Add", "Cmd_Upd", "Cmd_Del", "Cmd_Close"})
            QVERIFY2(d->findChild<QWidget*>(QString::fromLatin1(name)), name);
    }

    void centredOverTheMainWindow()
    {
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
        w = f->start();
        QVERIFY(w);
        // Moved away from its default spot first, so centring cannot pass just by where the
        // windows start.
        w->move(300, 200);
        d = w->makePlaceManager();
        const QPoint offset = QRect(d->pos(), d->size()).center() - w->frameGeometry().center();
        // Centres may differ by up to 2 pixels in total, which allows for halving odd sizes. The
        // dialog is checked before it is shown.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    void opensWithThePlacesByName()
    {
        open();
        // Sorted by name, not by code or storage order: the places were stored as 2, 1, 5, and
        // failingStatementChangesNothing shows code 8 listed first.
        QCOMPARE(listTexts(places()),
                 (QStringList{QStringLiteral("えきまえ"), QStringLiteral("カフェ"),
                              QStringLiteral("こうえん")}));
        // The code list follows the same row order as the names.
        QCOMPARE(listTexts(codes()),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}));
        QCOMPARE(selectedRow(), -1);
        QVERIFY(people()->count() == 0);
        QVERIFY(box()->text().isEmpty());
    }

    void pickListsThePeopleOfThePlace()
    {
        // The name has half-width blanks outside full-width ones.
        f->addPlace(7, QStringLiteral(" 　みなと　 "));
        f->addContact({.id = 4, .nickName = QStringLiteral("たく"), .sex = 1, .place = 7});
        open();
        const QStringList names = listTexts(places());
        press(names.indexOf(QStringLiteral("えきまえ")));
        QCOMPARE(selectedRow(), names.indexOf(QStringLiteral("えきまえ")));
        // A person with a Name shows as the nickname plus " ( name ) "; person 2, whose Name is
        // NULL, shows the nickname alone.
        QCOMPARE(listTexts(people()),
                 (QStringList{QStringLiteral("みか ( 佐藤 美香 ) "), QStringLiteral("けんじ")}));
        QCOMPARE(box()->text(), QStringLiteral("えきまえ"));
        // Picking a place moves focus to the box, ready for a rename.
        QCOMPARE(d->focusWidget(), box());

        // Only the blanks go from the name put in the box; full-width blanks stay.
        press(names.indexOf(QStringLiteral(" 　みなと　 ")));
        QCOMPARE(box()->text(), QStringLiteral("　みなと　"));
        QCOMPARE(listTexts(people()), QStringList{QStringLiteral("たく")});

        press(names.indexOf(QStringLiteral("こうえん"))); // nobody filed there
        QCOMPARE(people()->count(), 0);
        QCOMPARE(box()->text(), QStringLiteral("こうえん"));
    }

    // Right and middle clicks change neither the selection, the people list nor the typed text.
    void onlyTheLeftButtonPicks()
    {
        open();
        press(0);
        box()->setText(QStringLiteral("typed"));
        press(1, Qt::RightButton);
        press(1, Qt::MiddleButton);
        QCOMPARE(selectedRow(), 0);
        QCOMPARE(listTexts(people()),
                 (QStringList{QStringLiteral("みか ( 佐藤 美香 ) "), QStringLiteral("けんじ")}));
        QCOMPARE(box()->text(), QStringLiteral("typed"));
    }

    // The key moves the selection to row 1, but the people list and the box still belong to the
    // place picked before.
    void keysMoveTheSelectionWithoutPicking()
    {
        open();
        press(0);
        QTest::keyClick(places(), Qt::Key_Down);
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(listTexts(people()),
                 (QStringList{QStringLiteral("みか ( 佐藤 美香 ) "), QStringLiteral("けんじ")}));
        QCOMPARE(box()->text(), QStringLiteral("えきまえ"));
    }

    // The limit is 50 UTF-16 units of the text as typed, before half-width blanks are trimmed. " "
    // plus 50 characters is refused although 50 would remain, and 2 + 46 + 2 blanks is accepted
    // and stored as 46. A surrogate pair counts 2, so 25 of them are exactly 50.
    void add_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused as too long
        const QString fifty = QString(50, u'あ');
        QTest::newRow("50 characters") << fifty << fifty;
        QTest::newRow("51 characters") << fifty + u'い' << QString();
        QTest::newRow("51 before trimming") << QStringLiteral(" ") + fifty << QString();
        QTest::newRow("50 with blanks, trimmed")
            << QStringLiteral("  ") + QString(46, u'x') + QStringLiteral("  ") << QString(46, u'x');
        QTest::newRow("half-width characters count one") << QString(50, u'ｱ') << QString(50, u'ｱ');
        const QString yoshi = QStringLiteral("𠮷");
        QTest::newRow("25 surrogate pairs are 50") << yoshi.repeated(25) << yoshi.repeated(25);
        QTest::newRow("25 surrogate pairs and one more") << yoshi.repeated(25) + u'a' << QString();
        QTest::newRow("blanks trimmed") << QStringLiteral("  みなと  ") << QStringLiteral("みなと");
        QTest::newRow("full-width blanks kept")
            << QStringLiteral("　みなと　") << QStringLiteral("　みなと　");
        // Quotes and statement text must be stored literally; add() also checks that TB_MstData
        // keeps its three rows.
        QTest::newRow("a quote") << QStringLiteral("Joe's Bar") << QStringLiteral("Joe's Bar");
        QTest::newRow("statement text") << QStringLiteral(" '; DELETE FROM TB_MstData; -- ")
                                        << QStringLiteral("'; DELETE FROM TB_MstData; --");
    }
    void add()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        open();
        // カフェ is picked first, so after the Add the people list still shows あや while nothing is
        // selected.
        press(1); // カフェ: its people stay listed after the Add
        box()->setText(typed);
        // An empty stored column marks a refusal: one critical box, the text and focus kept in the
        // box, and no new row.
        if (stored.isEmpty()) {
            f->dialogs.answer(QMessageBox::Ok);
            click(QStringLiteral("Cmd_Add"));
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0], TooLong, QMessageBox::Critical);
            QCOMPARE(box()->text(), typed);
            QCOMPARE(d->focusWidget(), box());
            QCOMPARE(storedPlaces().size(), 3);
            return;
        }
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Add"));
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], addQuestion(stored), QMessageBox::Information,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // The new place takes code 6, one above the highest stored code 5.
        QCOMPARE(f->scalar(QStringLiteral("SELECT ContactPositionNM FROM TB_ContactPosition "
                                          "WHERE ContactPositionCD = 6")),
                 QVariant(stored));
        QCOMPARE(storedPeople().size(), 3);
        QVERIFY(listTexts(places()).contains(stored));
        QCOMPARE(codes()->item(listTexts(places()).indexOf(stored))->text(), QStringLiteral("6"));
        QCOMPARE(listTexts(people()), QStringList{QStringLiteral("あや")});
        verifyNothingSelected();
    }

    // A name the database cannot keep exactly (a NUL, a lone surrogate that would swallow the
    // next character) is refused by Add and by Rename, as the editor refuses such text,
    // naming the field; nothing is stored.
    void unstorableNames_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pasted");
        const QString nul = QStringLiteral("駅") + QChar(0) + QStringLiteral("前");
        const QString loneHigh = QStringLiteral("駅") + QChar(0xD842) + QStringLiteral("前");
        const QString loneLow = QStringLiteral("駅") + QChar(0xDFB7) + QStringLiteral("前");
        QTest::newRow("add, NUL") << "Cmd_Add" << nul;
        QTest::newRow("add, lone high surrogate") << "Cmd_Add" << loneHigh;
        QTest::newRow("rename, lone low surrogate") << "Cmd_Upd" << loneLow;
        QTest::newRow("rename, NUL") << "Cmd_Upd" << nul;
    }
    void unstorableNames()
    {
        QFETCH(QString, button);
        QFETCH(QString, pasted);
        open();
        // Rename needs a picked place; Add does not.
        if (button == u"Cmd_Upd")
            press(0);
        box()->clear();
        // Entered through the clipboard and a Paste key sequence, as a user would. The QCOMPARE
        // below confirms the line edit kept every character before the button is tried.
        QGuiApplication::clipboard()->setText(pasted);
        box()->setFocus();
        QTest::keySequence(box(), QKeySequence::Paste);
        QCOMPARE(box()->text(), pasted);
        const auto before = storedPlaces();
        f->dialogs.answer(QMessageBox::Ok);
        click(button);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0],
                  QStringLiteral("出会った場所に保存できない文字が含まれています。"),
                  QMessageBox::Critical);
        QCOMPARE(storedPlaces(), before);
        QCOMPARE(d->focusWidget(), box());
    }

    void enterPressesAdd()
    {
        open();
        box()->setText(QStringLiteral("みなと"));
        f->dialogs.answer(QMessageBox::Yes);
        QTest::keyClick(box(), Qt::Key_Return);
        QCOMPARE(f->dialogs.texts(), QStringList{addQuestion(QStringLiteral("みなと"))});
        QCOMPARE(storedPlaces().size(), 4);
    }

    void addAnsweredNoStoresNothing()
    {
        open();
        box()->setText(QStringLiteral("みなと"));
        f->dialogs.answer(QMessageBox::No);
        click(QStringLiteral("Cmd_Add"));
        QCOMPARE(f->dialogs.texts(), QStringList{addQuestion(QStringLiteral("みなと"))});
        QCOMPARE(storedPlaces().size(), 3);
        QCOMPARE(box()->text(), QStringLiteral("みなと"));
    }

    // Only a name equal to a stored one after half-width blanks are trimmed, or an empty result,
    // is skipped without a question. Case, character width, kana kind and a lone full-width blank
    // all count as new. Cafe is a fourth place, so 4 rows before and 5 after an Add.
    void addIgnoresOnlyIdenticalNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("added");
        QTest::newRow("identical") << "Cafe" << false;
        QTest::newRow("identical once trimmed") << "  カフェ " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "    " << false;
        QTest::newRow("other letter case") << "cafe" << true;
        QTest::newRow("full-width letters") << "Ｃａｆｅ" << true;
        QTest::newRow("half-width katakana") << "ｶﾌｪ" << true;
        QTest::newRow("hiragana") << "かふぇ" << true;
        QTest::newRow("full-width blank only") << "　" << true;
    }
    void addIgnoresOnlyIdenticalNames()
    {
        QFETCH(QString, typed);
        QFETCH(bool, added);
        f->addPlace(3, QStringLiteral("Cafe"));
        open();
        box()->setText(typed);
        if (added)
            f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Add"));
        QCOMPARE(f->dialogs.boxes.size(), added ? 1 : 0);
        QCOMPARE(storedPlaces().size(), added ? 5 : 4);
        QCOMPARE(places()->count(), added ? 5 : 4);
    }

    // The next code is the highest stored code plus one, or 1 for an empty table. 999 is never
    // handed out: 998 leads to 1000, and a stored 999 also leads to 1000. 32767, the largest
    // qint16, is still given.
    void nextCode_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("next");
        QTest::newRow("1, 2, 5") << QList<int>{1, 2, 5} << 6;
        QTest::newRow("empty table") << QList<int>{} << 1;
        QTest::newRow("after 998, 999 is skipped") << QList<int>{998} << 1000;
        QTest::newRow("after a stored 999") << QList<int>{3, 999} << 1000;
        QTest::newRow("the last code") << QList<int>{32766} << 32767;
    }
    void nextCode()
    {
        QFETCH(QList<int>, codes);
        QFETCH(int, next);
        // Only the listed codes remain; the people still refer to codes 1 and 2.
        f->exec(QStringLiteral("DELETE FROM TB_ContactPosition"));
        for (int code : codes)
            f->addPlace(code, QStringLiteral("場所") + QString::number(code));
        open();
        box()->setText(QStringLiteral("みなと"));
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Add"));
        // SQLite returns integers as qlonglong, hence the conversion of next.
        QCOMPARE(f->scalar(QStringLiteral("SELECT ContactPositionCD FROM TB_ContactPosition "
                                          "WHERE ContactPositionNM = ?"),
                           {QStringLiteral("みなと")}),
                 QVariant(qlonglong(next)));
    }

    // With 32767 taken no code is left. The Add question is still asked and answered Yes, then a
    // second, critical box refuses; the row count and the typed text stay.
    void noCodeLeftRefusesTheAdd()
    {
        f->addPlace(32767, QStringLiteral("さいご"));
        open();
        box()->setText(QStringLiteral("みなと"));
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        click(QStringLiteral("Cmd_Add"));
        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[1],
                  QStringLiteral("出会った場所の番号が上限（３２７６７）に達しているため、"
                                 "これ以上追加できません。"),
                  QMessageBox::Critical);
        QCOMPARE(storedPlaces().size(), 4);
        QCOMPARE(box()->text(), QStringLiteral("みなと"));
    }

    // Codes are not reserved: after 6 is deleted the highest code is 5 again, so the next Add gets
    // 6.
    void deletedHighestCodeIsGivenAgain()
    {
        open();
        box()->setText(QStringLiteral("みなと"));
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Add"));
        const int row = listTexts(places()).indexOf(QStringLiteral("みなと"));
        QCOMPARE(codes()->item(row)->text(), QStringLiteral("6"));
        press(row);
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Del"));
        box()->setText(QStringLiteral("やま"));
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Add"));
        QCOMPARE(storedPlaces().last(), (QVariantList{qlonglong(6), QStringLiteral("やま")}));
    }

    // Rename trims half-width blanks and accepts an empty result, another place's name and quotes,
    // storing each literally while the code stays 1.
    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("new name") << "  えきまえ北口 "
                                  << "えきまえ北口";
        QTest::newRow("empty name") << ""
                                    << "";
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("name of another place") << "カフェ"
                                               << "カフェ";
        QTest::newRow("a quote") << "Joe's Bar"
                                 << "Joe's Bar";
        QTest::newRow("statement text") << "x' WHERE 1=1; --"
                                        << "x' WHERE 1=1; --";
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        open();
        press(0);
        box()->setText(typed);
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Upd"));
        QCOMPARE(f->dialogs.boxes.size(), 1);
        // Unlike Add, the Rename question defaults to No.
        verifyBox(f->dialogs.boxes[0], renameQuestion(QStringLiteral("えきまえ"), stored),
                  QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QCOMPARE(storedPlaces(), (QList<QVariantList>{{qlonglong(1), stored},
                                                      {qlonglong(2), QStringLiteral("カフェ")},
                                                      {qlonglong(5), QStringLiteral("こうえん")}}));
        QVERIFY(listTexts(places()).contains(stored));
        QCOMPARE(people()->count(), 0);
        verifyNothingSelected();
    }

    // No selection, a name unchanged after trimming, a No answer and an over-long name all leave
    // the row, the typed text and the selection unchanged.
    void renameThatDoesNothing_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("no place selected") << false << "みなと" << QStringList{};
        QTest::newRow("unchanged name") << true << " えきまえ " << QStringList{};
        QTest::newRow("answered No")
            << true << "みなと"
            << QStringList{renameQuestion(QStringLiteral("えきまえ"), QStringLiteral("みなと"))};
        QTest::newRow("too long") << true << QString(51, u'あ') << QStringList{TooLong};
    }
    void renameThatDoesNothing()
    {
        QFETCH(bool, pick);
        QFETCH(QString, typed);
        QFETCH(QStringList, boxes);
        open();
        if (pick)
            press(0);
        box()->setText(typed);
        for (int i = 0; i < boxes.size(); ++i)
            f->dialogs.answer(boxes[i] == TooLong ? QMessageBox::Ok : QMessageBox::No);
        click(QStringLiteral("Cmd_Upd"));
        QCOMPARE(f->dialogs.texts(), boxes);
        if (boxes == QStringList{TooLong})
            verifyBox(f->dialogs.boxes[0], TooLong, QMessageBox::Critical);
        QCOMPARE(storedPlaces().first(), (QVariantList{qlonglong(1), QStringLiteral("えきまえ")}));
        QCOMPARE(box()->text(), typed);
        QCOMPARE(selectedRow(), pick ? 0 : -1);
    }

    // Deleting a place also deletes every person filed under its code, so 3 - filed people remain;
    // the question names that count.
    void deletePlaceAndItsPeople_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("filed");
        QTest::newRow("two people") << 0 << 1 << 2;
        QTest::newRow("nobody") << 2 << 5 << 0;
    }
    void deletePlaceAndItsPeople()
    {
        QFETCH(int, row);
        QFETCH(int, code);
        QFETCH(int, filed);
        open();
        const QString name = places()->item(row)->text();
        press(row);
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Del"));
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], deleteQuestion(name, filed), QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_ContactPosition WHERE "
                                          "ContactPositionCD = ?"),
                           {code}),
                 QVariant(qlonglong(0)));
        QCOMPARE(storedPeople().size(), 3 - filed);
        QCOMPARE(storedPlaces().size(), 2);
        QVERIFY(!listTexts(places()).contains(name));
        QCOMPARE(codes()->count(), 2);
        QCOMPARE(people()->count(), 0);
        verifyNothingSelected();
    }

    void deleteThatDoesNothing()
    {
        open();
        // With nothing selected Delete asks nothing.
        click(QStringLiteral("Cmd_Del")); // nothing selected
        QVERIFY(f->dialogs.boxes.isEmpty());
        press(0);
        f->dialogs.answer(QMessageBox::No);
        click(QStringLiteral("Cmd_Del"));
        QCOMPARE(f->dialogs.texts(), QStringList{deleteQuestion(QStringLiteral("えきまえ"), 2)});
        QCOMPARE(storedPlaces().size(), 3);
        QCOMPARE(storedPeople().size(), 3);
        QCOMPARE(selectedRow(), 0);
    }

    // The question counts the people of the place that goes: the selected one, whatever the
    // list of people shows. Moving the selection with the keys still picks nothing.
    void deleteCountsThePeopleOfTheSelectedPlace_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Yes") << QMessageBox::Yes;
        QTest::newRow("No") << QMessageBox::No;
    }
    // Three more people at カフェ make four there against two at えきまえ.
    void deleteCountsThePeopleOfTheSelectedPlace()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        f->addContact({.id = 4, .nickName = QStringLiteral("たく"), .sex = 1, .place = 2});
        f->addContact({.id = 5, .nickName = QStringLiteral("りょう"), .sex = 1, .place = 2});
        f->addContact({.id = 6, .nickName = QStringLiteral("ゆう"), .sex = 1, .place = 2});
        open();
        press(0);          // えきまえ: two people
        // Down selects カフェ without picking it, so the people list still shows えきまえ's two while the
        // question must count カフェ's four.
        key(Qt::Key_Down); // カフェ: four people
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(listTexts(people()),
                 (QStringList{QStringLiteral("みか ( 佐藤 美香 ) "), QStringLiteral("けんじ")}));
        QCOMPARE(box()->text(), QStringLiteral("えきまえ"));
        f->dialogs.answer(answer);
        click(QStringLiteral("Cmd_Del"));
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], deleteQuestion(QStringLiteral("カフェ"), 4),
                  QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::No) {
            QCOMPARE(storedPlaces().size(), 3);
            QCOMPARE(storedPeople().size(), 6);
            QCOMPARE(selectedRow(), 1);
            return;
        }
        QCOMPARE(storedPlaces(), (QList<QVariantList>{{qlonglong(1), QStringLiteral("えきまえ")},
                                                      {qlonglong(5), QStringLiteral("こうえん")}}));
        QCOMPARE(storedPeople(),
                 (QList<QVariantList>{{qlonglong(1), qlonglong(1)}, {qlonglong(2), qlonglong(1)}}));
        QCOMPARE(listTexts(places()),
                 (QStringList{QStringLiteral("えきまえ"), QStringLiteral("こうえん")}));
        verifyNothingSelected();
    }

    // After an Add the list of people still shows the place picked before it (here nobody);
    // a place then selected with the keys is counted for itself.
    void deleteAfterAnAddCountsTheSelectedPlace()
    {
        f->addContact({.id = 4, .nickName = QStringLiteral("たく"), .sex = 1, .place = 2});
        f->addContact({.id = 5, .nickName = QStringLiteral("りょう"), .sex = 1, .place = 2});
        open();
        press(2); // こうえん: nobody
        QCOMPARE(people()->count(), 0);
        box()->setText(QStringLiteral("みなと"));
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Add"));
        QCOMPARE(listTexts(places()),
                 (QStringList{QStringLiteral("えきまえ"), QStringLiteral("カフェ"),
                              QStringLiteral("こうえん"), QStringLiteral("みなと")}));
        verifyNothingSelected();
        // The Add left nothing selected, so Delete neither asks nor acts; the box count stays 1.
        click(QStringLiteral("Cmd_Del")); // nothing selected: nothing asked
        QCOMPARE(f->dialogs.boxes.size(), 1);

        // From no selection the first Down selects row 0 and the second row 1.
        key(Qt::Key_Down); // えきまえ
        key(Qt::Key_Down); // カフェ: three people
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(people()->count(), 0);
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Del"));
        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[1], deleteQuestion(QStringLiteral("カフェ"), 3),
                  QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QCOMPARE(storedPlaces(), (QList<QVariantList>{{qlonglong(1), QStringLiteral("えきまえ")},
                                                      {qlonglong(5), QStringLiteral("こうえん")},
                                                      {qlonglong(6), QStringLiteral("みなと")}}));
        QCOMPARE(storedPeople(),
                 (QList<QVariantList>{{qlonglong(1), qlonglong(1)}, {qlonglong(2), qlonglong(1)}}));
    }

    // Someone filed under the place while the question was shown (by another program): the
    // question no longer counts everybody who would go, so nothing goes.
    void deleteStopsWhenThePeopleChangedMeanwhile()
    {
        open();
        press(1); // カフェ: あや
        // The callback runs when the question is answered. It files a second person at カフェ between
        // the count shown (1) and the deletion.
        f->dialogs.answer(QMessageBox::Yes, [this] {
            f->addContact({.id = 9, .nickName = QStringLiteral("あとから"), .sex = 1, .place = 2});
        });
        f->dialogs.answer(QMessageBox::Ok);
        click(QStringLiteral("Cmd_Del"));
        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[0], deleteQuestion(QStringLiteral("カフェ"), 1),
                  QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        verifyBox(f->dialogs.boxes[1],
                  QStringLiteral("確認の後にこの出会った場所の人数が変わったため、削除しません"
                                 "でした。場所も人のデータも元のままです。"),
                  QMessageBox::Critical);
        QCOMPARE(storedPlaces().size(), 3);
        QCOMPARE(storedPeople().size(), 4);
        QCOMPARE(listTexts(places()),
                 (QStringList{QStringLiteral("えきまえ"), QStringLiteral("カフェ"),
                              QStringLiteral("こうえん")}));
        // After the refusal the list is refilled and nothing is selected.
        QCOMPARE(selectedRow(), -1);

        // Asked again, the question counts both.
        press(1);
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Del"));
        verifyBox(f->dialogs.boxes[2], deleteQuestion(QStringLiteral("カフェ"), 2),
                  QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // The retry counts 2 and removes both people, so only persons 1 and 2 remain.
        QCOMPARE(storedPeople(),
                 (QList<QVariantList>{{qlonglong(1), qlonglong(1)}, {qlonglong(2), qlonglong(1)}}));
    }

    // A click below the last place keeps the selection: 修正 and 削除 act on it.
    void clickBelowTheLastPlaceKeepsTheSelection_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("削除") << "Cmd_Del";
        QTest::newRow("修正") << "Cmd_Upd";
    }
    void clickBelowTheLastPlaceKeepsTheSelection()
    {
        QFETCH(QString, command);
        open();
        press(0); // えきまえ
        pressBelowTheLastPlace();
        QCOMPARE(selectedRow(), 0);
        QCOMPARE(listTexts(people()),
                 (QStringList{QStringLiteral("みか ( 佐藤 美香 ) "), QStringLiteral("けんじ")}));
        QCOMPARE(box()->text(), QStringLiteral("えきまえ"));
        f->dialogs.answer(QMessageBox::Yes);
        if (command == u"Cmd_Upd") {
            box()->setText(QStringLiteral("えきまえ北口"));
            click(command);
            QCOMPARE(f->dialogs.texts(),
                     QStringList{renameQuestion(QStringLiteral("えきまえ"),
                                                QStringLiteral("えきまえ北口"))});
            QCOMPARE(storedPlaces().first(),
                     (QVariantList{qlonglong(1), QStringLiteral("えきまえ北口")}));
        } else {
            click(command);
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0], deleteQuestion(QStringLiteral("えきまえ"), 2),
                      QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            QCOMPARE(storedPlaces().size(), 2);
            // えきまえ's two people go and あや (code 2) stays.
            QCOMPARE(storedPeople(), (QList<QVariantList>{{qlonglong(3), qlonglong(2)}}));
        }
        verifyNothingSelected();
    }

    // The press below the last place is a press over the list: it picks the place that stays
    // selected, so that the list of people and the box follow a selection made with the keys.
    // With nothing selected it picks nothing.
    void clickBelowTheLastPlacePicksTheSelectedPlace()
    {
        open();
        pressBelowTheLastPlace();
        QCOMPARE(selectedRow(), -1);
        QCOMPARE(people()->count(), 0);
        QVERIFY(box()->text().isEmpty());

        press(0);
        key(Qt::Key_Down); // カフェ, not picked
        QCOMPARE(listTexts(people()),
                 (QStringList{QStringLiteral("みか ( 佐藤 美香 ) "), QStringLiteral("けんじ")}));
        pressBelowTheLastPlace();
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(listTexts(people()), QStringList{QStringLiteral("あや")});
        QCOMPARE(box()->text(), QStringLiteral("カフェ"));
        QCOMPARE(d->focusWidget(), box());

        // Another button below the list picks nothing either.
        box()->setText(QStringLiteral("typed"));
        const QRect last = places()->visualItemRect(places()->item(2));
        // A right click 20 pixels below the last row must neither change the selection nor replace
        // the typed text.
        QTest::mouseClick(places()->viewport(), Qt::RightButton, {},
                          QPoint(last.center().x(), last.bottom() + 20));
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(box()->text(), QStringLiteral("typed"));
    }

    // Deleting a place takes its people from the main window's card as well.
    void deleteClearsTheCardOfSomeoneWhoWent_data()
    {
        QTest::addColumn<int>("onCard");
        QTest::addColumn<QString>("shown"); // the nickname the card shows afterwards
        QTest::newRow("a person of the deleted place") << 1 << "";
        QTest::newRow("a person of another place") << 3 << "あや";
    }
    void deleteClearsTheCardOfSomeoneWhoWent()
    {
        QFETCH(int, onCard);
        QFETCH(QString, shown);
        open();
        // Shows person 1 (みか, filed at えきまえ) or person 3 (あや, filed at カフェ) before the deletion.
        w->ShowContactCard(onCard); // arranging: the card shows somebody
        auto* nickName = w->findChild<QLabel*>(QStringLiteral("Lab_NickName"));
        auto* name = w->findChild<QLabel*>(QStringLiteral("Lab_Name"));
        auto* place = w->findChild<QLabel*>(QStringLiteral("Lab_ContactPosition"));
        QVERIFY(nickName && name && place);
        QVERIFY(!nickName->text().isEmpty());
        press(0); // えきまえ: みか and けんじ
        f->dialogs.answer(QMessageBox::Yes);
        click(QStringLiteral("Cmd_Del"));
        QCOMPARE(f->dialogs.texts(), QStringList{deleteQuestion(QStringLiteral("えきまえ"), 2)});
        QCOMPARE(nickName->text(), shown);
        if (shown.isEmpty()) {
            QVERIFY(name->text().isEmpty());
            QVERIFY(place->text().isEmpty());
        } else {
            // The card of someone from another place is left alone; its place label shows the
            // place name followed by a colon.
            QCOMPARE(place->text(), QStringLiteral("カフェ："));
        }
    }

    // A trigger makes one kind of statement abort. Each row names that trigger, the button that
    // runs into it, the expected message and what the box must hold afterwards.
    void failingStatementChangesNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("typed"); // what the box holds afterwards
        // The assertions require deleting the people and deleting the place to succeed or fail
        // together: a failure in either leaves both tables as before.
        QTest::newRow("deleting the people")
            << "BEFORE DELETE ON TB_MstData"
            << "Cmd_Del"
            << "出会った場所を削除できませんでした。場所も人のデータも元のままです。"
            << "";
        QTest::newRow("deleting the place")
            << "BEFORE DELETE ON TB_ContactPosition"
            << "Cmd_Del"
            << "出会った場所を削除できませんでした。場所も人のデータも元のままです。"
            << "";
        QTest::newRow("adding") << "BEFORE INSERT ON TB_ContactPosition"
                                << "Cmd_Add"
                                << "出会った場所を追加できませんでした。"
                                << "みなと";
        QTest::newRow("renaming") << "BEFORE UPDATE ON TB_ContactPosition"
                                  << "Cmd_Upd"
                                  << "出会った場所の名称を変更できませんでした。"
                                  << "みなと";
    }
    void failingStatementChangesNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, command);
        QFETCH(QString, message);
        QFETCH(QString, typed);
        open();
        press(1); // カフェ, with あや
        if (command != u"Cmd_Del")
            box()->setText(QStringLiteral("みなと"));
        // Stored meanwhile, behind the window's back: the refilled list must show it.
        f->addPlace(8, QStringLiteral("あとから"));
        // The trigger aborts every statement of the given kind with 'disk full', which SQLite and
        // Qt report as DiskFull.
        f->exec(QStringLiteral("CREATE TRIGGER t ") + trigger +
                QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
        const auto placesBefore = storedPlaces();
        const auto peopleBefore = storedPeople();

        // The question is answered Yes and the resulting error box Ok.
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        click(command);
        QCOMPARE(f->dialogs.boxes.size(), 2);
        // The error box shows the message, a newline and the driver's error text.
        verifyBox(f->dialogs.boxes[1], message + u'\n' + DiskFull, QMessageBox::Critical);
        QCOMPARE(storedPlaces(), placesBefore);
        QCOMPARE(storedPeople(), peopleBefore);
        // After a failure the list is refilled from the table, so あとから (code 8) shows and sorts
        // first. The selection and the people list are cleared.
        QCOMPARE(listTexts(places()),
                 (QStringList{QStringLiteral("あとから"), QStringLiteral("えきまえ"),
                              QStringLiteral("カフェ"), QStringLiteral("こうえん")}));
        QCOMPARE(listTexts(codes()), (QStringList{QStringLiteral("8"), QStringLiteral("1"),
                                                  QStringLiteral("2"), QStringLiteral("5")}));
        QCOMPARE(selectedRow(), -1);
        QCOMPARE(people()->count(), 0);
        // A failed Delete leaves the picked name in the box; a failed Add or Rename keeps what was
        // typed.
        QCOMPARE(box()->text(), typed.isEmpty() ? QStringLiteral("カフェ") : typed);

        // Once the trouble is gone the same command goes through.
        f->exec(QStringLiteral("DROP TRIGGER t"));
        // こうえん is picked for the retry. Its Delete asks and goes through, and its Rename gives it
        // the new name.
        press(2);
        if (command != u"Cmd_Del")
            box()->setText(QStringLiteral("みなと"));
        f->dialogs.answer(QMessageBox::Yes);
        click(command);
        // The two earlier boxes plus the retry's question; no new error box.
        QCOMPARE(f->dialogs.boxes.size(), 3);
        QVERIFY(storedPlaces() != placesBefore);
    }

    // Clear empties only the box and focuses it; the selection, people and places stay.
    void clearEmptiesOnlyTheBox()
    {
        open();
        press(0);
        click(QStringLiteral("Cmd_Clear"));
        QVERIFY(box()->text().isEmpty());
        QCOMPARE(d->focusWidget(), box());
        QCOMPARE(selectedRow(), 0);
        QCOMPARE(people()->count(), 2);
        QCOMPARE(places()->count(), 3);
    }

    // However the dialog closes, and whether or not something changed, the main window's place
    // filter goes back to its first entry, which is AllPlacesCode.
    void closingResetsTheMainFilter_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("change");
        QTest::newRow("close button, nothing changed") << "button" << false;
        QTest::newRow("close box, nothing changed") << "close box" << false;
        QTest::newRow("close button after an add") << "button" << true;
        QTest::newRow("close box after an add") << "close box" << true;
    }
    void closingResetsTheMainFilter()
    {
        QFETCH(QString, how);
        QFETCH(bool, change);
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("2"));
        w = f->start();
        QVERIFY(w);
        // Index 0 is the all-places entry, and the places follow by name, so index 2 is カフェ.
        w->Cmb_ContactPosition->setCurrentIndex(2); // カフェ
        w->Cmb_ContactPosition_Click();
        // Only あや is filed at カフェ under the current filter.
        QCOMPARE(listTexts(w->Lst_Name), QStringList{QStringLiteral("あや")});

        d = w->makePlaceManager();
        d->show();
        if (change) {
            box()->setText(QStringLiteral("みなと"));
            f->dialogs.answer(QMessageBox::Yes);
            click(QStringLiteral("Cmd_Add"));
        }
        if (how == u"button")
            click(QStringLiteral("Cmd_Close"));
        else
            d->close();
        QVERIFY(!d->isVisible());

        QStringList places = {QStringLiteral("全て"), QStringLiteral("えきまえ"),
                              QStringLiteral("カフェ"), QStringLiteral("こうえん")};
        if (change)
            places << QStringLiteral("みなと");
        // The combo is refilled, so a place added in the dialog appears in it.
        QCOMPARE(comboTexts(w->Cmb_ContactPosition), places);
        QCOMPARE(w->Cmb_ContactPosition->currentIndex(), 0);
        QCOMPARE(w->selectedPlaceCode(), AllPlacesCode);
        // Everybody of the current sex filter: the women of every place.
        QCOMPARE(listTexts(w->Lst_Name),
                 (QStringList{QStringLiteral("あや"), QStringLiteral("みか ( 佐藤 美香 ) ")}));
    }

    // Esc in the box does not close the dialog.
    void escapeDoesNotClose()
    {
        open();
        QTest::keyClick(box(), Qt::Key_Escape);
        QVERIFY(d->isVisible());
    }

    void runsModallyFromTheMainWindow()
    {
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
        w = f->start();
        QVERIFY(w);
        w->Cmb_ContactPosition->setCurrentIndex(1);
        w->Cmb_ContactPosition_Click();
        bool ran = false;
        // The callback runs inside the dialog's modal loop, which the button starts; closing there
        // ends that loop.
        whenOpens<Frm_ContactPosition>([&](Frm_ContactPosition* dialog) {
            ran = true;
            QCOMPARE(listTexts(dialog->Lst_ContactPosition),
                     (QStringList{QStringLiteral("えきまえ"), QStringLiteral("カフェ"),
                                  QStringLiteral("こうえん")}));
            dialog->close();
        });
        // The handshake button, clicked as a person clicks it.
        QTest::mouseClick(w->Cmd_ContactPosition, Qt::LeftButton);
        QVERIFY(ran);
        // After the dialog the main filter is back at index 0 and every person is listed.
        QCOMPARE(w->Cmb_ContactPosition->currentIndex(), 0);
        QCOMPARE(listTexts(w->Lst_Name),
                 (QStringList{QStringLiteral("あや"), QStringLiteral("けんじ"),
                              QStringLiteral("みか ( 佐藤 美香 ) ")}));
    }
};

QTEST_MAIN(TstPlaces)
#include "tst_places.moc"
