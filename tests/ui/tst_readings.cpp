// Readings offered for a name in the editor: from what the user typed through the input method,
// from the book's own readings and from the system's dictionaries.
#include "TestSupport.h"
#include "core/NameReadings.h"
#include "db/ReadingSuggester.h"
#include "ui/editor/Frm_R.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"
#include "ui/readings/Frm_Readings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>

namespace
{

// One conversion of an input method: the kana typed, the kanji it became, then the commit.
void convert(QWidget* target, const QString& kana, const QString& kanji)
{
    for (const QString& preedit : {kana, kanji}) {
        QInputMethodEvent event(preedit, {});
        QCoreApplication::sendEvent(target, &event);
    }
    QInputMethodEvent commit;
    commit.setCommitString(kanji);
    QCoreApplication::sendEvent(target, &commit);
}

// The list of candidates: a pop-up window of its own under the reading field.
QAbstractItemView* candidatesOf(Frm_R*)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == u"Lst_ReadingCandidates")
            return qobject_cast<QAbstractItemView*>(widget);
    }
    return nullptr;
}

// An input method's commit into a text box.
void commitTextTo(QWidget* target, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(target, &commit);
}

// A click into a field of the editor, once the editor is the active window (a click on a
// window that is not active only activates it).
void clickInto(Frm_R* ed, QLineEdit* field)
{
    QVERIFY(QTest::qWaitForWindowActive(ed));
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
}

QStringList shown(QAbstractItemView* list)
{
    QStringList out;
    if (!list || !list->isVisible())
        return out;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        out << list->model()->index(row, 0).data().toString();
    return out;
}

} // namespace

class TstReadings : public QObject
{
    Q_OBJECT

    using Body = std::function<void(Frm_R*)>;
    std::unique_ptr<AppFixture> f;
    Frm_Main* w = nullptr;

    // Opens the editor to add a person, as a person does, and runs `body` while it is open.
    void addPerson(const Body& body)
    {
        w = f->start();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        whenOpens<Frm_R>([body](Frm_R* ed) {
            const auto closeIfLeftOpen = qScopeGuard([ed] {
                if (ed->isVisible())
                    ed->reject();
            });
            QVERIFY(QTest::qWaitForWindowActive(ed));
            body(ed);
        });
        auto* names = w->findChild<ContactList*>(QStringLiteral("Lst_Name"));
        QTest::mouseClick(names->viewport(), Qt::RightButton, {},
                          QPoint(8, names->viewport()->height() - 8));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* a : menu->actions()) {
            if (a->text() == u"追加" && a->isVisible()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                break;
            }
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(ReadingSuggester::dictionaries().waitUntilLoaded(60000),
                 "the dictionaries did not load");
    }
    void init()
    {
        f = std::make_unique<AppFixture>(QDate(2026, 12, 13));
        f->addPlace(1, QStringLiteral("駅前"));
    }
    void cleanup()
    {
        verifyNothingLeftOver(*f);
        f.reset();
    }

    void candidates_data()
    {
        QTest::addColumn<QString>("typedKana"); // one conversion a blank-separated part
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("place"); // where it must be among the candidates; -1: none
        QTest::newRow("typed in two conversions")
            << u"さとう はなこ"_qs << u"佐藤 花子"_qs << u"さとう はなこ"_qs << 0;
        QTest::newRow("typed, a rare reading first")
            << u"さいとう ゆみ"_qs << u"佐藤 由美"_qs << u"さいとう ゆみ"_qs << 0;
        QTest::newRow("common name, pasted")
            << QString() << u"鈴木一郎"_qs << u"すずき いちろう"_qs << 0;
        QTest::newRow("family name taught by the book")
            << QString() << u"河野 花子"_qs << u"かわの "_qs << 0;
        QTest::newRow("repeat mark") << QString() << u"佐々木健"_qs << u"ささき けん"_qs << 4;
        QTest::newRow("Latin name") << QString() << u"Tom Brown"_qs << QString() << -1;
    }
    void candidates()
    {
        QFETCH(QString, typedKana);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(int, place);
        // The book reads 河野 as かわの for three people; the dictionaries put こうの first.
        for (int id = 1; id <= 3; ++id)
            f->addContact(
                {.id = id,
                 .nickName = QStringLiteral("n%1").arg(id),
                 .name = QStringLiteral("河野 太郎"),
                 .other = {{QStringLiteral("Furigana"), QStringLiteral("かわの たろう")}}});
        addPerson([&](Frm_R* ed) {
            QTest::mouseClick(ed->Txt_Name, Qt::LeftButton);
            if (typedKana.isEmpty()) {
                ed->Txt_Name->insert(name); // as a paste would
            } else {
                const QStringList kana = typedKana.split(u' ');
                const QStringList kanji = name.split(u' ');
                for (qsizetype i = 0; i < kana.size(); ++i) {
                    if (i > 0)
                        QTest::keyClick(ed->Txt_Name, Qt::Key_Space);
                    convert(ed->Txt_Name, kana[i], kanji[i]);
                }
            }
            QCOMPARE(ed->Txt_Name->text(), name);
            clickInto(ed, ed->Txt_Furigana);
            const QStringList offered = shown(candidatesOf(ed));
            if (QAbstractItemView* list = candidatesOf(ed); list && list->isVisible())
                QTest::keyClick(list, Qt::Key_Escape);
            if (place < 0) {
                QVERIFY2(offered.isEmpty(), qPrintable(offered.join(u'|')));
                return;
            }
            QVERIFY2(offered.size() <= 8, qPrintable(offered.join(u'|')));
            // A reading ending in a blank stands for any reading of that family name.
            qsizetype at = -1;
            for (qsizetype i = 0; i < offered.size() && at < 0; ++i) {
                if (expected.endsWith(u' ') ? offered[i].startsWith(expected)
                                            : offered[i] == expected)
                    at = i;
            }
            QVERIFY2(at >= 0 && at <= place, qPrintable(offered.join(u'|')));
            // Offered, not written.
            QVERIFY(ed->Txt_Furigana->text().isEmpty());
        });
    }

    // Down takes the first candidate; typing goes on as if the list were not there; a reading
    // already in the field is never replaced nor offered over.
    void completerByKeys()
    {
        addPerson([&](Frm_R* ed) {
            clickInto(ed, ed->Txt_Name);
            convert(ed->Txt_Name, QStringLiteral("たなか"), QStringLiteral("田中"));
            clickInto(ed, ed->Txt_Furigana);
            QAbstractItemView* list = candidatesOf(ed);
            QVERIFY(list);
            QTRY_VERIFY(list->isVisible());
            QCOMPARE(shown(list).value(0), QStringLiteral("たなか"));
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(ed->Txt_Furigana->text(), QStringLiteral("たなか"));
            QTest::keyClick(list, Qt::Key_Return);
            QVERIFY(!list->isVisible());

            // Back to the name and again to a reading that is there: nothing offered.
            clickInto(ed, ed->Txt_Name);
            clickInto(ed, ed->Txt_Furigana);
            QVERIFY(!list->isVisible());
            QCOMPARE(ed->Txt_Furigana->text(), QStringLiteral("たなか"));

            // Emptied, offered again; typing takes over.
            ed->Txt_Furigana->selectAll();
            QTest::keyClick(ed->Txt_Furigana, Qt::Key_Delete);
            clickInto(ed, ed->Txt_Name);
            clickInto(ed, ed->Txt_Furigana);
            QTRY_VERIFY(list->isVisible());
            QTest::keyClicks(list, QStringLiteral("ta"));
            QVERIFY(!list->isVisible());
            QCOMPARE(ed->Txt_Furigana->text(), QStringLiteral("ta"));

            // Offered once more: passing over a candidate with the mouse takes nothing.
            ed->Txt_Furigana->clear();
            clickInto(ed, ed->Txt_Name);
            clickInto(ed, ed->Txt_Furigana);
            QTRY_VERIFY(list->isVisible());
            QTest::mouseMove(list->viewport(),
                             list->visualRect(list->model()->index(1, 0)).center());
            QCOMPARE(ed->Txt_Furigana->text(), QString());
        });
    }

    // Without the system's dictionaries only the typed and taught readings are offered.
    void withoutDictionaries()
    {
        ReadingSuggester::useDictionaryPaths({.mecabDictionary = f->path(QStringLiteral("none")),
                                              .enamdict = f->path(QStringLiteral("none.txt"))});
        const auto restore = qScopeGuard([] {
            ReadingSuggester::useDictionaryPaths(NameReadings::Paths{});
            ReadingSuggester::dictionaries().waitUntilLoaded(60000);
        });
        QVERIFY(ReadingSuggester::dictionaries().waitUntilLoaded(60000));
        QVERIFY(!ReadingSuggester::dictionaries().hasMecab());
        QVERIFY(!ReadingSuggester::dictionaries().hasEnamdict());
        addPerson([&](Frm_R* ed) {
            clickInto(ed, ed->Txt_Name);
            ed->Txt_Name->insert(QStringLiteral("鈴木一郎"));
            clickInto(ed, ed->Txt_Furigana);
            QCOMPARE(shown(candidatesOf(ed)), QStringList());
            ed->Txt_Name->clear();
            clickInto(ed, ed->Txt_Name);
            convert(ed->Txt_Name, QStringLiteral("すずき"), QStringLiteral("鈴木"));
            clickInto(ed, ed->Txt_Furigana);
            QTRY_COMPARE(shown(candidatesOf(ed)), QStringList{QStringLiteral("すずき")});
        });
    }

    // Readings for the people already in the book, ticked, corrected and stored in one step.
    void readingsForThePeopleInTheBook()
    {
        f->addContact(
            {.id = 1, .nickName = QStringLiteral("はな"), .name = QStringLiteral("佐藤 花子")});
        f->addContact(
            {.id = 2, .nickName = QStringLiteral("いち"), .name = QStringLiteral("鈴木一郎")});
        f->addContact(
            {.id = 3, .nickName = QStringLiteral("とむ"), .name = QStringLiteral("Tom 😀")});
        f->addContact(
            {.id = 4,
             .nickName = QStringLiteral("やま"),
             .name = QStringLiteral("山田 太郎"),
             .other = {{QStringLiteral("Furigana"), QStringLiteral("やまだ たろう")},
                       {QStringLiteral("LastUpdateTime"), QStringLiteral("2020/01/01")}}});
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
        w = f->start();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        whenOpens<Frm_Readings>([](Frm_Readings* d) {
            const auto closeIfLeftOpen = qScopeGuard([d] {
                if (d->isVisible())
                    d->reject();
            });
            QVERIFY(QTest::qWaitForWindowActive(d));
            QTableWidget* rows = d->Lst_Readings;
            QCOMPARE(rows->rowCount(), 2);
            QCOMPARE(rows->item(0, 1)->text(), QStringLiteral("はな"));
            QCOMPARE(rows->item(0, 3)->text(), QStringLiteral("さとう はなこ"));
            QCOMPARE(rows->item(1, 3)->text(), QStringLiteral("すずき いちろう"));
            QCOMPARE(rows->item(0, 0)->checkState(), Qt::Checked);
            // Untick 鈴木 with the keys; correct 佐藤's reading in its cell.
            rows->setFocus();
            rows->setCurrentCell(1, 0);
            QTest::keyClick(rows->viewport(), Qt::Key_Space);
            QCOMPARE(rows->item(1, 0)->checkState(), Qt::Unchecked);
            const QRect cell = rows->visualItemRect(rows->item(0, 3));
            // A double click: the press of its second click, then the double click itself.
            QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, cell.center());
            QLineEdit* editor = nullptr;
            QTRY_VERIFY((editor = rows->viewport()->findChild<QLineEdit*>()) != nullptr);
            editor->selectAll();
            commitTextTo(editor, QStringLiteral("さとう はな"));
            QCOMPARE(editor->text(), QStringLiteral("さとう はな"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(rows->item(0, 3)->text(), QStringLiteral("さとう はな"));
            QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
        });
        auto* menu = w->findChild<QMenu*>(QStringLiteral("Mnu_Setting"));
        QMenuBar* bar = w->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(w->Mnu_Readings).center());
        const auto stored = f->rows(
            QStringLiteral("SELECT ID, Furigana, LastUpdateTime FROM TB_MstData ORDER BY ID"));
        QCOMPARE(stored.value(0),
                 (QVariantList{1, QStringLiteral("さとう はな"), QStringLiteral("2026/12/13")}));
        QCOMPARE(stored.value(1).value(1).toString(), QString());
        QCOMPARE(stored.value(3).value(2).toString(), QStringLiteral("2020/01/01"));
    }
};

QTEST_MAIN(TstReadings)
#include "tst_readings.moc"
