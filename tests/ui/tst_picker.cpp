/*
 * Qt Test suite for the photo-choosing dialog Frm_Setting and for the FolderOfPath helper. Each
 * test gets a fresh AppFixture with a fixed date, one place and a folder of four small pictures in
 * distinct colours. open() then sets the photo slot on the shared state and builds the dialog with
 * two callbacks. Those callbacks feed reloads and emptied, which the tests check afterwards.
 * PhotoPath is always set before open(), because the dialog acts on the slot's path as it opens.
 * Message boxes are answered ahead of time through f->dialogs.answer and recorded in
 * f->dialogs.boxes, where verifyBox checks them.
 */
#include "TestSupport.h"

#include "ui/PhotoRepair.h"

#include "platform/BusyCursor.h"
#include "platform/Twips.h"
#include "ui/Artwork.h"
#include "ui/FileChooser.h"
#include "ui/editor/Frm_Setting.h"
#include "ui/main/Frm_Main.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

namespace
{

// The warning expected when a slot's file no longer exists; verifyBox compares it verbatim.
const QString Missing =
    QStringLiteral("ファイルが削除されているか移動しています。\nデータを修正します。");
// The question expected from Cmd_Del.
const QString DeleteQuestion =
    QStringLiteral("写真を削除しますがよろしいですか？\n（実際のファイルは削除されません。）");

// Returns an invalid QColor when the label has no pixmap, so nearly() fails instead of matching
// some default colour.
QColor centreColour(const QLabel* label)
{
    const QImage img = label->pixmap().toImage();
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

// Clicks a file of the picker's file list with the mouse.
void clickFile(const Frm_Setting* picker, const QString& name)
{
    // QVERIFY and QCOMPARE in this helper return from the helper only, so the calling test keeps
    // running after a failure here; the failure is still recorded.
    auto* files = picker->findChild<QListWidget*>(QStringLiteral("BoxFile"));
    QVERIFY(files);
    // Exactly one exact, case-sensitive match is required, so a duplicated or differently cased
    // name fails instead of clicking the wrong row.
    const QList<QListWidgetItem*> found = files->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(found[0]).center());
}

// Each channel may differ by at most 15, which absorbs scaling and JPEG loss; for example a
// decoded (248, 6, 3) still counts as red (255, 0, 0). An invalid colour never passes.
bool nearly(const QColor& a, const QColor& b)
{
    return a.isValid() && qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 &&
           qAbs(a.blue() - b.blue()) < 16;
}

} // namespace

// Each test gets a fresh fixture and dialog from init() and cleanup().
class TstPicker : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    // Declared after f, so even without cleanup() the dialog is destroyed before the fixture it
    // refers to.
    std::unique_ptr<Frm_Setting> picker;
    // Not owned here; it comes from f->start().
    Frm_Main* w = nullptr;
    // How many times the dialog invoked its reload callback.
    int reloads = 0;
    // Slot indices passed to the dialog's second callback, in call order.
    QList<int> emptied;
    QString photos; // a folder of pictures

    // Setting PhotoIndex before construction selects the slot the dialog works on. Passing no
    // contactId is the add mode of deletedFile, and a previous picker is replaced.
    void open(int slot, std::optional<qint16> contactId = std::nullopt)
    {
        f->state.PhotoIndex = qint16(slot);
        // The lambdas capture this; that holds because cleanup() destroys the picker before the
        // test object goes.
        picker = std::make_unique<Frm_Setting>(
            f->state, w, contactId, [this] { ++reloads; }, [this](int k) { emptied << k; });
        picker->show();
    }

private slots:
    // The fixed date is the fixture's today. deletedFile expects it as the written LastUpdateTime
    // (1999/04/13). Place 3 is the place used by the contacts added later.
    void init()
    {
        f = std::make_unique<AppFixture>(QDate(1999, 4, 13));
        f->addPlace(3, QStringLiteral("駅前のカフェ"));
        w = f->start();
        QVERIFY(w);
        reloads = 0;
        emptied.clear();
        photos = f->path(QStringLiteral("写真"));
        QDir().mkdir(photos);
        // existingFile expects a.jpg, B.GIF and d.bmp to be listed but not c.png. The set
        // therefore covers an unlisted type and an upper-case extension.
        makePicture(photos + QStringLiteral("/a.jpg"), {40, 30}, Qt::red);
        makePicture(photos + QStringLiteral("/B.GIF"), {40, 30}, Qt::green);
        makePicture(photos + QStringLiteral("/c.png"), {40, 30}, Qt::blue);
        makePicture(photos + QStringLiteral("/d.bmp"), {40, 30}, Qt::yellow);
    }
    void cleanup()
    {
        // Closed before reset so that close handling runs while the fixture is still alive.
        if (picker && picker->isVisible())
            picker->close();
        picker.reset();
        // okWithoutFile expects the busy cursor still on after OK, so it is switched off here
        // before the leftover check.
        BusyCursor::off();
        verifyNothingLeftOver(*f);
        f.reset();
    }

    // Each row pairs a path with the exact folder FolderOfPath must return. deep is 261 characters
    // with its last separator at index 2, so the row names count 258, 259 and 261 characters after
    // that separator.
    void folderOfPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        const QString deep = QStringLiteral("/d/") + QString(258, u'x');
        QTest::newRow("a photo") << "/写真/a.jpg"
                                 << "/写真/";
        QTest::newRow("in the root") << "/a.jpg"
                                     << "/";
        QTest::newRow("no separator") << "a.jpg"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
        // The root alone gives an empty folder, while a file in the root gives "/".
        QTest::newRow("the root alone") << "/"
                                        << "";
        QTest::newRow("ends in one separator") << "/写真/"
                                               << "/写真/";
        QTest::newRow("ends in two separators") << "/写真/a//"
                                                << "/写真/a/";
        // Up to 259 characters after the last separator the folder is still returned.
        QTest::newRow("last separator 258 before the end") << deep << "/d/";
        QTest::newRow("last separator 259 before the end") << deep + u'x' << "/d/";
        // With 261 characters after the separator the result is empty.
        QTest::newRow("last separator 261 before the end") << deep + QStringLiteral("xxx") << "";
        QTest::newRow("doubled inside") << "/写真//a.jpg"
                                        << "/写真//";
    }
    // QTEST compares the result with the "folder" column of the current row.
    void folderOfPath()
    {
        QFETCH(QString, path);
        QTEST(FolderOfPath(path), "folder");
    }

    // Geometry is given in twips and converted by Twips; equal minimum and maximum sizes mean a
    // fixed-size dialog.
    void layout()
    {
        open(0);
        QCOMPARE(picker->size(), Twips::size(7755, 3990));
        QCOMPARE(picker->minimumSize(), picker->maximumSize());
        QVERIFY(picker->isModal());
        QVERIFY(!(picker->windowFlags() &
                  (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const QList<std::pair<QWidget*, QRect>> places = {
            {picker->BoxDir, Twips::rect(45, 405, 3300, 1350)},
            {picker->BoxDrive, Twips::rect(45, 45, 3300, 300)},
            {picker->BoxFile, Twips::rect(45, 1755, 3300, 2070)},
            {picker->Cmd_OK, Twips::rect(6030, 3150, 825, 780)},
            {picker->Cmd_Del, Twips::rect(5040, 3150, 825, 780)},
            {picker->Cmd_Cancel, Twips::rect(6885, 3150, 825, 780)},
            {picker->View, Twips::rect(3420, 45, 4275, 3045)},
        };
        // Each widget must sit at its place and also be the child found under its own object name.
        for (const auto& [widget, place] : places) {
            QCOMPARE(widget->geometry(), place);
            QCOMPARE(picker->findChild<QWidget*>(widget->objectName()), widget);
        }
        QCOMPARE(picker->BoxDir->objectName(), QStringLiteral("BoxDir"));
        QCOMPARE(picker->BoxDrive->objectName(), QStringLiteral("BoxDrive"));
        QCOMPARE(picker->BoxFile->objectName(), QStringLiteral("BoxFile"));

        // Tab order; Cancel is no tab stop.
        const QList<QWidget*> order = {picker->BoxDir, picker->BoxDrive, picker->BoxFile,
                                       picker->Cmd_OK, picker->Cmd_Del};
        // Follows the focus chain from each widget and skips widgets without TabFocus, such as
        // View. The next tab stop must be the next entry of order.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QWidget* next = order[i]->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            QCOMPARE(next, order[i + 1]);
        }
        QVERIFY(!(picker->Cmd_Cancel->focusPolicy() & Qt::TabFocus));

        const QList<std::tuple<QToolButton*, QString, Artwork::Picture>> buttons = {
            {picker->Cmd_OK, QStringLiteral("更新"), Artwork::Picture::Ok},
            {picker->Cmd_Del, QStringLiteral("写真消"), Artwork::Picture::PhotoDelete},
            {picker->Cmd_Cancel, QStringLiteral("Cancel"), Artwork::Picture::Cancel},
        };
        for (const auto& [button, caption, picture] : buttons) {
            QCOMPARE(button->text(), caption);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            // Both images are in ARGB32, so only the pixels decide the comparison and not the
            // image format.
            QCOMPARE(buttonImage(button),
                     Artwork::icon(picture).pixmap(32, 32).toImage().convertToFormat(
                         QImage::Format_ARGB32));
        }

        // Esc means nothing here; the close box cancels.
        QTest::keyClick(picker.get(), Qt::Key_Escape);
        QVERIFY(picker->isVisible());
    }

    // Slot 1 is empty while slot 0 holds a file. The expected result is no preview, no message and
    // no emptied slot, with the chooser opened at the current directory.
    void emptySlot()
    {
        f->state.PhotoPath = {photos + QStringLiteral("/a.jpg"), QString(), QString()};
        // Turned on before opening; opening the dialog must turn it off again.
        BusyCursor::on();
        open(1, 5);
        QVERIFY(picker->View->pixmap().isNull());
        QVERIFY(f->dialogs.boxes.isEmpty());
        QCOMPARE(picker->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00　～　写真選択　～"));
        QCOMPARE(picker->chooser()->openFolder(), QDir::cleanPath(QDir::currentPath()));
        QCOMPARE(picker->chooser()->drive(), picker->chooser()->driveOf(QDir::currentPath()));
        QVERIFY(emptied.isEmpty());
        QVERIFY(!BusyCursor::isOn());
        // Placed over the main window.
        const QRect main = w->frameGeometry();
        const QSize own = picker->frameGeometry().size();
        // Centred on the main frame with integer halves. For example, main 800 wide at left 100
        // with own 520 wide gives x = 140 + 100.
        QCOMPARE(picker->pos(), QPoint((main.width() - own.width()) / 2 + main.left(),
                                       (main.height() - own.height()) / 2 + main.top()));
    }

    // Slot 2 holds a.jpg. The chooser opens in its folder, and the drive combo is set to that
    // folder's drive.
    void existingFile()
    {
        f->state.PhotoPath = {QString(), QString(), photos + QStringLiteral("/a.jpg")};
        open(2, 5);
        QVERIFY(f->dialogs.boxes.isEmpty());
        QCOMPARE(picker->chooser()->openFolder(), photos);
        QCOMPARE(picker->BoxDrive->currentData().toString(), picker->chooser()->driveOf(photos));
        // The order a.jpg, B.GIF, d.bmp ignores case; a case-sensitive order would put B.GIF
        // first.
        QCOMPARE(picker->chooser()->fileNames(),
                 (QStringList{QStringLiteral("a.jpg"), QStringLiteral("B.GIF"),
                              QStringLiteral("d.bmp")}));
        QVERIFY(nearly(centreColour(picker->View), Qt::red));
        // The preview is scaled to the label's whole contents rect, not kept at 40×30.
        QCOMPARE(picker->View->pixmap().size(), picker->View->contentsRect().size());
        // Showing the stored file does not select it in BoxFile.
        QVERIFY(picker->chooser()->selectedFile().isEmpty());

        // A click previews the file.
        QTest::mouseClick(picker->BoxFile->viewport(), Qt::LeftButton, {},
                          picker->BoxFile->visualItemRect(picker->BoxFile->item(1)).center());
        QVERIFY(nearly(centreColour(picker->View), Qt::green));
    }

    void deletedFile_data()
    {
        QTest::addColumn<bool>("modify");
        QTest::newRow("modify mode") << true;
        QTest::newRow("add mode") << false;
    }
    // The slot's stored file does not exist. Opening warns once, empties slot 1 in the state and
    // reports slot 1 through the emptied callback. The row is rewritten only in modify mode, with
    // an empty Image1 and the fixture's date; add mode leaves the row untouched.
    void deletedFile()
    {
        QFETCH(bool, modify);
        const QString gone = photos + QStringLiteral("/gone.jpg");
        f->addContact(
            {.id = 5,
             .place = 3,
             .other = {{QStringLiteral("Image1"), gone},
                       {QStringLiteral("LastUpdateTime"), QStringLiteral("1998/12/31")}}});
        f->state.PhotoPath = {QString(), gone, QString()};
        // Queued before open() because the warning comes up while the dialog opens.
        f->dialogs.answer(QMessageBox::Ok);
        open(1, modify ? std::optional<qint16>(5) : std::nullopt);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], Missing, QMessageBox::Warning);
        QVERIFY(f->state.PhotoPath[1].isEmpty());
        QCOMPARE(emptied, QList<int>{1});
        QVERIFY(picker->View->pixmap().isNull());
        QCOMPARE(picker->chooser()->openFolder(), QDir::cleanPath(QDir::currentPath()));
        const auto row =
            f->rows(QStringLiteral("SELECT Image1, LastUpdateTime FROM TB_MstData WHERE ID = 5"));
        QCOMPARE(row[0][0].toString(), modify ? QString() : gone);
        QCOMPARE(row[0][1].toString(),
                 modify ? QStringLiteral("1999/04/13") : QStringLiteral("1998/12/31"));
        QCOMPARE(reloads, 0);
    }

    // A path the user has just chosen (not yet saved) that turns out gone is emptied in the
    // window only: the stored row changes when the user saves, not before.
    void justChosenPathIsNotWrittenBeforeSaving()
    {
        const QString stored = photos + QStringLiteral("/a.jpg");
        const QString chosen = photos + QStringLiteral("/gone.jpg");
        f->addContact(
            {.id = 5,
             .place = 3,
             .other = {{QStringLiteral("Image1"), stored},
                       {QStringLiteral("LastUpdateTime"), QStringLiteral("1998/12/31")}}});
        f->state.PhotoPath = {QString(), chosen, QString()};
        f->dialogs.answer(QMessageBox::Ok);
        open(1, 5);
        // value(0) gives a default box when none was shown, so verifyBox fails instead of indexing
        // past the end.
        verifyBox(f->dialogs.boxes.value(0), Missing, QMessageBox::Warning);
        QVERIFY(f->state.PhotoPath[1].isEmpty());
        // Image1 keeps a.jpg and the old date, because the emptied path is not the stored one.
        QCOMPARE(
            f->rows(QStringLiteral("SELECT Image1, LastUpdateTime FROM TB_MstData WHERE ID = 5")),
            (QList<QVariantList>{{stored, QStringLiteral("1998/12/31")}}));
    }

    // A stored file that is there but cannot be shown, or lies on a drive that is not there
    // now, keeps its path: one message naming it, the row unchanged.
    void photoThatIsThereKeepsItsPath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a picture") << "text";
        QTest::newRow("drive not mounted") << "no drive";
    }
    void photoThatIsThereKeepsItsPath()
    {
        QFETCH(QString, kind);
        // Reset before each row, so both rows start from the same PhotoRepair state.
        PhotoRepair::forgetReported();
        QString path = photos + QStringLiteral("/note.jpg");
        if (kind == u"text") {
            QFile note(path);
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("a note, no picture");
        } else {
            // None of this path's folders are created, which stands in for a drive that is absent.
            path = f->path(QStringLiteral("media/stick/DCIM/p.jpg"));
        }
        f->addContact(
            {.id = 5,
             .place = 3,
             .other = {{QStringLiteral("Image0"), path},
                       {QStringLiteral("LastUpdateTime"), QStringLiteral("1998/12/31")}}});
        f->state.PhotoPath = {path, QString(), QString()};
        f->dialogs.answer(QMessageBox::Ok);
        open(0, 5);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        // One warning built by unshowableMessage for this path, containing the path itself. The
        // slot, the emptied list and the row all stay as they were.
        verifyBox(f->dialogs.boxes[0], PhotoRepair::unshowableMessage(path), QMessageBox::Warning);
        QVERIFY(f->dialogs.boxes[0].text.contains(path));
        QCOMPARE(f->state.PhotoPath[0], path);
        QVERIFY(emptied.isEmpty());
        QCOMPARE(
            f->rows(QStringLiteral("SELECT Image0, LastUpdateTime FROM TB_MstData WHERE ID = 5")),
            (QList<QVariantList>{{path, QStringLiteral("1998/12/31")}}));
    }

    // OK with no file clicked accepts the dialog, keeps the slot's path and asks for one reload.
    void okWithoutFile()
    {
        const QString stored = photos + QStringLiteral("/a.jpg");
        f->state.PhotoPath = {stored, QString(), QString()};
        open(0);
        QTest::mouseClick(picker->Cmd_OK, Qt::LeftButton);
        QVERIFY(!picker->isVisible());
        QCOMPARE(picker->result(), int(QDialog::Accepted));
        QCOMPARE(f->state.PhotoPath[0], stored);
        QCOMPARE(reloads, 1);
        QVERIFY(BusyCursor::isOn()); // until the editor is active again
    }

    void okWithFile_data()
    {
        QTest::addColumn<bool>("highlightParent");
        QTest::newRow("the open folder") << false;
        QTest::newRow("a parent highlighted, not opened") << true;
    }
    // The saved path joins the folder highlighted in BoxDir with the clicked file name.
    // Highlighting the row above photos therefore yields programDir()/d.bmp, even though that
    // folder was never opened.
    void okWithFile()
    {
        QFETCH(bool, highlightParent);
        f->state.PhotoPath = {QString(), QString(), QString()};
        open(1);
        QVERIFY(picker->chooser()->setOpenFolder(photos));
        clickFile(picker.get(), QStringLiteral("d.bmp"));
        QCOMPARE(picker->chooser()->selectedFile(), QStringLiteral("d.bmp"));
        QVERIFY(nearly(centreColour(picker->View), Qt::yellow));
        if (highlightParent)
            picker->BoxDir->setCurrentRow(picker->BoxDir->currentRow() - 1);
        // Space on the focused tool button presses it, as the keyboard does.
        QTest::keyClick(picker->Cmd_OK, Qt::Key_Space);
        QVERIFY(!picker->isVisible());
        QCOMPARE(f->state.PhotoPath[1],
                 (highlightParent ? f->programDir() : photos) + QStringLiteral("/d.bmp"));
        // Only the slot chosen by PhotoIndex (1) changes.
        QVERIFY(f->state.PhotoPath[0].isEmpty());
        QCOMPARE(reloads, 1);
    }

    void deletePhoto_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // Yes empties the slot, closes the dialog and reloads once; No leaves all of that alone. The
    // picture file stays on disk either way, and the question defaults to No.
    void deletePhoto()
    {
        QFETCH(bool, yes);
        const QString stored = photos + QStringLiteral("/a.jpg");
        f->state.PhotoPath = {QString(), stored, QString()};
        open(1, 5);
        // Queued after open() because no box comes up while opening here.
        f->dialogs.answer(yes ? QMessageBox::Yes : QMessageBox::No);
        QTest::mouseClick(picker->Cmd_Del, Qt::LeftButton);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], DeleteQuestion, QMessageBox::Question,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QCOMPARE(picker->isVisible(), !yes);
        QCOMPARE(f->state.PhotoPath[1], yes ? QString() : stored);
        QCOMPARE(reloads, yes ? 1 : 0);
        QVERIFY(QFile::exists(stored));
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close box") << true;
    }
    // Cancel and the close box must act alike. The dialog is rejected, and neither the folder
    // change nor anything else reaches the state, the callbacks or a message box.
    void cancel()
    {
        QFETCH(bool, closeBox);
        const QString stored = photos + QStringLiteral("/a.jpg");
        f->state.PhotoPath = {stored, QString(), QString()};
        open(0, 5);
        QVERIFY(picker->chooser()->setOpenFolder(f->programDir()));
        if (closeBox)
            picker->close();
        else
            QTest::mouseClick(picker->Cmd_Cancel, Qt::LeftButton);
        QVERIFY(!picker->isVisible());
        QCOMPARE(picker->result(), int(QDialog::Rejected));
        QCOMPARE(f->state.PhotoPath[0], stored);
        QCOMPARE(reloads, 0);
        QVERIFY(emptied.isEmpty());
        QVERIFY(f->dialogs.boxes.isEmpty());
    }

    void unreadablePreview()
    {
        QFile bad(photos + QStringLiteral("/bad.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no picture at all");
        // Closed so the text is on disk before the dialog lists and reads the folder.
        bad.close();
        f->state.PhotoPath = {photos + QStringLiteral("/a.jpg"), QString(), QString()};
        open(0);
        // The stored a.jpg is previewed at first; clicking the unreadable file then clears the
        // preview without a message and leaves the stored path as it was.
        QVERIFY(!picker->View->pixmap().isNull());
        clickFile(picker.get(), QStringLiteral("bad.jpg"));
        QVERIFY(picker->View->pixmap().isNull());
        QVERIFY(f->dialogs.boxes.isEmpty());
        QCOMPARE(f->state.PhotoPath[0], photos + QStringLiteral("/a.jpg"));
    }

    // The dialog lives on the stack and picker stays empty, so cleanup() has no picker to close.
    void modalOverTheEditor()
    {
        // Opened as the editor opens it: modally, waiting until it closes.
        f->state.PhotoIndex = 0;
        f->state.PhotoPath = {QString(), QString(), QString()};
        Frm_Setting dialog(f->state, w, std::nullopt, [this] { ++reloads; }, {});
        // exec() blocks in its own event loop; the callback registered here runs once the dialog
        // opens and presses OK, so exec() returns Accepted.
        whenOpens<Frm_Setting>([](Frm_Setting* d) { d->Cmd_OK->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(reloads, 1);
    }
};

QTEST_MAIN(TstPicker)
#include "tst_picker.moc"
