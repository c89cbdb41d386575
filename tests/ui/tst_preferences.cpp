/*
 * Drives the preferences window (Frm_Set) through QTest as a user would and checks it: its layout,
 * what it loads from the settings store and the running state, and what 更新 writes or Cancel
 * discards. init builds a new fixture and main window for each case, plus a programs folder
 * holding two executable scripts and a text file, and a drive list showing the root and a drive
 * path that does not exist yet. Each case opens the window with open(), acts on it, and then
 * checks f->setting, f->state and the main window's controls. Message-box answers are given
 * through f->dialogs before the click that raises the box, and the shown boxes are read back
 * afterwards. cleanup closes the window, resets the drive source and checks that the fixture left
 * nothing behind.
 */
#include "TestSupport.h"

#include "core/Password.h"
#include "platform/Twips.h"
#include "ui/Artwork.h"
#include "ui/FileChooser.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"
#include "ui/preferences/Frm_Set.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>

namespace
{

// The two settings sections the window writes, and the exact message texts that the cases compare
// against the recorded boxes and verifyBox.
const QString Security = QStringLiteral("Security");
const QString Startup = QStringLiteral("Startup");
const QString NoPassword = QStringLiteral("パスワードが入力されていません。");
const QString Mismatch = QStringLiteral("パスワードがパスワードの確認と違います。");
const QString SaveQuestion = QStringLiteral("設定を変更しますがよろしいですか？");
const QString CancelQuestion = QStringLiteral("設定は更新されませんがよろしいですか？");

// The seven values that saving writes, section and key.
const QList<std::pair<QString, QString>> SavedKeys = {
    {Security, QStringLiteral("Seq")},      {Security, QStringLiteral("Pass")},
    {Startup, QStringLiteral("MailFPath")}, {Startup, QStringLiteral("MailFName")},
    {Startup, QStringLiteral("MailAdd")},   {Startup, QStringLiteral("WWWFPath")},
    {Startup, QStringLiteral("WWWFName")}};

// Writes a two-line shell script at path, and stops the whole run through qFatal if the file
// cannot be opened. With executable set, the owner's execute bits are added to the existing
// permissions, so read and write stay. This is how init makes mailer and browser count as programs
// while readme.txt does not, as programsOnly checks.
void touch(const QString& path, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("#!/bin/sh\n");
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// Types a text key by key, as a keyboard would: also the characters QTest has no key for.
void type(QWidget* box, const QString& text)
{
    // ASCII characters go through keyClick with their char. Any other character, such as the
    // full-width ａｂｃ or 新しい, is sent as a Key_unknown event carrying the text; the callers'
    // QCOMPARE on text() shows these still reach the box.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(box, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Returns the title of the group box that directly holds w, or an empty string when the parent is
// not a QGroupBox. A control nested one level deeper therefore fails the frame check in layout.
QString frameOf(const QWidget* w)
{
    const auto* frame = qobject_cast<const QGroupBox*>(w->parentWidget());
    return frame ? frame->title() : QString();
}

// A click on the entry of a list that shows this text.
void clickEntry(QListWidget* list, const QString& name)
{
    // Exactly one entry with this text must exist. With none there is nothing to click, and with
    // several the click could land on the wrong entry.
    const QList<QListWidgetItem*> items = list->findItems(name, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(name));
    // The click goes to the viewport, which receives a QListWidget's mouse events. Clicking the
    // centre of the item's visual rect selects it the way a user's click would.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items[0]).center());
}

} // namespace

// Each private slot is one QTest case, run between init and cleanup; the fields hold what init
// prepares for it.
class TstPreferences : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    // Owns the window that makePreferencesWindow returns. Assigning a new one in open destroys the
    // earlier window, so a second open in savedPrograms or mailPrefix starts from a new window.
    std::unique_ptr<Frm_Set> dlg;
    Frm_Main* w = nullptr;
    QString programs; // a folder with two programs and a text file
    // init never creates this folder; only the drive rows of changeHandlers make it, so
    // savedPrograms sees it absent.
    QString stick;    // the root of a drive that is listed but not there

    // The window reads the settings and the state when it is built, so each case sets both before
    // calling this. dlg keeps ownership of the window; the returned pointer is only for
    // convenience.
    Frm_Set* open()
    {
        dlg = w->makePreferencesWindow();
        dlg->show();
        return dlg.get();
    }

    // Passes only if none of the seven SavedKeys exists in the store; f->setting gives an empty
    // optional for an absent key, and QVERIFY2 names the key that was found.
    void verifyNothingSaved()
    {
        for (const auto& [section, key] : SavedKeys)
            QVERIFY2(!f->setting(section, key), qPrintable(key));
    }

    // Turns security on and types into the two password boxes as the user would.
    void typePasswords(const QString& pass, const QString& pass2)
    {
        // Op_1 is clicked first because the boxes are disabled while security is off
        // (seqAtOpening), and a disabled box takes no typed keys.
        QTest::mouseClick(dlg->Op_1, Qt::LeftButton);
        QVERIFY(dlg->Op_1->isChecked());
        type(dlg->Txt_Pass, pass);
        type(dlg->Txt_Pass2, pass2);
        // The comparison right after typing makes a dropped keystroke fail here rather than later
        // as a wrong message or hash.
        QCOMPARE(dlg->Txt_Pass->text(), pass);
        QCOMPARE(dlg->Txt_Pass2->text(), pass2);
    }

    // A stored password as a table names it: "" absent, "hash:x" the hash of x, else as is.
    QString storePassword(const QString& stored)
    {
        // Empty means nothing is stored: the Pass key stays absent and the return is empty, which
        // refused and saved compare against. For example, "hash:秘密 Pass" drops its five-character
        // prefix through mid(5) and stores Password::hash("秘密 Pass"), while "old" is stored as the
        // clear text "old".
        if (stored.isEmpty())
            return {};
        const QString value = stored.startsWith(u"hash:") ? Password::hash(stored.mid(5)) : stored;
        f->setSetting(Security, QStringLiteral("Pass"), value);
        return value;
    }

private slots:
    // The lambda given to setDriveSource captures this and reads stick whenever the chooser asks,
    // so both drive lists show "/" and the stick path.
    void init()
    {
        f = std::make_unique<AppFixture>();
        w = f->start();
        QVERIFY(w);
        programs = f->path(QStringLiteral("programs"));
        // QDir::mkdir fails on a folder that already exists, so this also checks that the fixture
        // starts empty.
        QVERIFY(QDir().mkdir(programs));
        touch(programs + QStringLiteral("/mailer"), true);
        touch(programs + QStringLiteral("/browser"), true);
        touch(programs + QStringLiteral("/readme.txt"), false);
        stick = f->path(QStringLiteral("stick"));
        FileChooser::setDriveSource([this] { return QStringList{QStringLiteral("/"), stick}; });
    }
    // The window is closed before it is destroyed. The drive source is reset to an empty function
    // so the lambda holding this is not kept after the case ends. verifyNothingLeftOver needs the
    // fixture alive, so the fixture is reset last.
    void cleanup()
    {
        if (dlg && dlg->isVisible())
            dlg->close();
        dlg.reset();
        FileChooser::setDriveSource({});
        verifyNothingLeftOver(*f);
        f.reset();
    }

    // Checks the title, modality, a fixed size (minimum equals maximum), the absence of minimize
    // and maximize buttons, a close button, and centring on the main window's frame. For example,
    // a main frame at left 100 and width 800 with a dialog frame 400 wide gives x = (800 − 400) /
    // 2 + 100 = 300.
    void layout()
    {
        open();
        QCOMPARE(dlg->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00　～　設　定　～"));
        QVERIFY(dlg->isModal());
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
        QVERIFY(
            !(dlg->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(dlg->windowFlags() & Qt::WindowCloseButtonHint);
        const QRect main = w->frameGeometry();
        const QSize own = dlg->frameGeometry().size();
        QCOMPARE(dlg->pos(), QPoint((main.width() - own.width()) / 2 + main.left(),
                                    (main.height() - own.height()) / 2 + main.top()));

        // Every control by its name, in its frame.
        const QList<std::pair<const char*, const char*>> controls = {
            {"Op_1", "セキュリティ管理"},     {"Op_2", "セキュリティ管理"},
            {"Txt_Pass", "セキュリティ管理"}, {"Txt_Pass2", "セキュリティ管理"},
            {"Dr1", "メーラーの設定"},        {"Dir1", "メーラーの設定"},
            {"File1", "メーラーの設定"},      {"Txt_MailAdd", "メーラーの設定"},
            {"Dr2", "ブラウザの設定"},        {"Dir2", "ブラウザの設定"},
            {"File2", "ブラウザの設定"},
        };
        // Each control is looked up by object name, must be visible, and must sit directly in the
        // named frame; QVERIFY2 prints the name when it fails.
        for (const auto& [name, frame] : controls) {
            auto* control = dlg->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(control, name);
            QVERIFY2(control->isVisible(), name);
            QCOMPARE(frameOf(control), QString::fromUtf8(frame));
        }
        // Lookup by name must return the same objects as the public fields, which ties the object
        // names to the members the other cases use.
        QCOMPARE(dlg->findChild<QComboBox*>(QStringLiteral("Dr1")), dlg->Dr1);
        QCOMPARE(dlg->findChild<QListWidget*>(QStringLiteral("File2")), dlg->File2);
        QCOMPARE(dlg->mailChooser()->pattern(), QStringLiteral("*.exe"));
        QCOMPARE(dlg->browserChooser()->pattern(), QStringLiteral("*.exe"));

        QCOMPARE(dlg->Op_1->text(), QStringLiteral("行う"));
        QCOMPARE(dlg->Op_2->text(), QStringLiteral("行わない"));
        // With nothing saved, security starts off and the mail prefix starts as "mailto:".
        QVERIFY(dlg->Op_2->isChecked());
        QCOMPARE(dlg->Txt_MailAdd->text(), QStringLiteral("mailto:"));

        const QList<std::tuple<QLineEdit*, QString, QString>> passwords = {
            {dlg->Txt_Pass, QStringLiteral("パスワード："),
             QStringLiteral("パスワードを入力してください。")},
            {dlg->Txt_Pass2, QStringLiteral("パスワードの確認："),
             QStringLiteral("パスワードをもう一度入力してください。")},
        };
        // For each password box, its caption is the label whose buddy is the box; if several
        // match, the last one wins. The box must then have its tooltip, Password echo mode, input
        // method turned off, and an empty start, and "abc" must display as three asterisks. It is
        // cleared again so that later steps in this case find it empty.
        for (const auto& [box, label, tip] : passwords) {
            QLabel* caption = nullptr;
            for (QLabel* l : dlg->findChildren<QLabel*>()) {
                if (l->buddy() == box)
                    caption = l;
            }
            QVERIFY(caption);
            QCOMPARE(caption->text(), label);
            QCOMPARE(box->toolTip(), tip);
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            QVERIFY(!box->testAttribute(Qt::WA_InputMethodEnabled));
            QVERIFY(box->text().isEmpty());
            box->setText(QStringLiteral("abc"));
            QCOMPARE(box->displayText(), QStringLiteral("***"));
            box->clear();
        }

        const QList<std::tuple<QToolButton*, QString, Artwork::Picture>> buttons = {
            {dlg->Cmd_OK, QStringLiteral("更　新"), Artwork::Picture::Ok},
            {dlg->Cmd_Cancel, QStringLiteral("Cancel"), Artwork::Picture::Cancel},
        };
        // Each button shows its text under its icon, and its image must equal Artwork's picture
        // rendered at 32×32 and converted to ARGB32, so both sides are compared in one pixel
        // format.
        for (const auto& [button, caption, picture] : buttons) {
            QCOMPARE(button->text(), caption);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QCOMPARE(buttonImage(button),
                     Artwork::icon(picture).pixmap(32, 32).toImage().convertToFormat(
                         QImage::Format_ARGB32));
        }

        // Esc does not cancel; Enter in a text box presses 更新.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        // Escape leaves the window open and raises no box.
        QVERIFY(dlg->isVisible());
        QVERIFY(f->dialogs.boxes.isEmpty());
        // No is given before Return, so the save question that Return raises is refused and the
        // window stays. That the question appears shows Return reached 更新 rather than closing the
        // window.
        f->dialogs.answer(QMessageBox::No);
        QTest::keyClick(dlg->Txt_MailAdd, Qt::Key_Return);
        QCOMPARE(f->dialogs.texts(), QStringList{SaveQuestion});
        QVERIFY(dlg->isVisible());

        // The close box closes without a question and saves nothing.
        QVERIFY(dlg->close());
        QVERIFY(!dlg->isVisible());
        // Closing yields Rejected, and the count stays at the one box from Return, so closing
        // asked nothing.
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyNothingSaved();
    }

    // With both folders set to programs, each list shows only the two executables, in name order,
    // and leaves readme.txt out.
    void programsOnly()
    {
        f->state.MailFPath = programs;
        f->state.WWWFPath = programs;
        open();
        // The executable files, not the text beside them.
        const QStringList expected = {QStringLiteral("browser"), QStringLiteral("mailer")};
        QCOMPARE(dlg->mailChooser()->fileNames(), expected);
        QCOMPARE(dlg->browserChooser()->fileNames(), expected);
        dlg->close();
    }

    // The stored Seq decides the radio at opening: "0" and text without a number read as off,
    // while "-1", "1" and "True" read as on. The empty row leaves the key absent.
    void seqAtOpening_data()
    {
        QTest::addColumn<QString>("seq"); // empty: absent
        QTest::addColumn<bool>("on");
        QTest::newRow("never saved") << "" << false;
        QTest::newRow("off") << "0" << false;
        QTest::newRow("on") << "-1" << true;
        QTest::newRow("another number") << "1" << true;
        QTest::newRow("the word for true") << "True" << true;
        QTest::newRow("no number") << "abc" << false;
    }
    void seqAtOpening()
    {
        QFETCH(QString, seq);
        QFETCH(bool, on);
        // Only non-empty rows write Seq, so "never saved" tests an absent key rather than an empty
        // value.
        if (!seq.isEmpty())
            f->setSetting(Security, QStringLiteral("Seq"), seq);
        // Neither a hash nor an older version's clear password is ever shown.
        f->state.Password = QStringLiteral("in the state");
        f->setSetting(Security, QStringLiteral("Pass"), QStringLiteral("clear"));
        open();
        QCOMPARE(dlg->Op_1->isChecked(), on);
        QCOMPARE(dlg->Op_2->isChecked(), !on);
        for (QLineEdit* box : {dlg->Txt_Pass, dlg->Txt_Pass2}) {
            QCOMPARE(box->isEnabled(), on);
            QVERIFY(box->text().isEmpty());
        }
        // Loading alone counts as a change: Cancel asks.
        QVERIFY(dlg->WK_Up);
        // Yes answers the cancel question, so the click closes the window; the single recorded
        // text shows the question was asked even though the user changed nothing.
        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(dlg->Cmd_Cancel, Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(f->dialogs.texts(), QStringList{CancelQuestion});
    }

    // The false row starts from nothing saved; the true row starts with security on, a hashed
    // password and both programs already set.
    void saveAtOnce_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("nothing saved before") << false;
        QTest::newRow("security on, programs saved") << true;
    }
    // Presses 更新 without touching anything. In the false row the mail and browser folders fall
    // back to the cleaned current directory, with empty file names and an empty Pass. In the true
    // row every stored value comes back unchanged, the hash included.
    void saveAtOnce()
    {
        QFETCH(bool, on);
        QString hash;
        // cleanPath removes a trailing separator and "." parts, so the comparison with what was
        // saved does not depend on how the current directory is spelled.
        QString mailFolder = QDir::cleanPath(QDir::currentPath());
        QString mailFile;
        if (on) {
            f->setSetting(Security, QStringLiteral("Seq"), QStringLiteral("-1"));
            hash = storePassword(QStringLiteral("hash:秘密 Pass"));
            f->state.MailFPath = mailFolder = programs;
            f->state.MailFName = mailFile = QStringLiteral("mailer");
            f->state.MailAdd = QStringLiteral("mailto:");
            f->state.WWWFPath = programs;
            f->state.WWWFName = QStringLiteral("browser");
        }
        // Cmd_Sec starts as the opposite of the expected result, so the final check can only pass
        // if saving set it.
        w->Cmd_Sec->setEnabled(!on);
        open();
        QCOMPARE(dlg->mailChooser()->selectedFile(), mailFile);

        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(dlg->Cmd_OK, Qt::LeftButton);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        // The save question is a Warning with Yes and No buttons, and Yes is the default.
        verifyBox(f->dialogs.boxes[0], SaveQuestion, QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));

        // With nothing saved before, the browser folder also falls back to the current directory,
        // and its file stays empty.
        const QString wwwFolder = on ? programs : QDir::cleanPath(QDir::currentPath());
        const QString wwwFile = on ? QStringLiteral("browser") : QString();
        QCOMPARE(f->setting(Security, QStringLiteral("Seq")),
                 on ? QStringLiteral("-1") : QStringLiteral("0"));
        // The same hash, not a new one.
        QCOMPARE(f->setting(Security, QStringLiteral("Pass")), hash);
        QCOMPARE(f->setting(Startup, QStringLiteral("MailFPath")), mailFolder);
        QCOMPARE(f->setting(Startup, QStringLiteral("MailFName")), mailFile);
        QCOMPARE(f->setting(Startup, QStringLiteral("MailAdd")), QStringLiteral("mailto:"));
        QCOMPARE(f->setting(Startup, QStringLiteral("WWWFPath")), wwwFolder);
        QCOMPARE(f->setting(Startup, QStringLiteral("WWWFName")), wwwFile);

        // The running state must match what was written, with SeqText holding the same "-1" or "0"
        // as the Seq key.
        QCOMPARE(f->state.SeqText, on ? QStringLiteral("-1") : QStringLiteral("0"));
        QCOMPARE(f->state.Password, hash);
        QCOMPARE(f->state.MailFPath, mailFolder);
        QCOMPARE(f->state.MailFName, mailFile);
        QCOMPARE(f->state.MailAdd, QStringLiteral("mailto:"));
        QCOMPARE(f->state.WWWFPath, wwwFolder);
        QCOMPARE(f->state.WWWFName, wwwFile);
        QCOMPARE(w->Cmd_Sec->isEnabled(), on);
        // Saving never locks.
        QCOMPARE(f->state.SecurityLocked, qint16(0));
        // The name list stays enabled, which agrees with SecurityLocked staying 0.
        QVERIFY(w->Lst_Name->isEnabled());
    }

    // Refusing the save question keeps the window open with its typed text. Nothing is written,
    // state.Password stays empty and Cmd_Sec stays disabled.
    void saveAnsweredNo()
    {
        f->state.MailFPath = programs;
        open();
        typePasswords(QStringLiteral("abc"), QStringLiteral("abc"));
        f->dialogs.answer(QMessageBox::No);
        QTest::mouseClick(dlg->Cmd_OK, Qt::LeftButton);
        QCOMPARE(f->dialogs.texts(), QStringList{SaveQuestion});
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->Txt_Pass2->text(), QStringLiteral("abc"));
        verifyNothingSaved();
        QVERIFY(f->state.Password.isEmpty());
        QVERIFY(!w->Cmd_Sec->isEnabled());
        dlg->close();
    }

    // Clicking browser replaces the saved mailer as the selection, which counts as a change.
    // Cancel then asks; here No is the default button, unlike the save question. No keeps the
    // window open, and Yes closes it with Rejected while the state keeps mailer and programs.
    void cancelAtOnce()
    {
        f->state.MailFPath = programs;
        f->state.MailFName = QStringLiteral("mailer");
        open();
        clickEntry(dlg->File1, QStringLiteral("browser"));
        QCOMPARE(dlg->mailChooser()->selectedFile(), QStringLiteral("browser"));

        f->dialogs.answer(QMessageBox::No);
        QTest::mouseClick(dlg->Cmd_Cancel, Qt::LeftButton);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], CancelQuestion, QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        QVERIFY(dlg->isVisible());

        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(dlg->Cmd_Cancel, Qt::LeftButton);
        QCOMPARE(f->dialogs.texts(), (QStringList{CancelQuestion, CancelQuestion}));
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        verifyNothingSaved();
        QCOMPARE(f->state.MailFName, QStringLiteral("mailer"));
        QCOMPARE(f->state.MailFPath, programs);
    }

    void changeHandlers_data()
    {
        QTest::addColumn<QString>("action");
        // Each row name is also the key into the actions map of changeHandlers; the two Japanese
        // names are the radio captions.
        for (const char* action :
             {"nothing", "行う", "行わない", "key in the password", "key in the confirmation",
              "character in the prefix", "drive", "folder", "file", "browser drive",
              "browser folder", "browser file"})
            QTest::newRow(action) << QString::fromUtf8(action);
    }
    // Each row performs one user action, and WK_Up must then be true exactly when an action was
    // performed. Seq is "-1" so that the password boxes are enabled for the key rows. The 行う row
    // starts with Seq "0", so its click actually switches security on.
    void changeHandlers()
    {
        QFETCH(QString, action);
        // Switched on, except where the row switches it on.
        f->setSetting(Security, QStringLiteral("Seq"),
                      action == u"行う" ? QStringLiteral("0") : QStringLiteral("-1"));
        f->state.MailFPath = programs;
        f->state.WWWFPath = programs;
        open();
        // Reset after opening, because loading alone sets WK_Up (seqAtOpening); without this reset
        // every row would read as changed.
        dlg->WK_Up = false;
        const std::map<QString, std::function<void()>> actions = {
            {QStringLiteral("nothing"), [] {}},
            {QStringLiteral("行う"), [&] { QTest::mouseClick(dlg->Op_1, Qt::LeftButton); }},
            {QStringLiteral("行わない"), [&] { QTest::mouseClick(dlg->Op_2, Qt::LeftButton); }},
            {QStringLiteral("key in the password"),
             [&] { QTest::keyClick(dlg->Txt_Pass, Qt::Key_Left); }},
            {QStringLiteral("key in the confirmation"),
             [&] { QTest::keyClick(dlg->Txt_Pass2, Qt::Key_Left); }},
            {QStringLiteral("character in the prefix"),
             [&] { QTest::keyClick(dlg->Txt_MailAdd, 'x'); }},
            {QStringLiteral("drive"),
             [&] { dlg->Dr1->setCurrentIndex(dlg->Dr1->findData(stick)); }},
            {QStringLiteral("folder"),
             [&] { QVERIFY(dlg->mailChooser()->setOpenFolder(f->programDir())); }},
            {QStringLiteral("file"), [&] { clickEntry(dlg->File1, QStringLiteral("mailer")); }},
            {QStringLiteral("browser drive"),
             [&] { dlg->Dr2->setCurrentIndex(dlg->Dr2->findData(stick)); }},
            {QStringLiteral("browser folder"),
             [&] { QVERIFY(dlg->browserChooser()->setOpenFolder(f->programDir())); }},
            {QStringLiteral("browser file"),
             [&] { clickEntry(dlg->File2, QStringLiteral("browser")); }},
        };
        // A drive with a disk in it: its root opens without a message.
        if (action.endsWith(u"drive")) {
            // Only the drive rows create stick, so the drive becomes readable only for them.
            // findData checks that both drive lists carry the path as item data.
            QVERIFY(QDir().mkdir(stick));
            QVERIFY(dlg->Dr1->findData(stick) >= 0);
        }
        // at() throws on a row name that is not in the map, rather than adding an empty action.
        actions.at(action)();
        const bool changed = action != u"nothing";
        QCOMPARE(dlg->WK_Up, changed);

        if (changed) {
            f->dialogs.answer(QMessageBox::Yes);
            QTest::mouseClick(dlg->Cmd_Cancel, Qt::LeftButton);
            QCOMPARE(f->dialogs.texts(), QStringList{CancelQuestion});
        } else {
            // Nothing changed: Cancel closes without asking and 更新 without saving.
            QTest::mouseClick(dlg->Cmd_OK, Qt::LeftButton);
            // With no change, 更新 raises no question and writes nothing, so MailFPath stays absent.
            QVERIFY(f->dialogs.boxes.isEmpty());
            QCOMPARE(f->setting(Startup, QStringLiteral("MailFPath")), std::nullopt);
        }
        QVERIFY(!dlg->isVisible());
    }

    // Every row must be refused. NoPassword is raised when the first box is empty, both with
    // nothing stored and when only the confirmation was typed over a stored hash. Mismatch is
    // raised for any difference: letter case, a trailing blank, full-width letters, or a new
    // password typed without its confirmation.
    void refused_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("pass2");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing stored, boxes empty") << ""
                                                     << ""
                                                     << "" << NoPassword;
        QTest::newRow("only the confirmation typed") << "hash:old"
                                                     << ""
                                                     << "abc" << NoPassword;
        QTest::newRow("different") << ""
                                   << "abc"
                                   << "abd" << Mismatch;
        QTest::newRow("letter case") << ""
                                     << "abc"
                                     << "ABC" << Mismatch;
        QTest::newRow("a trailing blank") << ""
                                          << "abc"
                                          << "abc " << Mismatch;
        QTest::newRow("full-width") << "hash:old"
                                    << "abc"
                                    << "ａｂｃ" << Mismatch;
        QTest::newRow("a new password typed once") << "hash:old"
                                                   << "new"
                                                   << "" << Mismatch;
    }
    // Security is switched on and the row's texts are typed; 更新 then raises exactly one Warning,
    // and no save question comes before it. The window stays open. On Mismatch the confirmation
    // box is cleared and takes the focus for retyping, while on NoPassword both texts are kept.
    void refused()
    {
        QFETCH(QString, stored);
        QFETCH(QString, pass);
        QFETCH(QString, pass2);
        QFETCH(QString, message);
        const QString storedValue = storePassword(stored);
        open();
        dlg->activateWindow();
        typePasswords(pass, pass2);

        // Ok is given for the warning; a count of one box shows that no save question came before
        // it.
        f->dialogs.answer(QMessageBox::Ok);
        QTest::mouseClick(dlg->Cmd_OK, Qt::LeftButton);
        QCOMPARE(f->dialogs.boxes.size(), 1);
        verifyBox(f->dialogs.boxes[0], message, QMessageBox::Warning);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->Txt_Pass->text(), pass);
        if (message == Mismatch) {
            QVERIFY(dlg->Txt_Pass2->text().isEmpty());
            QCOMPARE(dlg->focusWidget(), dlg->Txt_Pass2);
        } else {
            QCOMPARE(dlg->Txt_Pass2->text(), pass2);
        }
        // An absent Pass stays absent; otherwise the exact stored string remains, hash or clear
        // text.
        QCOMPARE(f->setting(Security, QStringLiteral("Pass")),
                 stored.isEmpty() ? std::nullopt : std::optional(storedValue));
        QVERIFY(!f->setting(Security, QStringLiteral("Seq")));
        QVERIFY(!f->setting(Startup, QStringLiteral("MailFPath")));
        QVERIFY(f->state.Password.isEmpty());
        QVERIFY(!w->Cmd_Sec->isEnabled());
        dlg->close();
    }

    // An empty verifies means Pass keeps its stored value; otherwise Pass must become a hash that
    // verifies that text. Among the on rows, a new password replaces the old hash, blanks alone
    // count as a password, empty boxes keep the old hash, and an old clear password left untouched
    // is stored again as a hash of "old".
    void saved_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("pass2");
        QTest::addColumn<QString>("verifies"); // empty: the stored value is kept as it was
        QTest::newRow("on, a new password") << true << "hash:old"
                                            << "新しい Pass"
                                            << "新しい Pass"
                                            << "新しい Pass";
        QTest::newRow("on, blanks only") << true << ""
                                         << "  "
                                         << "  "
                                         << "  ";
        QTest::newRow("on, boxes left empty") << true << "hash:old"
                                              << ""
                                              << ""
                                              << "";
        QTest::newRow("on, an old clear password") << true << "old"
                                                   << ""
                                                   << ""
                                                   << "old";
        // Switched off, a typed password is stored only when it is confirmed: a slip typed
        // into the greyed boxes must not become the password the lock asks for later.
        QTest::newRow("off, unconfirmed text in the boxes") << false << "hash:old"
                                                            << "abc"
                                                            << "xyz"
                                                            << "";
        QTest::newRow("off, a confirmed password") << false << "hash:old"
                                                   << "abc"
                                                   << "abc"
                                                   << "abc";
        QTest::newRow("off, only the confirmation") << false << "hash:old"
                                                    << ""
                                                    << "xyz"
                                                    << "";
        QTest::newRow("off, nothing anywhere") << false << ""
                                               << ""
                                               << ""
                                               << "";
        QTest::newRow("off, an old clear password") << false << "old"
                                                    << ""
                                                    << ""
                                                    << "old";
    }
    // Types both boxes with security on; for the off rows it then switches security off, so the
    // text stays in the greyed boxes. After Yes, a hash must verify the row's text but not that
    // text with "x" appended. state.Password holds the saved value and Cmd_Sec is enabled only
    // when security is on, and saving never locks.
    void saved()
    {
        QFETCH(bool, on);
        QFETCH(QString, stored);
        QFETCH(QString, pass);
        QFETCH(QString, pass2);
        QFETCH(QString, verifies);
        const QString storedValue = storePassword(stored);
        w->Cmd_Sec->setEnabled(!on);
        open();
        typePasswords(pass, pass2);
        if (!on) {
            QTest::mouseClick(dlg->Op_2, Qt::LeftButton);
            QVERIFY(dlg->Op_2->isChecked());
        }

        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(dlg->Cmd_OK, Qt::LeftButton);
        QCOMPARE(f->dialogs.texts(), QStringList{SaveQuestion});
        QVERIFY(!dlg->isVisible());

        // value_or turns an absent key into "(absent)", so it can be compared as text. Because
        // storedValue is empty when nothing was stored, "off, nothing anywhere" passes only if
        // saving writes Pass as an empty value.
        const QString saved =
            f->setting(Security, QStringLiteral("Pass")).value_or(QStringLiteral("(absent)"));
        if (verifies.isEmpty()) {
            QCOMPARE(saved, storedValue);
        } else {
            QVERIFY(Password::isHash(saved));
            QVERIFY(Password::verify(verifies, saved));
            QVERIFY(!Password::verify(verifies + u'x', saved));
        }
        QCOMPARE(f->setting(Security, QStringLiteral("Seq")),
                 on ? QStringLiteral("-1") : QStringLiteral("0"));
        QCOMPARE(f->state.SeqText, on ? QStringLiteral("-1") : QStringLiteral("0"));
        QCOMPARE(f->state.Password, on ? saved : QString());
        QCOMPARE(w->Cmd_Sec->isEnabled(), on);
        QCOMPARE(f->state.SecurityLocked, qint16(0));
    }

    // Settings that cannot reach the file are not reported as saved: the window stays open
    // with a message, and the running program goes on as before.
    void unwritableSettingsAreReported()
    {
        // blocker is a plain file; once the store path lies beneath it, no folder can be created
        // there for the settings file.
        const QString blocker = f->path(QStringLiteral("blocker"));
        touch(blocker, false);
        w->Cmd_Sec->setEnabled(false);
        open();
        typePasswords(QStringLiteral("pw"), QStringLiteral("pw"));
        // The store now lies under a plain file: no folder can be made there, not even by root.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker + u"/config");
        // Read after setPath, so it names the unwritable file that the error message must show.
        const QString unwritable = SettingsStore::filePath();
        // Two answers are given in order: Yes for the save question, then Ok for the error that
        // follows.
        f->dialogs.answer(QMessageBox::Yes);
        f->dialogs.answer(QMessageBox::Ok);
        QTest::mouseClick(dlg->findChild<QToolButton*>(QStringLiteral("Cmd_OK")), Qt::LeftButton);
        // The real path is restored right after the click, before any check can end the case
        // early, so cleanup and later cases use the fixture's store.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           f->path(QStringLiteral("config")));
        // The second box is a Critical whose text ends with the unwritable file's path after a
        // newline.
        QCOMPARE(f->dialogs.boxes.size(), 2);
        verifyBox(f->dialogs.boxes[1],
                  QStringLiteral("設定を保存できませんでした。設定は元のままです。\n"
                                 "書き込めないファイル：") +
                      unwritable,
                  QMessageBox::Critical);
        QVERIFY(dlg->isVisible());
        // Cmd_Sec stays disabled, SeqText stays "0" and Password stays empty: the running program
        // is left as it was before the click.
        QVERIFY(!w->findChild<QToolButton*>(QStringLiteral("Cmd_Sec"))->isEnabled());
        QCOMPARE(f->state.SeqText, QStringLiteral("0"));
        QVERIFY(f->state.Password.isEmpty());
        verifyNothingSaved();
    }

    // While security is off, both boxes have a grey (192,192,192) base. Clicking 行う moves the
    // focus to Txt_Pass. Switching off disables the boxes and greys them but keeps their text, and
    // switching back on re-enables them with the application's base colour and the text intact.
    void optionSwitch()
    {
        open();
        dlg->activateWindow();
        // The reference colour comes from the application palette for this widget rather than from
        // the box's own palette, which the window changes.
        const QColor system = QApplication::palette(dlg->Txt_Pass).color(QPalette::Base);
        for (QLineEdit* box : {dlg->Txt_Pass, dlg->Txt_Pass2})
            QCOMPARE(box->palette().color(QPalette::Base), QColor(192, 192, 192));

        QTest::mouseClick(dlg->Op_1, Qt::LeftButton);
        QCOMPARE(dlg->focusWidget(), dlg->Txt_Pass);
        type(dlg->Txt_Pass, QStringLiteral("abc"));
        type(dlg->Txt_Pass2, QStringLiteral("abd"));

        QTest::mouseClick(dlg->Op_2, Qt::LeftButton);
        for (QLineEdit* box : {dlg->Txt_Pass, dlg->Txt_Pass2}) {
            QVERIFY(!box->isEnabled());
            QCOMPARE(box->palette().color(QPalette::Base), QColor(192, 192, 192));
        }
        QCOMPARE(dlg->Txt_Pass->text(), QStringLiteral("abc"));
        QCOMPARE(dlg->Txt_Pass2->text(), QStringLiteral("abd"));

        QTest::mouseClick(dlg->Op_1, Qt::LeftButton);
        for (QLineEdit* box : {dlg->Txt_Pass, dlg->Txt_Pass2}) {
            QVERIFY(box->isEnabled());
            QCOMPARE(box->palette().color(QPalette::Base), system);
        }
        QCOMPARE(dlg->Txt_Pass->text(), QStringLiteral("abc"));
        // Backspace at the end of "abd" removes "d", and typing "c" makes the two boxes match as
        // "abc".
        QTest::keyClick(dlg->Txt_Pass2, Qt::Key_Backspace);
        type(dlg->Txt_Pass2, QStringLiteral("c"));
        QCOMPARE(dlg->Txt_Pass2->text(), QStringLiteral("abc"));
        dlg->close();
    }

    // Rows describe where the chooser opens and what it selects. Blanks around a name are trimmed,
    // while letter case must match. A name that is gone or is not a program selects nothing, a
    // trailing separator is cleaned away, and a deleted subfolder opens its existing ancestor
    // programs. A folder on the absent drive opens "." under the fixture, and the root stays the
    // root.
    void savedPrograms_data()
    {
        QTest::addColumn<QString>("folder"); // relative to the program directory, "/" the root
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shown"); // the folder the lists open on
        QTest::addColumn<QString>("selected");
        QTest::newRow("found") << "programs"
                               << "mailer"
                               << "programs"
                               << "mailer";
        QTest::newRow("blanks around the name") << "programs"
                                                << " mailer "
                                                << "programs"
                                                << "mailer";
        QTest::newRow("letter case counts") << "programs"
                                            << "Mailer"
                                            << "programs"
                                            << "";
        QTest::newRow("no longer in its folder") << "programs"
                                                 << "gone"
                                                 << "programs"
                                                 << "";
        QTest::newRow("not a program") << "programs"
                                       << "readme.txt"
                                       << "programs"
                                       << "";
        QTest::newRow("a separator at the end") << "programs/"
                                                << "mailer"
                                                << "programs"
                                                << "mailer";
        QTest::newRow("folder deleted") << "programs/old/bin"
                                        << "mailer"
                                        << "programs"
                                        << "";
        QTest::newRow("drive removed") << "stick/bin"
                                       << "mailer"
                                       << "."
                                       << "";
        QTest::newRow("the root") << "/"
                                  << ""
                                  << "/"
                                  << "";
    }
    // Both choosers get the same saved folder and file, and each must open the expected folder and
    // select exactly the expected name, or nothing at all. Saving then writes the folder actually
    // shown, so a folder that has vanished is replaced by its fallback, and the next opening shows
    // the same result.
    void savedPrograms()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, shown);
        QFETCH(QString, selected);
        // Paths starting with "/" are kept as they are; any other path is placed under the fixture
        // through f->path. For example, "programs/" becomes f->path("programs/"), which cleanPath
        // turns into the programs folder.
        auto full = [this](const QString& relative) {
            return relative.startsWith(u'/') ? relative : f->path(relative);
        };
        f->state.MailFPath = f->state.WWWFPath = full(folder);
        f->state.MailFName = f->state.WWWFName = file;
        open();
        const QString expected = QDir::cleanPath(full(shown));
        for (FileChooser* chooser : {dlg->mailChooser(), dlg->browserChooser()}) {
            QCOMPARE(chooser->openFolder(), expected);
            QCOMPARE(chooser->selectedFile(), selected);
            QCOMPARE(chooser->fileList()->selectedItems().size(), selected.isEmpty() ? 0 : 1);
        }

        // Still usable: a program chosen now is saved.
        const bool inPrograms = expected == programs;
        if (inPrograms)
            clickEntry(dlg->File2, QStringLiteral("browser"));
        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(dlg->Cmd_OK, Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(f->setting(Startup, QStringLiteral("MailFPath")), expected);
        QCOMPARE(f->setting(Startup, QStringLiteral("MailFName")), selected);
        QCOMPARE(f->setting(Startup, QStringLiteral("WWWFPath")), expected);
        QCOMPARE(f->setting(Startup, QStringLiteral("WWWFName")),
                 inPrograms ? QStringLiteral("browser") : QString());
        QCOMPARE(f->state.MailFPath, expected);
        QCOMPARE(f->state.MailFName, selected);
        QCOMPARE(f->state.WWWFPath, expected);

        // The next opening shows the same again.
        open();
        QCOMPARE(dlg->mailChooser()->openFolder(), expected);
        QCOMPARE(dlg->mailChooser()->selectedFile(), selected);
        dlg->close();
    }

    // The mail folder is set directly and mailer is clicked. The browser folder is reached through
    // Dir2, where a click only highlights programs while the open folder stays the same, and Enter
    // then opens it. The prefix is replaced by selecting all and typing. Saving must write all
    // five values and update the state.
    void choosingPrograms()
    {
        open();
        QVERIFY(dlg->mailChooser()->setOpenFolder(programs));
        clickEntry(dlg->File1, QStringLiteral("mailer"));
        // The browser's folder highlighted with a click in the folder list and opened with Enter.
        QVERIFY(dlg->browserChooser()->setOpenFolder(f->programDir()));
        clickEntry(dlg->Dir2, QStringLiteral("programs"));
        QCOMPARE(dlg->browserChooser()->openFolder(), f->programDir());
        QTest::keyClick(dlg->Dir2, Qt::Key_Return);
        QCOMPARE(dlg->browserChooser()->openFolder(), programs);
        clickEntry(dlg->File2, QStringLiteral("browser"));
        dlg->Txt_MailAdd->selectAll();
        type(dlg->Txt_MailAdd, QStringLiteral("mail -s "));

        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(dlg->Cmd_OK, Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(f->setting(Startup, QStringLiteral("MailFPath")), programs);
        QCOMPARE(f->setting(Startup, QStringLiteral("MailFName")), QStringLiteral("mailer"));
        QCOMPARE(f->setting(Startup, QStringLiteral("MailAdd")), QStringLiteral("mail -s "));
        QCOMPARE(f->setting(Startup, QStringLiteral("WWWFPath")), programs);
        QCOMPARE(f->setting(Startup, QStringLiteral("WWWFName")), QStringLiteral("browser"));
        QCOMPARE(f->state.MailFName, QStringLiteral("mailer"));
        QCOMPARE(f->state.MailAdd, QStringLiteral("mail -s "));
        QCOMPARE(f->state.WWWFName, QStringLiteral("browser"));
    }

    // An empty saved prefix shows "mailto:"; any other prefix is shown as saved.
    void mailPrefix_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none saved") << ""
                                    << "mailto:";
        QTest::newRow("another prefix") << "mail:"
                                        << "mail:";
    }
    // Selecting the prefix and deleting it, then saving, stores an empty string rather than
    // removing the key, and the state becomes empty too; the next opening again offers "mailto:".
    void mailPrefix()
    {
        QFETCH(QString, before);
        QFETCH(QString, shown);
        f->state.MailAdd = before;
        open();
        QCOMPARE(dlg->Txt_MailAdd->text(), shown);
        // Emptied and saved: stored empty, and the next opening offers "mailto:" again.
        dlg->Txt_MailAdd->selectAll();
        QTest::keyClick(dlg->Txt_MailAdd, Qt::Key_Delete);
        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(dlg->Cmd_OK, Qt::LeftButton);
        QCOMPARE(f->setting(Startup, QStringLiteral("MailAdd")), QString());
        QCOMPARE(f->state.MailAdd, QString());
        open();
        QCOMPARE(dlg->Txt_MailAdd->text(), QStringLiteral("mailto:"));
        dlg->close();
    }
};

// QTEST_MAIN supplies main, creates the application object and runs every private slot as a case.
// The moc include is needed because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TstPreferences)
#include "tst_preferences.moc"
