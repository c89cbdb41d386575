// Bringing people in from vCard and CSV files through the import window, and writing them out
// as vCard, as a person does it: from the menu, with clicks and keys.
#include "TestSupport.h"
#include "core/NameReadings.h"
#include "db/ReadingSuggester.h"
#include "exchange/VCard.h"
#include "ui/exchange/Frm_ExportVCard.h"
#include "ui/exchange/Frm_Import.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

// Encodes a 4×3 red image as PNG bytes in memory. previewThenStore compares the stored photo file
// byte for byte against these bytes.
QByteArray tinyPng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes the bytes as they are, with no text encoding; the file is closed when QFile goes out of
// scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Clicks a menu of the menu bar open, then one of its items.
void clickMenuItem(Frm_Main* w, const char* menuName, QAction* item)
{
    // The menu is found by object name, and the click lands on the centre of its title in the menu
    // bar.
    auto* menu = w->findChild<QMenu*>(QString::fromUtf8(menuName));
    QMenuBar* bar = w->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // QTRY_VERIFY keeps the event loop turning until the popup is shown; clicking the item before
    // that would miss it.
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Exactly one row must carry the name. A click on its centre selects it as a user would, which in
// these dialogs loads the file into the preview.
void clickFile(QListWidget* files, const QString& name)
{
    const auto found = files->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(name));
    const QRect rect = files->visualItemRect(found.first());
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, rect.center());
}

// Reads one column from top to bottom; every cell in it must hold an item.
QStringList column(QTableWidget* table, int col)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, col)->text();
    return out;
}

// Delivers the text as a finished input-method commit, the way composed Japanese text reaches a
// widget from an input method.
void commitTextTo(QWidget* target, const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(target, &commit);
}

// Three cards as other programs write them: one with the mail address of somebody in the
// book, one filed under a place of the book with a photo, one with only a kanji name.
QByteArray threeCards(const QByteArray& png)
{
    // The second card's BDAY "--0505" has no year, which the preview reports and moves into the
    // notes. The third card has neither FN nor NICKNAME, so its name is built from N.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:山田 太郎\r\nN:山田;太郎;;;\r\n"
           "EMAIL;TYPE=INTERNET:taro@example.jp\r\nTEL;TYPE=CELL:090-1111-2222\r\n"
           "END:VCARD\r\n"
           "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:鈴木 一郎\r\nN:鈴木;一郎;;;\r\nNICKNAME:いっちー\r\n"
           "X-PHONETIC-LAST-NAME:すずき\r\nX-PHONETIC-FIRST-NAME:いちろう\r\n"
           "BDAY:--0505\r\nCATEGORIES:駅前\r\nPHOTO;ENCODING=b;TYPE=PNG:" +
           png.toBase64() +
           "\r\nEND:VCARD\r\n"
           "BEGIN:VCARD\r\nVERSION:3.0\r\nN:佐藤;花子;;;\r\nEND:VCARD\r\n";
}

} // namespace

class TstImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    Frm_Main* w = nullptr;
    // Created once for the whole test object, so it holds the input files and the exported file of
    // every test; each test uses its own file names.
    QTemporaryDir files;

    // Puts one person in the book, id 1 at place 1, whose mail address the first card repeats, so
    // the import sees a look-alike. The window is shown and exposed so that clicks on the menu bar
    // land.
    void startWithTaro()
    {
        f->addContact({.id = 1,
                       .nickName = QStringLiteral("たろう"),
                       .sex = 1,
                       .place = 1,
                       .name = QStringLiteral("山田 太郎"),
                       .birthday = {},
                       .other = {{QStringLiteral("MailAddress"), QStringLiteral("taro@example.jp")},
                                 {QStringLiteral("Furigana"), QStringLiteral("やまだ たろう")}}});
        w = f->start();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

private slots:
    void initTestCase()
    {
        // The reading dictionaries load once for all tests, with up to 60 seconds to do so; the
        // "（候補）" readings in the preview come from them.
        QVERIFY2(ReadingSuggester::dictionaries().waitUntilLoaded(60000),
                 "the dictionaries did not load");
    }
    void init()
    {
        // The fixture's fixed date is what later shows up as the insert and update times of the
        // stored rows.
        f = std::make_unique<AppFixture>(QDate(2026, 12, 13));
        // Place 1 must exist before the window starts, so that cards filed under 駅前 match it.
        f->addPlace(1, QStringLiteral("駅前"));
    }
    void cleanup()
    {
        verifyNothingLeftOver(*f);
        f.reset();
    }

    // The preview shows who comes with what before anything is written; then everybody is
    // stored at once: a look-alike fills the empty fields of the person in the book, a card
    // without a place goes to a new place, the photo into a folder beside the database.
    void previewThenStore()
    {
        const QByteArray png = tinyPng();
        writeFile(files.filePath(QStringLiteral("people.vcf")), threeCards(png));
        startWithTaro();

        // Answers are taken in the order the boxes appear: Yes for the confirmation, then Ok for
        // the result.
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        // The callback runs once the import dialog opens. The scope guard rejects the dialog if a
        // check returns early, so the modal loop ends instead of hanging.
        whenOpens<Frm_Import>([&](Frm_Import* d) {
            const auto closeIfLeftOpen = qScopeGuard([d] {
                if (d->isVisible())
                    d->done(QDialog::Rejected);
            });
            d->openFolder(files.path());
            clickFile(d->BoxFile, QStringLiteral("people.vcf"));
            // Loading the file fills the summary before anything is written; it counts people
            // read, suggested readings, look-alikes and cut or moved fields.
            QCOMPARE(d->Lab_Summary->text(),
                     QStringLiteral("3人を読みました。（ふりがなが候補の人 2人、登録済みの人に似て"
                                    "いる人 1人、切り詰めや備考への移動がある人 1人）"));
            QTableWidget* t = d->Lst_Import;
            // A card without NICKNAME takes the given name from N as its nickname.
            QCOMPARE(column(t, 0), (QStringList{u"太郎"_qs, u"いっちー"_qs, u"花子"_qs}));
            // An FN name is kept with its half-width blank; a name built from N is joined with a
            // full-width blank.
            QCOMPARE(column(t, 1),
                     (QStringList{u"山田 太郎"_qs, u"鈴木 一郎"_qs, u"佐藤　花子"_qs}));
            // The two phonetic fields are joined with a full-width blank, as the built name is.
            QCOMPARE(t->item(1, 2)->text(), u"すずき　いちろう"_qs);
            // A reading from the dictionaries ends in "（候補）", so the user can tell it apart from
            // one the file gave.
            QVERIFY2(t->item(2, 2)->text().endsWith(u"（候補）"),
                     qPrintable(t->item(2, 2)->text()));
            // Before a place is chosen, cards without CATEGORIES show the place that Cmb_Place
            // currently holds.
            QCOMPARE(column(t, 4), (QStringList{u"駅前"_qs, u"駅前"_qs, u"駅前"_qs}));
            // Column 5 lists what goes beyond the plain fields: a note and one photo.
            QCOMPARE(t->item(1, 5)->text(), u"備考・写真1"_qs);
            QCOMPARE(t->item(0, 7)->text(), u"登録済みの「たろう」に似ています"_qs);
            QCOMPARE(t->item(1, 7)->text(), u"年のない誕生日「5月5日」は備考に入れます"_qs);
            // The selected row's notes are shown whole below the list.
            QCOMPARE(d->Lab_Notes->text(), u"登録済みの「たろう」に似ています"_qs);
            // Clicking another row's name cell makes Lab_Notes follow the current row.
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                              t->visualItemRect(t->item(1, 1)).center());
            QCOMPARE(d->Lab_Notes->text(), u"年のない誕生日「5月5日」は備考に入れます"_qs);

            // The look-alike: its empty fields are filled instead of a second person.
            auto* choice = t->findChild<QComboBox*>(QStringLiteral("Cmb_Choice0"));
            // Each row's choice box is a child of the table named by its row number; for the
            // look-alike in row 0 it exists.
            QVERIFY(choice);
            // The look-alike starts as "do not import", so no second person is made unless the
            // user asks.
            QCOMPARE(choice->currentText(), u"取り込まない"_qs);
            choice->setFocus();
            QTest::keyClick(choice, Qt::Key_Down);
            QTest::keyClick(choice, Qt::Key_Down);
            // Two presses of Down reach the third entry, which fills only the fields that are
            // empty.
            QCOMPARE(choice->currentText(), u"空欄を補う"_qs);

            // Cards without a place of the book go to a new one, women unless the file says.
            QTest::mouseClick(d->Cmb_Place, Qt::LeftButton);
            // After the popup opens, one Down and Return pick the entry below the first, the
            // new-place item, which enables Txt_NewPlace.
            QTest::keyClick(d->Cmb_Place, Qt::Key_Down);
            QTest::keyClick(d->Cmb_Place, Qt::Key_Return);
            QCOMPARE(d->Cmb_Place->currentText(), u"（新しい場所）"_qs);
            QVERIFY(d->Txt_NewPlace->isEnabled());
            QTest::mouseClick(d->Txt_NewPlace, Qt::LeftButton);
            commitTextTo(d->Txt_NewPlace, QStringLiteral("オフ会"));
            QTest::mouseClick(d->Op_Female, Qt::LeftButton);
            // Only rows without CATEGORIES follow the new place; row 1 keeps 駅前 from its card.
            QCOMPARE(column(t, 4), (QStringList{u"オフ会"_qs, u"駅前"_qs, u"オフ会"_qs}));
            // Op_Female sets the sex for every row, including the look-alike; the store below
            // still keeps that person's own sex.
            QCOMPARE(column(t, 3), (QStringList{u"女"_qs, u"女"_qs, u"女"_qs}));
            QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
        });
        // Opening the menu item runs the import dialog modally, and the callback above drives it
        // from inside.
        clickMenuItem(w, "Mnu_Setting", w->Mnu_Import);

        // Exactly two boxes: a confirmation counting all 3 people with Yes as the default, then a
        // result reporting 2 added and 1 filled.
        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[0], u"3人を取り込みますがよろしいですか？"_qs,
                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        verifyBox(f->dialogs.boxes[1], u"2人を取り込みました。\n1人の空欄を補いました。"_qs,
                  QMessageBox::Information);

        const auto people = f->rows(QStringLiteral(
            "SELECT ID, NickName, Sex, ContactPositionCD, Name, Furigana, Handy, Bikou, "
            "InsertTime, Image0 FROM TB_MstData ORDER BY ID"));
        // The look-alike is filled in place, so there are 3 rows rather than 4.
        QCOMPARE(people.size(), 3);
        // たろう keeps what he had and gains the mobile number, with the date of the change.
        QCOMPARE(people[0].mid(0, 7), (QVariantList{1, u"たろう"_qs, 1, 1, u"山田 太郎"_qs,
                                                    u"やまだ たろう"_qs, u"090-1111-2222"_qs}));
        QCOMPARE(f->scalar(QStringLiteral("SELECT LastUpdateTime FROM TB_MstData WHERE ID = 1")),
                 QVariant(u"2026/12/13"_qs));
        // Sex 0 is the female choice. The place comes from CATEGORIES, the reading from the
        // phonetic fields, and the yearless birthday is moved into Bikou.
        QCOMPARE(people[1].mid(0, 8),
                 (QVariantList{2, u"いっちー"_qs, 0, 1, u"鈴木 一郎"_qs, u"すずき　いちろう"_qs,
                               u""_qs, u"誕生日：5月5日"_qs}));
        QCOMPARE(people[1][8], QVariant(u"2026/12/13"_qs));
        // Image0 holds the path of the copied photo, not the image data itself.
        const QString photo = people[1][9].toString();
        QCOMPARE(QFileInfo(photo).dir().path(), f->path(QStringLiteral("photos")));
        QFile stored(photo);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), png);
        // The new place's code is whatever the import assigned, so it is looked up by name before
        // the comparison.
        const QVariant offCode = f->scalar(QStringLiteral(
            "SELECT ContactPositionCD FROM TB_ContactPosition WHERE ContactPositionNM = 'オフ会'"));
        QVERIFY(offCode.isValid());
        QCOMPARE(people[2].mid(1, 4), (QVariantList{u"花子"_qs, 0, offCode, u"佐藤　花子"_qs}));
        // The third person has no reading in the file, so the dictionary suggestion must have been
        // stored.
        QVERIFY(!people[2][5].toString().isEmpty());

        // The list shows them now.
        QTRY_COMPARE(w->Lst_ID.size(), 1); // the men of every place: たろう
        // The main window's place combo box lists the new place without a restart.
        QVERIFY(w->Cmb_ContactPosition->findText(u"オフ会"_qs) >= 0);
    }

    // A person without a nickname cannot come in until one is typed in the preview.
    void nicknameTypedInThePreview()
    {
        // A CSV in UTF-8 with a byte order mark and a header of Japanese column names; its one row
        // has an empty nickname and an empty name.
        const QByteArray csv = "\xEF\xBB\xBF\"ニックネーム\",\"性別\",\"名前\",\"出会った場所\"\r\n"
                               "\"\",\"女\",\"\",\"駅前\"\r\n";
        writeFile(files.filePath(QStringLiteral("noname.csv")), csv);
        startWithTaro();
        // Three answers, in order: Ok for the missing-nickname warning, Yes for the confirmation,
        // Ok for the result.
        f->dialogs.answer(QMessageBox::Ok);
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        whenOpens<Frm_Import>([&](Frm_Import* d) {
            const auto closeIfLeftOpen = qScopeGuard([d] {
                if (d->isVisible())
                    d->done(QDialog::Rejected);
            });
            d->openFolder(files.path());
            clickFile(d->BoxFile, QStringLiteral("noname.csv"));
            QTableWidget* t = d->Lst_Import;
            QCOMPARE(t->rowCount(), 1);
            QCOMPARE(t->item(0, 7)->text(),
                     u"ニックネームがありません。入力しないと取り込みません"_qs);
            // OK is refused while a row has no nickname: the warning is shown and the dialog stays
            // open.
            QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
            QCOMPARE(f->dialogs.boxes.size(), 1);
            verifyBox(f->dialogs.boxes[0],
                      u"ニックネームのない人がいます。\nニックネームを入力するか、ファイルから取り"
                      "除いてください。"_qs,
                      QMessageBox::Warning);
            // Typing on the selected row edits its nickname.
            const QRect cell = t->visualItemRect(t->item(0, 0));
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
            // F2 opens the cell's editor, a QLineEdit under the viewport, which QTRY_VERIFY waits
            // for.
            QTest::keyClick(t->viewport(), Qt::Key_F2);
            QLineEdit* editor = nullptr;
            QTRY_VERIFY((editor = t->viewport()->findChild<QLineEdit*>()) != nullptr);
            commitTextTo(editor, QStringLiteral("はな"));
            // Return ends the edit and writes the text into the cell.
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(t->item(0, 0)->text(), u"はな"_qs);
            QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
        });
        clickMenuItem(w, "Mnu_Setting", w->Mnu_Import);
        // mid(1) skips the earlier warning and checks the confirmation and result boxes that the
        // second OK brings.
        QCOMPARE(f->dialogs.texts().mid(1), (QStringList{u"1人を取り込みますがよろしいですか？"_qs,
                                                         u"1人を取り込みました。"_qs}));
        // The new person gets ID 2, sex 0 from "女" and place 1 from 駅前.
        QCOMPARE(f->rows(QStringLiteral("SELECT NickName, Sex, ContactPositionCD FROM TB_MstData "
                                        "WHERE ID = 2")),
                 (QList<QVariantList>{{u"はな"_qs, 0, 1}}));
    }

    // キャンセル during the writing leaves the book as it was, pictures included.
    void cancelLeavesTheBookAsItWas()
    {
        const QByteArray png = tinyPng();
        QByteArray many;
        // 400 cards, with a photo on every 50th (i = 0, 50, …, 350, 8 photos), so the store has
        // photos to undo when it is cancelled.
        for (int i = 0; i < 400; ++i) {
            many += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:人" + QByteArray::number(i) +
                    "\r\nNICKNAME:p" + QByteArray::number(i) + "\r\nCATEGORIES:駅前\r\n";
            if (i % 50 == 0)
                many += "PHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\n";
            many += "END:VCARD\r\n";
        }
        writeFile(files.filePath(QStringLiteral("many.vcf")), many);
        startWithTaro();
        // The callback runs when Yes is given. The zero-delay timer fires from the event loop
        // while the people are being written, finds the import dialog as the active modal widget
        // with its progress bar showing, and clicks Cancel.
        f->dialogs.answer(QMessageBox::Yes, [&] {
            // Pressed while the people are being written.
            QTimer::singleShot(0, [] {
                auto* d = qobject_cast<Frm_Import*>(QApplication::activeModalWidget());
                QVERIFY(d && d->Prg_Import->isVisible());
                QTest::mouseClick(d->Cmd_Cancel, Qt::LeftButton);
            });
        });
        // Ok answers the box reporting the cancellation.
        f->dialogs.answer(QMessageBox::Ok);
        whenOpens<Frm_Import>([&](Frm_Import* d) {
            const auto closeIfLeftOpen = qScopeGuard([d] {
                if (d->isVisible())
                    d->done(QDialog::Rejected);
            });
            d->openFolder(files.path());
            clickFile(d->BoxFile, QStringLiteral("many.vcf"));
            QCOMPARE(d->Lst_Import->rowCount(), 400);
            QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
            // After a cancelled store the dialog stays open; the second Cancel closes it.
            QVERIFY(d->isVisible());
            QTest::mouseClick(d->Cmd_Cancel, Qt::LeftButton);
        });
        clickMenuItem(w, "Mnu_Setting", w->Mnu_Import);
        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[1], u"取り込みを取り消しました。データベースは元のままです。"_qs,
                  QMessageBox::Information);
        // Only the one person from startWithTaro remains.
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(), 1);
        // Photos already copied before the cancel are removed, so the photo folder has no files.
        QCOMPARE(QDir(f->path(QStringLiteral("photos"))).entryList(QDir::Files), QStringList());
    }

    // The people the list shows, as vCard 3.0, in a file named by the user.
    void exportTheShownPeople()
    {
        // じろう is a man at a second place with a birthday. はなこ is a woman, so the list of men
        // leaves her out.
        f->addPlace(2, QStringLiteral("職場"));
        f->addContact({.id = 2,
                       .nickName = QStringLiteral("じろう"),
                       .sex = 1,
                       .place = 2,
                       .name = QStringLiteral("山田 次郎"),
                       .birthday = QStringLiteral("1990/04/01"),
                       .other = {}});
        f->addContact({.id = 3,
                       .nickName = QStringLiteral("はなこ"),
                       .sex = 0,
                       .place = 1,
                       .name = {},
                       .birthday = {},
                       .other = {}});
        startWithTaro();
        QCOMPARE(w->Lst_ID.size(), 2); // the men: たろう and じろう

        f->dialogs.answer(QMessageBox::Ok);
        whenOpens<Frm_ExportVCard>([&](Frm_ExportVCard* d) {
            const auto closeIfLeftOpen = qScopeGuard([d] {
                if (d->isVisible())
                    d->done(QDialog::Rejected);
            });
            // The option's label counts the people shown. Op_Selected is disabled because nobody
            // is selected in the list.
            QCOMPARE(d->Op_Shown->text(), u"一覧に表示している人（2人）"_qs);
            QVERIFY(!d->Op_Selected->isEnabled());
            d->openFolder(files.path());
            QTest::mouseClick(d->Op_Shown, Qt::LeftButton);
            QTest::mouseClick(d->Op_Version3, Qt::LeftButton);
            // selectAll lets the typed text replace the proposed name; the dialog appends ".vcf",
            // giving men.vcf.
            d->Txt_FileName->selectAll();
            QTest::keyClicks(d->Txt_FileName, QStringLiteral("men"));
            QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
        });
        clickMenuItem(w, "Mnu_Setting", w->Mnu_ExportVCard);
        const QString path = files.filePath(QStringLiteral("men.vcf"));
        // The message shows the path with native separators.
        verifyBox(f->dialogs.boxes.value(0),
                  u"2人をファイル「"_qs + QDir::toNativeSeparators(path) +
                      u"」に書き出しました。"_qs,
                  QMessageBox::Information);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is read back with the program's own vCard reader.
        const VCard::ReadResult read = VCard::read(file.readAll());
        QCOMPARE(read.cards.size(), 2);
        QStringList nicknames;
        for (const VCard::Card& card : read.cards) {
            QCOMPARE(card.version, u"3.0"_qs);
            nicknames << card.first(QStringLiteral("NICKNAME"))->value;
        }
        QCOMPARE(nicknames, (QStringList{u"じろう"_qs, u"たろう"_qs}));
        // A stored birthday with slashes is written in the dashed vCard form, and the place name
        // goes out as CATEGORIES.
        QCOMPARE(read.cards[0].first(QStringLiteral("BDAY"))->value, u"1990-04-01"_qs);
        // Row 0 is じろう, so its CATEGORIES carries his place, 職場.
        QCOMPARE(read.cards[0].first(QStringLiteral("CATEGORIES"))->value, u"職場"_qs);

        // Writing over it again asks first; No keeps the file.
        f->dialogs.answer(QMessageBox::No);
        whenOpens<Frm_ExportVCard>([&](Frm_ExportVCard* d) {
            const auto closeIfLeftOpen = qScopeGuard([d] {
                if (d->isVisible())
                    d->done(QDialog::Rejected);
            });
            d->openFolder(files.path());
            clickFile(d->BoxFile, QStringLiteral("men.vcf"));
            // Clicking an existing file copies its name into Txt_FileName.
            QCOMPARE(d->Txt_FileName->text(), u"men.vcf"_qs);
            // OK on an existing name asks first, with No as the default. The queued No keeps both
            // the file and the dialog, so Cancel closes it.
            QTest::mouseClick(d->Cmd_OK, Qt::LeftButton);
            QVERIFY(d->isVisible());
            QTest::mouseClick(d->Cmd_Cancel, Qt::LeftButton);
        });
        clickMenuItem(w, "Mnu_Setting", w->Mnu_ExportVCard);
        verifyBox(f->dialogs.boxes.value(1),
                  u"ファイル「"_qs + QDir::toNativeSeparators(path) +
                      u"」はすでにあります。置き換えますか？"_qs,
                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    }
};

QTEST_MAIN(TstImport)
#include "tst_import.moc"
