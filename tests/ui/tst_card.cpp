/*
 * Checks the main window's contact card: what Frm_Main::ShowContactCard puts into its labels, text
 * boxes and three photo boxes for a stored person, and how a photo that is gone, unreadable or too
 * large for a plain decode is handled, both in the stored row and in the messages shown. Each test
 * adds places and people through an AppFixture made in init for the day 1999/04/13, starts the
 * program through start(), then shows a person by a direct call or by a click on the list. Message
 * boxes are answered in advance through the fixture's queued answers and read back afterwards, and
 * stored rows are read back with SQL. cleanup closes any enlarged-photo window before checking
 * that nothing is left over, and PhotoRepair::forgetReported is called where a test relies on a
 * message that is given only once.
 */
#include "TestSupport.h"

#include "core/Clock.h"
#include "platform/Twips.h"
#include "ui/PhotoRepair.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"
#include "ui/main/Frm_View.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The warning expected when a photo's file no longer exists; the missing-photo tests compare each
// recorded box against this text.
const QString Missing =
    QStringLiteral("ファイルが削除されているか移動しています。\nデータを修正します。");

// Colour of the centre pixel of the label's pixmap, or an invalid QColor when the label has none;
// for a 40 × 30 picture that is the pixel at (20, 15). The tests fill each picture with one
// colour, so one pixel stands for the whole picture.
QColor centreColour(const QLabel* label)
{
    const QImage img = label->pixmap().toImage();
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

// A 24-bit BMP of a size that Qt refuses to decode under its default 128 MB limit.
QString makeHugeBmp(const QString& path, int width, int height)
{
    // Each BMP row is padded to a multiple of 4 bytes: for width 6000, 18000 bytes already are, so
    // rowBytes is 18000; for width 5 it would be (15 + 3) & ~3 = 16.
    const int rowBytes = (width * 3 + 3) & ~3;
    // For 6000 × 6000 this is 108,000,000 bytes of pixel data; decoded at 4 bytes per pixel the
    // image would need 144,000,000 bytes.
    const quint32 dataSize = quint32(rowBytes) * quint32(height);
    // The 14-byte file header followed by the 40-byte BITMAPINFOHEADER, zero except for the fields
    // set below; put32 stores each value little-endian, low byte first.
    QByteArray header(54, '\0');
    auto put32 = [&header](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char((v >> (8 * i)) & 0xff);
    };
    header[0] = 'B';
    header[1] = 'M';
    // Total file size, then the offset of the pixel data, which starts right after the 54-byte
    // header.
    put32(2, 54 + dataSize);
    put32(10, 54);
    // Size of the info header (40), then the width and a positive height, which makes the rows
    // bottom-up.
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    // One colour plane and 24 bits per pixel; only the low byte of each 16-bit field is set, since
    // the high byte is already zero.
    header[26] = 1;
    header[28] = 24;
    // Size of the pixel data; the compression field at offset 30 stays zero, meaning uncompressed
    // rows.
    put32(34, dataSize);
    QFile file(path);
    // qFatal ends the whole test process, since this helper has no way to return a failed check to
    // the calling test.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(header);
    // Every byte 0x40, so each pixel is grey (0x40, 0x40, 0x40), the colour
    // photosThatAreThereKeepTheirPaths expects at the centre of the shown box.
    const QByteArray row(rowBytes, char(0x40));
    for (int y = 0; y < height; ++y)
        file.write(row);
    return path;
}

} // namespace

// Test case for the contact card; every test slot runs between init and cleanup with a fresh
// fixture, so no data, setting or window carries over from one test to the next.
class TstCard : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    Frm_Main* w = nullptr;

    // Stores the Startup/Sex setting as "3" before the program starts, then starts it and keeps
    // the main window it returns; each test calls this after adding its people, so the list is
    // built from them.
    void start()
    {
        f->setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
        w = f->start();
        QVERIFY(w);
    }

private slots:
    // Fixes the day at 1999/04/13, against which every age and update date below is checked, and
    // adds place 3, which every person in this file refers to.
    void init()
    {
        f = std::make_unique<AppFixture>(QDate(1999, 4, 13));
        f->addPlace(3, QStringLiteral("駅前のカフェ"));
    }
    void cleanup()
    {
        // An enlarged-photo window can outlive the main window (see enlargedPhoto), so it is
        // closed here, and qWait(0) lets the close be processed before the leftover check runs.
        if (Frm_View* v = Frm_View::current()) {
            v->close();
            QTest::qWait(0);
        }
        verifyNothingLeftOver(*f);
        f.reset();
    }

    // Ages on 1999/04/13: a birthday of 1980/04/13 gives 19, one on 1980/04/14 gives 18 because it
    // has not come yet this year; a person born in 1999 or later, an unreadable text and an empty
    // one show no age at all.
    void age_data()
    {
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("age");
        QTest::newRow("earlier month") << "1980/03/25"
                                       << "19歳";
        QTest::newRow("on the birthday") << "1980/04/13"
                                         << "19歳";
        QTest::newRow("the day after today") << "1980/04/14"
                                             << "18歳";
        QTest::newRow("later month") << "1980/05/01"
                                     << "18歳";
        QTest::newRow("born this year") << "1999/01/01"
                                        << "";
        QTest::newRow("in the future") << "2005/01/01"
                                       << "";
        // The era form must give the same age as 1980/03/25, and the birthday label still shows it
        // as typed, because the label shows the stored text.
        QTest::newRow("era form") << "昭和55年3月25日"
                                  << "19歳";
        QTest::newRow("not a date") << "そのうち"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void age()
    {
        QFETCH(QString, birthday);
        f->addContact(
            {.id = 1, .nickName = QStringLiteral("みか"), .place = 3, .birthday = birthday});
        Clock::setToday(QDate(1999, 4, 12)); // no birthday box at start
        start();
        // The day is moved to the test day only after start, so the card shown below is computed
        // for 1999/04/13.
        Clock::setToday(QDate(1999, 4, 13));
        w->ShowContactCard(1);
        QTEST(w->Lab_Age->text(), "age");
        // The birthday label shows the stored text behind its caption, and nothing at all, caption
        // included, when the text is empty.
        QCOMPARE(w->Lab_Birth->text(),
                 birthday.isEmpty() ? QString() : QStringLiteral("誕生日：") + birthday);
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("みか"));
    }

    // A postal code is shown after 〒 and a blank and is followed by a blank and the address; with
    // no address the trailing blank remains, and with no postal code only the address is shown.
    void address_data()
    {
        QTest::addColumn<QString>("yubin");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both") << "123-4567"
                              << "東京都千代田区1-1"
                              << "〒 123-4567 東京都千代田区1-1";
        QTest::newRow("postal code only") << "123-4567"
                                          << ""
                                          << "〒 123-4567 ";
        QTest::newRow("address only") << ""
                                      << "大阪市北区\n梅田2-2"
                                      << "大阪市北区\n梅田2-2";
        // CR LF pairs in stored text are shown as single line feeds.
        QTest::newRow("lines broken as the earlier versions stored them") << ""
                                                                          << "大阪市北区\r\n梅田2-2"
                                                                          << "大阪市北区\n梅田2-2";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    void address()
    {
        QFETCH(QString, yubin);
        QFETCH(QString, address);
        f->addContact(
            {.id = 1,
             .place = 3,
             .other = {{QStringLiteral("Yubin"), yubin}, {QStringLiteral("Address"), address}}});
        start();
        w->ShowContactCard(1);
        QTEST(w->Txt_Address->toPlainText(), "shown");
    }

    void fullCardThenEmptyOne()
    {
        // Every field of person 1 is filled while person 2 has only a nickname, sex and place, so
        // showing 2 after 1 proves that each field of the card is cleared rather than left over
        // from the previous person.
        const QString photo = makePicture(f->path(QStringLiteral("a.jpg")), {64, 48}, Qt::red);
        f->addContact(
            {.id = 1,
             .nickName = QStringLiteral("ぜんぶ"),
             .sex = 0,
             .place = 3,
             .name = QStringLiteral("佐藤 美香"),
             .birthday = QStringLiteral("1980/03/25"),
             .other = {{QStringLiteral("ContactEtc"), QStringLiteral("隣の席")},
                       {QStringLiteral("Furigana"), QStringLiteral("さとう みか")},
                       {QStringLiteral("Tel"), QStringLiteral("03-1234-5678")},
                       {QStringLiteral("PHS"), QStringLiteral("070-1111-2222")},
                       {QStringLiteral("PB"), QStringLiteral("020-333-4444")},
                       {QStringLiteral("Handy"), QStringLiteral("090-5555-6666")},
                       {QStringLiteral("Yubin"), QStringLiteral("100-0001")},
                       {QStringLiteral("Address"), QStringLiteral("千代田1-1")},
                       {QStringLiteral("MailAddress"), QStringLiteral("mika@example.jp")},
                       {QStringLiteral("MailAddress2"), QStringLiteral("m2@example.jp")},
                       {QStringLiteral("HP"), QStringLiteral("https://example.jp/mika")},
                       {QStringLiteral("HP2"), QStringLiteral("https://example.jp/2")},
                       {QStringLiteral("Bikou"), QStringLiteral("メモ\n二行目")},
                       {QStringLiteral("Image1"), photo},
                       {QStringLiteral("InsertTime"), QStringLiteral("1998/01/02")},
                       {QStringLiteral("LastUpdateTime"), QStringLiteral("1999/03/04")}}});
        f->addContact({.id = 2, .nickName = QStringLiteral("から"), .sex = 1, .place = 3});
        start();
        w->ShowContactCard(1);
        // Each label paired with the text expected for person 1; the same list is reused below to
        // check that showing person 2 empties them.
        const QList<std::pair<QLabel*, QString>> full = {
            {w->Lab_NickName, QStringLiteral("ぜんぶ")},
            {w->Lab_SEX, QStringLiteral("♀")},
            {w->Lab_Age, QStringLiteral("19歳")},
            {w->Lab_InsertTime, QStringLiteral("データ作成日：1998/01/02")},
            {w->Lab_Birth, QStringLiteral("誕生日：1980/03/25")},
            {w->Lab_LastUpdateTime, QStringLiteral("最終更新日：1999/03/04")},
            {w->Lab_ContactPosition, QStringLiteral("駅前のカフェ：")},
            {w->Lab_ContactEtc, QStringLiteral("隣の席")},
            {w->Lab_Furigana, QStringLiteral("さとう みか")},
            {w->Lab_Name, QStringLiteral("佐藤 美香")},
            {w->Lab_Tel, QStringLiteral("03-1234-5678")},
            {w->Lab_PHS, QStringLiteral("070-1111-2222")},
            {w->Lab_PB, QStringLiteral("020-333-4444")},
            {w->Lab_Handy, QStringLiteral("090-5555-6666")},
            {w->Lab_MailAddress, QStringLiteral("mika@example.jp")},
            {w->Lab_MailAddress2, QStringLiteral("m2@example.jp")},
            {w->Lab_HP, QStringLiteral("https://example.jp/mika")},
            {w->Lab_HP2, QStringLiteral("https://example.jp/2")},
        };
        for (const auto& [label, text] : full)
            QCOMPARE(label->text(), text);
        QCOMPARE(w->Txt_Bikou->toPlainText(), QStringLiteral("メモ\n二行目"));
        // JPEG is lossy, so only a near-red centre is required rather than the exact colour.
        const QColor shown = centreColour(w->Ima_Syasin[1]); // JPEG: nearly red
        QVERIFY(shown.red() > 240 && shown.green() < 16 && shown.blue() < 16);
        // The shown pixmap takes the photo box's size, not the file's 64 × 48.
        QCOMPARE(w->Ima_Syasin[1]->pixmap().size(), Frm_Main::photoBoxSize());
        QCOMPARE(f->state.PhotoPath[1], photo);

        w->ShowContactCard(2);
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("から"));
        QCOMPARE(w->Lab_SEX->text(), QStringLiteral("♂"));
        QCOMPARE(w->Lab_ContactPosition->text(), QStringLiteral("駅前のカフェ："));
        for (const auto& [label, text] : full) {
            // Nickname, sex and place are set for person 2 as well, so those three are the only
            // labels skipped; sex 1 shows ♂ where sex 0 showed ♀.
            if (label != w->Lab_NickName && label != w->Lab_SEX && label != w->Lab_ContactPosition)
                QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName()));
        }
        QVERIFY(w->Txt_Address->toPlainText().isEmpty());
        QVERIFY(w->Txt_Bikou->toPlainText().isEmpty());
        // Slot 1's pixmap and its remembered path are both cleared when the next person has no
        // photo there.
        QVERIFY(w->Ima_Syasin[1]->pixmap().isNull());
        QVERIFY(f->state.PhotoPath[1].isEmpty());
    }

    // A person whose place code names no place is still shown, with an empty place; only a
    // person who is gone leaves the card empty.
    void personGoneLeavesTheCardEmpty()
    {
        // Place 8 is never added, so person 2 names a place that does not exist; id 42 is never
        // added at all.
        f->addContact({.id = 1, .nickName = QStringLiteral("みか"), .place = 3});
        f->addContact({.id = 2,
                       .nickName = QStringLiteral("場所なし"),
                       .place = 8,
                       .name = QStringLiteral("本名")});
        start();
        // Person 1 is shown before each case, so an empty or partly empty card below can only come
        // from clearing, not from a card that was never filled.
        w->ShowContactCard(1);
        w->ShowContactCard(2); // its meeting place does not exist
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("場所なし"));
        QCOMPARE(w->Lab_Name->text(), QStringLiteral("本名"));
        QVERIFY(w->Lab_ContactPosition->text().isEmpty());
        w->ShowContactCard(1);
        w->ShowContactCard(42); // deleted meanwhile
        QVERIFY(w->Lab_NickName->text().isEmpty());
    }

    void selectingARowShowsTheCard()
    {
        // Row 1 of the list is expected to be person 9, the second one added.
        f->addContact({.id = 7, .nickName = QStringLiteral("あや"), .place = 3});
        f->addContact({.id = 9, .nickName = QStringLiteral("いお"), .place = 3});
        start();
        w->Lst_Name->setCurrentRow(1);
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("いお"));
        // Changing the filter keeps the card.
        w->Cmd_SEX->click();
        w->Cmd_SEX->click();
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("いお"));
    }

    void headingsAreBoldOnceAPersonIsShown()
    {
        f->addContact({.id = 7,
                       .nickName = QStringLiteral("あや"),
                       .place = 3,
                       .birthday = QStringLiteral("1980/1/2"),
                       .other = {{QStringLiteral("ContactEtc"), QStringLiteral("二次会")}}});
        start();
        // The window is shown and exposed so that the click below is a real mouse click on the
        // row's rectangle.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto* list = w->findChild<ContactList*>(QStringLiteral("Lst_Name"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
        QCOMPARE(w->Lab_NickName->text(), QStringLiteral("あや"));
        for (QLabel* l :
             {w->Lab_NickName, w->Lab_Age, w->Lab_SEX, w->Lab_ContactPosition, w->Lab_ContactEtc}) {
            QVERIFY2(l->font().bold(), qPrintable(l->objectName()));
        }
        // The real name keeps its normal weight, unlike the headings.
        QVERIFY(!w->Lab_Name->font().bold());
    }

    // Which of the three photo slots have their file present; every slot gets a path stored either
    // way.
    void missingPhotos_data()
    {
        QTest::addColumn<QList<bool>>("present");
        QTest::newRow("second gone") << QList<bool>{true, false, true};
        QTest::newRow("all three gone") << QList<bool>{false, false, false};
    }
    void missingPhotos()
    {
        QFETCH(QList<bool>, present);
        // Slot i gets a 40 × 30 picture of colours[i] only when present[i] is true; its path is
        // stored in Image{i} in both cases.
        const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue};
        QHash<QString, QVariant> other = {
            {QStringLiteral("LastUpdateTime"), QStringLiteral("1998/12/31")}};
        for (int i = 0; i < 3; ++i) {
            const QString path = f->path(QStringLiteral("p%1.bmp").arg(i));
            if (present[i])
                makePicture(path, {40, 30}, colours[i]);
            other[QStringLiteral("Image%1").arg(i)] = path;
        }
        f->addContact({.id = 5, .place = 3, .other = other});
        start();
        // One warning is expected per missing file: "second gone" queues one Ok answer, "all three
        // gone" queues three, all before the card is shown.
        const int gone = int(present.count(false));
        for (int i = 0; i < gone; ++i)
            f->dialogs.answer(QMessageBox::Ok);
        w->ShowContactCard(5);
        QCOMPARE(f->dialogs.boxes.size(), gone);
        for (const RecordedBox& b : f->dialogs.boxes)
            verifyBox(b, Missing, QMessageBox::Warning);
        const auto row = f->rows(QStringLiteral(
            "SELECT Image0, Image1, Image2, LastUpdateTime FROM TB_MstData WHERE ID = 5"));
        for (int i = 0; i < 3; ++i) {
            // A missing file's column is emptied both in the stored row and in the remembered
            // paths; a present one keeps its path and shows its exact colour, since BMP is
            // lossless.
            QCOMPARE(row[0][i].toString().isEmpty(), !present[i]);
            QCOMPARE(f->state.PhotoPath[size_t(i)].isEmpty(), !present[i]);
            if (present[i])
                QCOMPARE(centreColour(w->Ima_Syasin[size_t(i)]), colours[i]);
            else
                QVERIFY(w->Ima_Syasin[size_t(i)]->pixmap().isNull());
        }
        // Emptying a column stamps the stored row with today's date, while the card's label keeps
        // the date it was shown with.
        QCOMPARE(row[0][3].toString(), QStringLiteral("1999/04/13"));
        // The card keeps the date it showed.
        QCOMPARE(w->Lab_LastUpdateTime->text(), QStringLiteral("最終更新日：1998/12/31"));
        // A hostile path is a bound value like any other: the next showing asks nothing.
        w->ShowContactCard(5);
        // The emptied paths are not looked at again, so the count of boxes stays where it was.
        QCOMPARE(f->dialogs.boxes.size(), gone);
    }

    // Only a file that is really gone is taken out of the stored row. A file that is there but
    // cannot be shown, or lies where nothing can be looked up now, keeps its path; the user is
    // told once, by a message that names it; a picture too large for a plain decode is shown.
    void photosThatAreThereKeepTheirPaths_data()
    {
        // kind selects how the photo path is prepared; shown says whether the box gets a picture;
        // kept says whether the stored path and update date stay as they were.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("kept");
        QTest::newRow("gone from its folder") << "gone" << false << false;
        QTest::newRow("folder not there (drive not mounted)") << "no folder" << false << true;
        QTest::newRow("folder not readable") << "unreadable folder" << false << true;
        QTest::newRow("not a picture") << "text" << false << true;
        QTest::newRow("a FIFO") << "fifo" << false << true;
        QTest::newRow("a folder") << "folder" << false << true;
        QTest::newRow("BMP over the decoder's limit") << "huge bmp" << true << true;
    }
    void photosThatAreThereKeepTheirPaths()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        QFETCH(bool, kept);
        // The once-only reporting is reset so that a message given in an earlier row cannot hide
        // this row's message.
        PhotoRepair::forgetReported();
        QString path = f->path(QStringLiteral("photo.bmp"));
        if (kind == u"no folder") {
            // A path inside a folder that is never created.
            path = f->path(QStringLiteral("media/stick/photo.bmp"));
        } else if (kind == u"text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is a note, not a picture");
        } else if (kind == u"fifo") {
            // A FIFO exists as a file but cannot be read as a picture; mkfifo must succeed for the
            // row to mean anything.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == u"huge bmp") {
            // A 6000 × 6000 grey BMP whose 108,000,000 bytes of pixel data must still end up on
            // screen.
            makeHugeBmp(path, 6000, 6000);
        } else if (kind == u"unreadable folder") {
            // Mode 0 does not stop the root user from reading the folder, so the row would prove
            // nothing when run as root.
            if (::geteuid() == 0)
                QSKIP("root reads every folder; scripts/test runs this as an ordinary user too");
            QVERIFY(QDir().mkdir(f->path(QStringLiteral("private"))));
            path = makePicture(f->path(QStringLiteral("private/photo.bmp")), {40, 30}, Qt::red);
            QVERIFY(::chmod(QFile::encodeName(f->path(QStringLiteral("private"))).constData(), 0) ==
                    0);
        }
        // Gives the private folder mode 0700 back at the end of every row, whether the checks
        // passed or not, so the folder is readable again afterwards.
        auto giveBack = qScopeGuard([&] {
            ::chmod(QFile::encodeName(f->path(QStringLiteral("private"))).constData(), 0700);
        });
        f->addContact(
            {.id = 1,
             .nickName = QStringLiteral("写真の人"),
             .place = 3,
             .other = {{QStringLiteral("Image1"), path},
                       {QStringLiteral("LastUpdateTime"), QStringLiteral("1998/12/31")}}});
        start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto* list = w->findChild<ContactList*>(QStringLiteral("Lst_Name"));
        // An Ok answer is queued only where a message is expected; a picture that is shown must
        // raise none.
        if (!shown)
            f->dialogs.answer(QMessageBox::Ok);
        // Clicks the centre of the first row, found through the view's own model index.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        // Slot 1's photo box, looked up by its object name.
        auto* box = w->findChild<QLabel*>(QStringLiteral("Ima_Syasin_1"));
        QCOMPARE(!box->pixmap().isNull(), shown);
        if (shown)
            QCOMPARE(centreColour(box), QColor(0x40, 0x40, 0x40));
        const auto row =
            f->rows(QStringLiteral("SELECT Image1, LastUpdateTime FROM TB_MstData WHERE ID = 1"));
        // Only the "gone" row empties the path and stamps today's date; every other kind leaves
        // the stored row exactly as it was.
        QCOMPARE(row[0][0].toString(), kept ? path : QStringLiteral(""));
        QCOMPARE(row[0][1].toString(),
                 kept ? QStringLiteral("1998/12/31") : QStringLiteral("1999/04/13"));
        if (shown) {
            QVERIFY(f->dialogs.boxes.isEmpty());
            return;
        }
        QCOMPARE(f->dialogs.boxes.size(), 1);
        // A kept path gets the message that names the file; a gone one gets the general
        // missing-file warning.
        verifyBox(f->dialogs.boxes[0],
                  kept ? QStringLiteral("写真のファイル「") + path +
                             QStringLiteral("」を表示できません。\n画像として読み込めないか、大き"
                                            "すぎるか、今は読めない場所にあります。データは変更"
                                            "しません。")
                       : Missing,
                  QMessageBox::Warning);
        // Told once: showing the person again asks nothing more.
        w->ShowContactCard(1);
        QCOMPARE(f->dialogs.boxes.size(), 1);
    }

    void enlargedPhoto()
    {
        // A 300 × 200 picture in slot 0 and a smaller one in slot 2 whose file name holds an
        // apostrophe, a blank and a '#'; slot 1 stays empty.
        const QString first =
            makePicture(f->path(QStringLiteral("big.bmp")), {300, 200}, Qt::yellow);
        const QString second =
            makePicture(f->path(QStringLiteral("o'ther #1.jpg")), {90, 60}, Qt::cyan);
        f->addContact(
            {.id = 1,
             .place = 3,
             .other = {{QStringLiteral("Image0"), first}, {QStringLiteral("Image2"), second}}});
        start();
        // The main window is moved away from the screen's corner, so a view found at (0, 0) is not
        // sitting where the main window is.
        w->move(400, 300);
        w->ShowContactCard(1);

        QTest::mouseClick(w->Ima_Syasin[1], Qt::LeftButton); // an empty slot opens nothing
        // The click on the empty slot still records slot 1 as the chosen photo index.
        QCOMPARE(f->state.PhotoIndex, qint16(1));
        QVERIFY(!Frm_View::current());

        QTest::mouseClick(w->Ima_Syasin[0], Qt::LeftButton);
        Frm_View* v = Frm_View::current();
        QVERIFY(v);
        QVERIFY(v->isVisible());
        // The view has no parent widget, which lets it stay open after the main window closes
        // below.
        QVERIFY(!v->parentWidget());
        QCOMPARE(v->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00　～　画像原寸表示　～"));
        QCOMPARE(v->frameGeometry().topLeft(), QPoint(0, 0));
        // The frame is the picture's size plus a margin given in twips and converted by
        // Twips::size; the picture itself sits Twips::toPx(45) from the left edge.
        QCOMPARE(v->frameGeometry().size(), QSize(300, 200) + Twips::size(200, 400));
        QCOMPARE(v->Img->pixmap().size(), QSize(300, 200));
        QCOMPARE(v->Img->pos(), QPoint(Twips::toPx(45), 0));

        // A second click only brings the open window forward, with its first picture.
        QTest::mouseClick(w->Ima_Syasin[2], Qt::LeftButton);
        // The click records slot 2, yet the open view keeps slot 0's 300 × 200 picture.
        QCOMPARE(f->state.PhotoIndex, qint16(2));
        QCOMPARE(Frm_View::current(), v);
        QCOMPARE(v->Img->pixmap().size(), QSize(300, 200));

        // It outlives the main window; a click on the picture closes it.
        f->closeWindow();
        QVERIFY(v->isVisible());
        QTest::mouseClick(v->Img, Qt::LeftButton);
        // qWait(0) lets the view's close be processed before checking that no view remains.
        QTest::qWait(0);
        QVERIFY(!Frm_View::current());
        QVERIFY(f->dialogs.boxes.isEmpty());
    }

    void unreadablePictureOpensNothing()
    {
        const QString photo = makePicture(f->path(QStringLiteral("a.bmp")), {40, 30}, Qt::red);
        f->addContact({.id = 1, .place = 3, .other = {{QStringLiteral("Image0"), photo}}});
        start();
        w->ShowContactCard(1);
        // The picture is overwritten with text after the card has shown it, so the click on the
        // slot meets a file that exists but no longer decodes.
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a picture any more");
        file.close();
        f->dialogs.answer(QMessageBox::Ok);
        QTest::mouseClick(w->Ima_Syasin[0], Qt::LeftButton);
        QVERIFY(!Frm_View::current());
        // The file is there: it keeps its path, and the message says so.
        verifyBox(f->dialogs.boxes.value(0),
                  QStringLiteral("写真のファイル「") + photo +
                      QStringLiteral("」を表示できません。\n画像として読み込めないか、大きすぎる"
                                     "か、今は読めない場所にあります。データは変更しません。"),
                  QMessageBox::Warning);
        // The stored path is unchanged after the message.
        QCOMPARE(f->scalar(QStringLiteral("SELECT Image0 FROM TB_MstData WHERE ID = 1")).toString(),
                 photo);
    }
};

QTEST_MAIN(TstCard)
#include "tst_card.moc"
