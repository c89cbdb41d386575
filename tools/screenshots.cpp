// Renders every window of the program with sample data into PNG files for the README.
// Usage: screenshots OUTPUT_FOLDER
#include "../tests/sync/RadicaleServer.h"
#include "TestSupport.h"
#include "core/NameReadings.h"
#include "db/ReadingSuggester.h"
#include "ui/about/Frm_About.h"
#include "ui/birthdays/Frm_Birthdays.h"
#include "ui/editor/Frm_R.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"
#include "ui/main/Frm_View.h"
#include "ui/maintenance/Frm_Disk.h"
#include "ui/places/Frm_ContactPosition.h"
#include "ui/preferences/Frm_Set.h"
#include "ui/sync/Frm_SyncAccount.h"
#include "ui/sync/Frm_SyncConflicts.h"

#include "ui/editor/Frm_Setting.h"
#include "ui/exchange/Frm_Import.h"
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <QLineEdit>

#include <QPainter>
#include <cmath>

#include "platform/UiFont.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextStream>
#include <QTranslator>
#include <QTreeWidget>

namespace
{

// Sample photos, painted here: a landscape, a sea view and a flower bed.
QString paintPhoto(const AppFixture& f, int kind)
{
    // Paints one 480 by 360 sample photo and saves it as a JPEG in the fixture's folder. The kind
    // picks the scene and also indexes the three sky colours, so it must be 0, 1 or 2: 0 gives a
    // sun over two hills, 1 a sun setting into the sea with a boat, and any other value a bed of
    // flowers.
    QImage img(480, 360, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The sky fades from the scene's top colour at the top edge to white at the bottom edge, over
    // the full 360 pixel height.
    QLinearGradient sky(0, 0, 0, 360);
    const QColor tops[] = {QColor(90, 160, 230), QColor(250, 170, 90), QColor(160, 210, 250)};
    sky.setColorAt(0, tops[kind]);
    sky.setColorAt(1, Qt::white);
    p.fillRect(img.rect(), sky);
    if (kind == 0) {
        p.setBrush(QColor(250, 220, 80));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(380, 80), 40, 40);
        p.setBrush(QColor(70, 120, 80));
        p.drawPolygon(QPolygonF({QPointF(0, 360), QPointF(150, 150), QPointF(300, 360)}));
        p.setBrush(QColor(50, 100, 70));
        p.drawPolygon(QPolygonF({QPointF(180, 360), QPointF(340, 170), QPointF(480, 360)}));
    } else if (kind == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(240, 120, 60));
        // The sun is centred on y 210, the top edge of the sea drawn next. Because the sea is
        // painted afterwards, it covers the lower half of the disc and leaves a setting sun.
        p.drawEllipse(QPointF(240, 210), 55, 55);
        p.setBrush(QColor(30, 80, 150));
        p.drawRect(0, 210, 480, 150);
        p.setBrush(QColor(60, 40, 30));
        // A trapezoid on the sea, wider at the top (x 90 to 170) than at the bottom (x 110 to
        // 150), drawn last so it sits over the water.
        p.drawPolygon(
            QPolygonF({QPointF(90, 280), QPointF(170, 280), QPointF(150, 300), QPointF(110, 300)}));
    } else {
        // Grass from y 250 down to the bottom edge; the flowers drawn after it stand on top of it.
        p.fillRect(0, 250, 480, 110, QColor(90, 160, 70));
        const QColor petals[] = {QColor(230, 80, 120), QColor(250, 200, 60), QColor(240, 240, 250)};
        for (int i = 0; i < 9; ++i) {
            // Nine flowers 50 pixels apart, from x 40 to x 440. Their centres step down in three
            // rows through i % 3, at y 230, 255 and 280, and i % 3 also picks the petal colour.
            // For example, i = 4 gives a centre at (240, 255) in the second colour.
            const QPointF c(40 + i * 50, 230 + (i % 3) * 25);
            p.setPen(QPen(QColor(40, 120, 40), 4));
            p.drawLine(c, c + QPointF(0, 80));
            p.setPen(Qt::NoPen);
            p.setBrush(petals[i % 3]);
            // Six petals about 1.047 radians (roughly 60 degrees) apart on a 14 pixel circle
            // around the centre. For k = 1 the petal's centre is offset by about (7.0, 12.1).
            for (int k = 0; k < 6; ++k)
                p.drawEllipse(c + QPointF(14 * std::cos(k * 1.047), 14 * std::sin(k * 1.047)), 9,
                              9);
            // The yellow heart is drawn after the petals so that it covers their inner ends.
            p.setBrush(QColor(250, 230, 120));
            p.drawEllipse(c, 7, 7);
        }
    }
    // The painter has to finish with the image before the image is saved.
    p.end();
    // The file is named after the kind, as photo0.jpg to photo2.jpg. The path is returned so that
    // the caller can store it in a contact's image field.
    const QString path = f.path(QStringLiteral("photo%1.jpg").arg(kind));
    img.save(path, "JPEG", 90);
    return path;
}

// Fills the fixture with four places, ids 1 to 4, and ten people whose place field points at those
// ids.
void addSampleData(const AppFixture& f)
{
    f.addPlace(1, QStringLiteral("大学のサークル"));
    f.addPlace(2, QStringLiteral("前の職場"));
    f.addPlace(3, QStringLiteral("オンラインゲーム"));
    f.addPlace(4, QStringLiteral("英会話教室"));
    // Each row holds the id, nickname, sex as 0 or 1, place id, full name, reading and birthday.
    // Id 3 has an empty name and reading, and id 7's birthday has no year, so the windows also
    // show those cases.
    struct Person {
        int id;
        const char* nick;
        int sex;
        int place;
        const char* name;
        const char* furigana;
        const char* birthday;
    };
    const Person people[] = {
        {1, "みか", 0, 1, "佐藤 美香", "さとう みか", "1985/03/25"},
        {2, "ケンジ", 1, 2, "鈴木 健二", "すずき けんじ", "1979/11/02"},
        {3, "ゆうき", 1, 3, "", "", "1999/12/24"},
        {4, "あきら", 1, 1, "高橋 明", "たかはし あきら", "1990/07/14"},
        {5, "なおみ", 0, 4, "田中 直美", "たなか なおみ", "1988/01/30"},
        {6, "たくや", 1, 2, "伊藤 拓也", "いとう たくや", "1983/05/05"},
        {7, "Tom", 1, 4, "トム・ブラウン", "とむ ぶらうん", "1月5日"},
        {8, "しょうた", 1, 3, "渡辺 翔太", "わたなべ しょうた", "1995/09/09"},
        {9, "まい", 0, 1, "山本 舞", "やまもと まい", "2001/01/08"},
        {10, "さき", 0, 2, "中村 咲", "なかむら さき", "1987/12/18"},
    };
    // The C string literals are UTF-8, so each one is converted with fromUtf8 before it goes into
    // the ContactRow.
    for (const Person& p : people) {
        ContactRow c;
        c.id = p.id;
        c.nickName = QString::fromUtf8(p.nick);
        c.sex = p.sex;
        c.place = p.place;
        c.name = QString::fromUtf8(p.name);
        c.birthday = QString::fromUtf8(p.birthday);
        // The reading and the insert time are not ContactRow members; they are stored in the other
        // map under their field names.
        c.other[QStringLiteral("Furigana")] = QString::fromUtf8(p.furigana);
        c.other[QStringLiteral("InsertTime")] = QStringLiteral("2024/04/01");
        // Only id 1 gets the full set of details and photos. The card, photo, picker and conflict
        // shots later depend on that contact.
        if (p.id == 1) {
            c.other[QStringLiteral("ContactEtc")] = QStringLiteral("写真部の先輩");
            c.other[QStringLiteral("Tel")] = QStringLiteral("03-1234-5678");
            c.other[QStringLiteral("Handy")] = QStringLiteral("090-1234-5678");
            c.other[QStringLiteral("Yubin")] = QStringLiteral("150-0001");
            c.other[QStringLiteral("Address")] =
                QStringLiteral("東京都渋谷区神宮前1-2-3\nサンプルハイツ101");
            c.other[QStringLiteral("MailAddress")] = QStringLiteral("mika.sato@example.jp");
            c.other[QStringLiteral("HP")] = QStringLiteral("https://example.jp/~mika");
            c.other[QStringLiteral("Bikou")] = QStringLiteral("カメラが趣味。\n春に撮影会の約束。");
            c.other[QStringLiteral("LastUpdateTime")] = QStringLiteral("2026/11/20");
            // Keys Image0 to Image2 get the photos of kinds 0 to 2, so photo index 0 is the
            // landscape.
            for (int k = 0; k < 3; ++k)
                c.other[QStringLiteral("Image%1").arg(k)] = paintPhoto(f, k);
        }
        f.addContact(c);
    }
}

// Polishes the widget first, so its style is applied before grab renders it into a pixmap. The
// image format follows the file name's suffix. On failure the name is printed and false is
// returned, and the caller folds that into its exit code.
bool save(QWidget* w, const QDir& out, const char* name)
{
    w->ensurePolished();
    const bool ok = w->grab().save(out.filePath(QString::fromLatin1(name)));
    if (!ok)
        QTextStream(stderr) << "cannot write " << name << '\n';
    return ok;
}

// The sync account window as the user fills it in: a local CardDAV server with two address
// books, the address of the user's home there, the user and the password typed, the connection
// tried, the books it found listed.
bool saveSyncAccount(AppFixture& f, QWidget* parent, const QDir& out)
{
    // A non-empty answer from missing() means the local server cannot be run. The shot is then
    // skipped and reported as a failure.
    if (const QString missing = RadicaleServer::missing(); !missing.isEmpty()) {
        QTextStream(stderr) << "sync.png not made: " << missing << '\n';
        return false;
    }
    RadicaleServer server;
    QString error;
    // The steps short-circuit, so error holds the message of the first step that failed. An empty
    // path from createAddressBook counts as a failure.
    if (!server.start(&error) ||
        server.createAddressBook(QStringLiteral("family"), QStringLiteral("家族"), &error)
            .isEmpty() ||
        server
            .createAddressBook(QStringLiteral("friends"), QStringLiteral("友だち・サークル"),
                               &error)
            .isEmpty()) {
        QTextStream(stderr) << "sync.png not made: " << error << '\n';
        return false;
    }
    Frm_SyncAccount account(f.state, f.settings, parent);
    account.show();
    const QUrl home = server.root().resolved(QUrl(RadicaleServer::user() + QLatin1Char('/')));
    // keyClicks types the text one key at a time, so the fields react as they would to the user's
    // own typing.
    QTest::keyClicks(account.Txt_SyncServer, home.toString());
    QTest::keyClicks(account.Txt_SyncUser, RadicaleServer::user());
    QTest::keyClicks(account.Txt_SyncPassword, RadicaleServer::password());
    // The signal is connected before the click, so an answer that arrives quickly is not missed.
    // exec then blocks until connectionTried is emitted.
    QEventLoop answered;
    QObject::connect(&account, &Frm_SyncAccount::connectionTried, &answered, &QEventLoop::quit);
    QTest::mouseClick(account.Cmd_SyncTry, Qt::LeftButton);
    answered.exec();
    // Both address books created above must be listed. Otherwise the status label's text is
    // printed to explain why the shot was not made.
    if (account.Lst_SyncBooks->topLevelItemCount() != 2) {
        QTextStream(stderr) << "sync.png not made: " << account.Lab_SyncStatus->text() << '\n';
        return false;
    }
    QApplication::processEvents();
    const bool ok = save(&account, out, "sync.png");
    account.hide();
    return ok;
}

// The conflicts a sync found: three people changed in the same fields on both sides.
bool saveSyncConflicts(AppFixture& f, QWidget* parent, const QDir& out)
{
    // Builds one person's conflict from an id, a nickname and a list of fields; the fields are
    // moved into the result.
    const auto person = [](ContactId id, const QString& nick, QList<CardMerge::Conflict> fields) {
        SyncEngine::PersonConflict c;
        c.id = id;
        c.nickName = nick;
        c.fields = std::move(fields);
        return c;
    };
    // Each field entry holds the field and the two differing values. For Place, the values are
    // place ids written as strings, "4" and "1".
    const QList<SyncEngine::PersonConflict> conflicts = {
        person(1, QStringLiteral("みか"),
               {{Field::Handy, QStringLiteral("090-1234-5678"), QStringLiteral("080-2468-1357")},
                {Field::Address, QStringLiteral("東京都渋谷区神宮前1-2-3\nサンプルハイツ101"),
                 QStringLiteral("東京都目黒区中町2-4-6")}}),
        person(2, QStringLiteral("ケンジ"),
               {{Field::MailAddress, QStringLiteral("kenji@example.jp"),
                 QStringLiteral("suzuki.kenji@example.com")}}),
        person(5, QStringLiteral("なおみ"),
               {{Field::Place, QStringLiteral("4"), QStringLiteral("1")},
                {Field::Bikou, QStringLiteral("英会話の先生"), QStringLiteral("春から大阪勤務")}}),
    };
    Frm_SyncConflicts window(*f.state.ContactDb, conflicts, QStringLiteral("2026/12/13"), parent);
    window.show();
    // Lets the window finish showing before its radio button is looked up and clicked. If no
    // button with that object name exists, the picture simply shows no choice made.
    QApplication::processEvents();
    // One person's choice made, so that the picture shows how it is chosen.
    if (auto* server = window.findChild<QRadioButton*>(QStringLiteral("Op_SyncServer1")))
        QTest::mouseClick(server, Qt::LeftButton);
    QApplication::processEvents();
    const bool ok = save(&window, out, "sync-conflicts.png");
    window.hide();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Sets the Japanese UI font, then loads Qt's own Japanese strings from Qt's translations
    // folder so that standard dialog texts match. If loading fails, the program runs with Qt's
    // untranslated texts.
    applyJapaneseUiFont();
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    // Exactly one argument is accepted, the output folder.
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "usage: screenshots FOLDER\n";
        return 2;
    }
    const QDir out(app.arguments().at(1));

    // The fixture's fixed today is the same date that is later passed to the conflicts and
    // birthdays windows, so ages and coming birthdays come out the same on every run.
    AppFixture f(QDate(2026, 12, 13));
    addSampleData(f);
    f.setSetting(QStringLiteral("Startup"), QStringLiteral("Sex"), QStringLiteral("3"));
    // A null window means the program could not start on the fixture, so the program exits with 1.
    Frm_Main* w = f.start();
    if (!w)
        return 1;
    w->show();
    QApplication::processEvents();
    // Every later step writes save(...) && ok, with the save first, so each shot is still taken
    // after an earlier failure. Written the other way round, short-circuiting would skip the save.
    bool ok = save(w, out, "main.png");

    // The card of みか, with her photos, then her first photo enlarged.
    for (int row = 0; row < w->Lst_Name->count(); ++row) {
        // There is no break, so the last row whose text starts with that nickname is selected. If
        // no row matches, the selection stays as it was.
        if (w->Lst_Name->text(row).startsWith(QStringLiteral("みか")))
            w->Lst_Name->setCurrentRow(row);
    }
    QApplication::processEvents();
    ok = save(w, out, "card.png") && ok;
    // Opens photo 0. If no viewer is open afterwards, photo.png is skipped without counting as a
    // failure.
    w->Ima_Syasin_Click(0);
    if (Frm_View* view = Frm_View::current()) {
        QApplication::processEvents();
        ok = save(view, out, "photo.png") && ok;
        view->close();
    }

    // The editor in both modes, and the photo picker on みか's first photo.
    f.state.EditMode = 1;
    {
        // EditMode is set before makeEditor, and a separate editor is made for each mode. This
        // first one is saved as editor-add.png.
        const auto window = w->makeEditor();
        Frm_R& editor = *window;
        editor.show();
        editor.Txt_NickName->setText(QStringLiteral("ゆい"));
        editor.Cmb_ContactPosition->setEditText(QStringLiteral("英会話教室"));
        QApplication::processEvents();
        ok = save(&editor, out, "editor-add.png") && ok;

        // The readings offered for a name typed through the input method: the list of
        // candidates is a window of its own, drawn over the editor where it stands.
        ReadingSuggester::dictionaries().waitUntilLoaded(60000);
        // The window is activated and the field focused so that the input method events below act
        // on the name field.
        editor.activateWindow();
        editor.Txt_Name->setFocus();
        for (const auto& [kana, kanji] :
             {std::pair{QStringLiteral("やまもと"), QStringLiteral("山本")},
              std::pair{QStringLiteral("ゆい"), QStringLiteral("結衣")}}) {
            // Each pair is sent as a preedit of the kana followed by a commit of the kanji, as an
            // input method sends them. The field therefore sees the spoken form before the written
            // one.
            QInputMethodEvent preedit(kana, {});
            QApplication::sendEvent(editor.Txt_Name, &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(kanji);
            QApplication::sendEvent(editor.Txt_Name, &commit);
        }
        editor.Txt_Furigana->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // grab only covers the editor. The candidate list is a window of its own, so it is drawn
        // into the shot at its position mapped from screen coordinates to editor coordinates, and
        // then hidden.
        QPixmap shot = editor.grab();
        for (QWidget* widget : QApplication::allWidgets()) {
            if (widget->objectName() == u"Lst_ReadingCandidates" && widget->isVisible()) {
                QPainter painter(&shot);
                painter.drawPixmap(editor.mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))),
                                   widget->grab());
                widget->hide();
            }
        }
        // This shot is saved directly rather than through save, so a failure here prints no
        // message but still sets the exit code.
        ok = shot.save(out.filePath(QStringLiteral("readings.png"))) && ok;
        editor.Txt_Name->clear();
        editor.Txt_Furigana->clear();
        editor.hide();
    }
    f.state.EditMode = 2;
    {
        const auto window = w->makeEditor();
        Frm_R& editor = *window;
        editor.show();
        QApplication::processEvents();
        ok = save(&editor, out, "editor-modify.png") && ok;
        // The photo index is set before the picker is built, so the picker opens on the first
        // photo. The two empty callbacks discard what the picker reports.
        f.state.PhotoIndex = 0;
        Frm_Setting picker(
            f.state, w, w->selectedContactId(), [] {}, [](int) {}, &editor);
        picker.show();
        QApplication::processEvents();
        ok = save(&picker, out, "picker.png") && ok;
        picker.hide();
        editor.hide();
    }

    // The meeting-place manager with a place picked, the maintenance window, the About window.
    {
        const auto window = w->makePlaceManager();
        Frm_ContactPosition& places = *window;
        places.show();
        // The row is both made current and pressed with the mouse at its centre, so handlers that
        // react to a click run as they would for the user.
        places.Lst_ContactPosition->setCurrentRow(0);
        QTest::mousePress(
            places.Lst_ContactPosition->viewport(), Qt::LeftButton, {},
            places.Lst_ContactPosition->visualItemRect(places.Lst_ContactPosition->item(0))
                .center());
        QApplication::processEvents();
        ok = save(&places, out, "places.png") && ok;
        places.hide();
    }
    {
        const auto window = w->makeMaintenanceWindow();
        Frm_Disk& disk = *window;
        disk.show();
        QApplication::processEvents();
        ok = save(&disk, out, "maintenance.png") && ok;
        disk.hide();
    }
    {
        Frm_About about(f.state, w, w);
        about.show();
        QApplication::processEvents();
        ok = save(&about, out, "about.png") && ok;
        about.hide();
    }
    {
        const auto window = w->makePreferencesWindow();
        Frm_Set& preferences = *window;
        preferences.show();
        QApplication::processEvents();
        ok = save(&preferences, out, "preferences.png") && ok;
        preferences.hide();
    }
    // The list narrowed by a search, in the order of the readings.
    w->Mnu_OrderByReading->trigger();
    {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("た"));
        QApplication::sendEvent(w->Txt_Search, &commit);
    }
    QApplication::processEvents();
    ok = save(w, out, "search.png") && ok;
    w->Txt_Search->clear();
    w->Mnu_OrderByNickname->trigger();

    // The coming birthdays.
    {
        Frm_Birthdays birthdays(*f.state.ContactDb, QDate(2026, 12, 13), w);
        birthdays.show();
        QApplication::processEvents();
        ok = save(&birthdays, out, "birthdays.png") && ok;
        birthdays.hide();
    }

    // The import's preview of a small file from a phone: a look-alike, a suggested reading, a
    // birthday without a year.
    {
        // The temporary folder is declared before the import window, so the window is destroyed
        // first and the folder and its file are removed at the end of the block.
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("phone.vcf")));
        if (file.open(QIODevice::WriteOnly)) {
            // Three cards with CRLF line ends: one with phonetic name fields and BDAY --0505,
            // which has no year; one with an address and home and fax numbers; one with a Latin
            // name and a web address. If the file cannot be opened, the folder stays empty.
            file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:鈴木;一郎;;;\r\nFN:鈴木 一郎\r\n"
                       "NICKNAME:いっちー\r\nX-PHONETIC-LAST-NAME:すずき\r\n"
                       "X-PHONETIC-FIRST-NAME:いちろう\r\nTEL;TYPE=CELL:090-1234-5678\r\n"
                       "EMAIL:ichiro@example.jp\r\nBDAY:--0505\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:高橋;美咲;;;\r\nFN:高橋 美咲\r\n"
                       "TEL;TYPE=HOME:03-1234-5678\r\nTEL;TYPE=FAX:03-1234-5679\r\n"
                       "ADR:;;千代田1-1;千代田区;東京都;100-0001;日本\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Schmidt\r\nN:Schmidt;Anna;;;\r\n"
                       "EMAIL:anna@example.de\r\nURL:https://example.de/anna\r\nEND:VCARD\r\n");
            file.close();
        }
        Frm_Import import(f.state, w);
        import.openFolder(folder.path());
        import.show();
        // The file is selected by its exact name. If it is not listed, nothing is selected.
        const auto found = import.BoxFile->findItems(QStringLiteral("phone.vcf"), Qt::MatchExactly);
        if (!found.isEmpty())
            import.BoxFile->setCurrentItem(found.first());
        QApplication::processEvents();
        ok = save(&import, out, "import.png") && ok;
        import.hide();
    }

    // The sync account with the address books found, and the conflicts a sync found.
    ok = saveSyncAccount(f, w, out) && ok;
    ok = saveSyncConflicts(f, w, out) && ok;

    // The main window locked.
    f.state.SecurityLocked = -1;
    w->LockMainWindow();
    QApplication::processEvents();
    ok = save(w, out, "main-locked.png") && ok;

    w->hide();
    // The exit code is 1 if any shot failed, including a sync shot that was skipped.
    return ok ? 0 : 1;
}
