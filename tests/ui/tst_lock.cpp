/*
 * Tests the main window's security lock and unlock prompt, the password hashing at start, the copy
 * buttons that put label text on the clipboard, and the address labels that start a mail program
 * or browser. start() writes the Security settings before the window is created, because the
 * window reads them when it starts. init installs a Launcher hook that records each call in calls
 * and returns startSucceeds as the launch result. Answers for message and input boxes are queued
 * on f->dialogs before the click that shows them, and cleanup checks that none was left unused.
 */
#include "TestSupport.h"

#include "core/Password.h"
#include "platform/Launcher.h"
#include "ui/about/AboutInfo.h"
#include "ui/about/Frm_About.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Lets std::optional<QString> serve as a QTest data column; an empty optional answers the input
// box as if it were cancelled.
Q_DECLARE_METATYPE(std::optional<QString>)

class TstLock : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> f;
    Frm_Main* w = nullptr;
    // Every launch the window asks for while the hook is set, in order, with its program path and
    // argument list.
    QList<Launcher::Call> calls;
    // What the hook reports back as the launch result; failureToStart sets it to false.
    bool startSucceeds = true;

    // Seq "-1" starts the window locked and "0" unlocked. A null pass leaves Pass unset, while an
    // empty string is still written, which the empty-password rows of unlock rely on.
    void start(const QString& seq = QStringLiteral("0"), const QString& pass = QString())
    {
        f->setSetting(QStringLiteral("Security"), QStringLiteral("Seq"), seq);
        if (!pass.isNull())
            f->setSetting(QStringLiteral("Security"), QStringLiteral("Pass"), pass);
        w = f->start();
        QVERIFY(w);
    }

    // The ten controls the lock governs, in a fixed order, so a whole state can be compared with
    // QList<bool>(10, value).
    QList<bool> governed() const
    {
        return {w->Lst_Name->isEnabled(),
                w->Cmd_SEX->isEnabled(),
                w->Mnu_Set->isEnabled(),
                w->Mnu_SetData->isEnabled(),
                w->Mnu_Import->isEnabled(),
                w->Mnu_ExportVCard->isEnabled(),
                w->Mnu_SyncAccount->isEnabled(),
                w->Mnu_Sync->isEnabled(),
                w->Cmb_ContactPosition->isEnabled(),
                w->Cmd_ContactPosition->isEnabled()};
    }

private slots:
    void init()
    {
        f = std::make_unique<AppFixture>();
        calls.clear();
        startSucceeds = true;
        // The hook captures this; it appends the call and returns the current startSucceeds.
        Launcher::setHook([this](const Launcher::Call& call) {
            calls << call;
            return startSucceeds;
        });
    }
    void cleanup()
    {
        verifyNothingLeftOver(*f);
        f.reset();
    }

    void lockAnsweredYesAndNo()
    {
        // Starts locked with the hash of "pw", so the first click on Cmd_Sec asks for the
        // password.
        start(QStringLiteral("-1"), Password::hash(QStringLiteral("pw")));
        // Started locked; unlock first.
        f->dialogs.answerInput(QStringLiteral("pw"));
        w->Cmd_Sec->click();
        QCOMPARE(governed(), QList<bool>(10, true));
        // Secur02a is the unlocked icon; Secur02b, shown once locked, is the locked one.
        QCOMPARE(buttonImage(w->Cmd_Sec), iconFileImage(f->path(QStringLiteral("Secur02a.ico"))));

        const QString question = QStringLiteral(
            "セキュリティ機能を起動します。\n解除するにはパスワードが必要ですがよろしいですか？");
        // Answering No to the lock question leaves all ten controls enabled and the icon
        // unchanged.
        f->dialogs.answer(QMessageBox::No);
        w->Cmd_Sec->click();
        verifyBox(f->dialogs.boxes.last(), question, QMessageBox::Warning,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        QCOMPARE(governed(), QList<bool>(10, true));
        QCOMPARE(buttonImage(w->Cmd_Sec), iconFileImage(f->path(QStringLiteral("Secur02a.ico"))));

        f->dialogs.answer(QMessageBox::Yes);
        w->Cmd_Sec->click();
        // Yes locks: all ten are disabled and SecurityLocked becomes -1.
        QCOMPARE(governed(), QList<bool>(10, false));
        QCOMPARE(f->state.SecurityLocked, qint16(-1));
        QCOMPARE(buttonImage(w->Cmd_Sec), iconFileImage(f->path(QStringLiteral("Secur02b.ico"))));
        // Exit, About and the lock button stay usable while locked, so the user can still unlock
        // or leave.
        QVERIFY(w->Cmd_Exit->isEnabled() && w->Mnu_About->isEnabled() && w->Cmd_Sec->isEnabled());
        // The lock is never saved.
        QCOMPARE(f->setting(QStringLiteral("Security"), QStringLiteral("Seq")),
                 QStringLiteral("-1"));
    }

    // The typed text must match the password exactly: a letter-case change, a trailing blank or a
    // full-width letter each fails. With an empty password, cancelling unlocks but any typed text
    // fails.
    void unlock_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("right") << "Himitsu 1" << std::optional<QString>(QStringLiteral("Himitsu 1"))
                               << true;
        QTest::newRow("letter case")
            << "Himitsu 1" << std::optional<QString>(QStringLiteral("himitsu 1")) << false;
        QTest::newRow("trailing blank")
            << "Himitsu 1" << std::optional<QString>(QStringLiteral("Himitsu 1 ")) << false;
        QTest::newRow("full-width")
            << "Himitsu 1" << std::optional<QString>(QStringLiteral("Ｈimitsu 1")) << false;
        QTest::newRow("cancel") << "Himitsu 1" << std::optional<QString>() << false;
        QTest::newRow("empty password, cancel") << "" << std::optional<QString>() << true;
        QTest::newRow("empty password, text")
            << "" << std::optional<QString>(QStringLiteral("x")) << false;
    }
    void unlock()
    {
        QFETCH(QString, password);
        QFETCH(std::optional<QString>, typed);
        QFETCH(bool, unlocks);
        // An empty password is stored as an empty string without hashing; any other is stored
        // hashed.
        start(QStringLiteral("-1"),
              password.isEmpty() ? QStringLiteral("") : Password::hash(password));
        f->dialogs.answerInput(typed);
        // A failed unlock shows a warning that needs its own Ok.
        if (!unlocks)
            f->dialogs.answer(QMessageBox::Ok);
        w->Cmd_Sec->click();
        // The first box is always the masked input prompt, with the window caption and the unlock
        // text.
        const RecordedBox prompt = f->dialogs.boxes.value(0);
        QVERIFY(prompt.isInput);
        QVERIFY(prompt.masked);
        QCOMPARE(prompt.caption, QStringLiteral("ピポラ帳　Ver2.00"));
        QCOMPARE(prompt.text,
                 QStringLiteral("セキュリティを解除します。パスワードを入力して下さい。"));
        QCOMPARE(governed(), QList<bool>(10, unlocks));
        if (!unlocks) {
            verifyBox(f->dialogs.boxes.value(1), QStringLiteral("パスワードが違います！"),
                      QMessageBox::Warning);
            // A further click asks for the password again.
            f->dialogs.answerInput(std::nullopt);
            // On the second click, cancelling with a non-empty password counts as a wrong answer
            // and brings the warning again; with an empty password it unlocks and brings none.
            if (!password.isEmpty())
                f->dialogs.answer(QMessageBox::Ok);
            w->Cmd_Sec->click();
            // The third box is the input prompt again, so a failed unlock does not stop the user
            // from trying again.
            QVERIFY(f->dialogs.boxes.value(2).isInput);
        }
    }

    void clearPasswordIsHashedAtStart()
    {
        // A password stored as clear text, as an older version wrote it.
        start(QStringLiteral("-1"), QStringLiteral("clear text"));
        const QString stored =
            f->setting(QStringLiteral("Security"), QStringLiteral("Pass")).value_or(QString());
        // At start the stored value is replaced by a hash that does not contain the clear text yet
        // still verifies against it.
        QVERIFY(Password::isHash(stored));
        QVERIFY(!stored.contains(QStringLiteral("clear text")));
        QVERIFY(Password::verify(QStringLiteral("clear text"), stored));
        // Unlocking still works with the clear text the user knows.
        f->dialogs.answerInput(QStringLiteral("clear text"));
        w->Cmd_Sec->click();
        QCOMPARE(governed(), QList<bool>(10, true));
    }

    void copyButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("question"); // empty: no question
        // The question shows the label text between 「 and 」 with one blank on each side, so a
        // label of three blanks shows five. An empty label asks nothing and copies nothing.
        QTest::newRow("mail, yes")
            << "Cmd_PstMail"
            << "a@example.jp" << QMessageBox::Yes
            << "メールアドレス「 a@example.jp 」をクリップボードにコピーします\nよろしいですか？";
        QTest::newRow("second mail, no")
            << "Cmd_PstMail2"
            << "b@example.jp" << QMessageBox::No
            << "メールアドレス「 b@example.jp 」をクリップボードにコピーします\nよろしいですか？";
        QTest::newRow("homepage of blanks")
            << "Cmd_PstHP"
            << "   " << QMessageBox::Yes
            << "ホームページアドレス「     」をクリップボードにコピーします\nよろしいですか？";
        QTest::newRow("note")
            << "Cmd_PstTuiki"
            << "隣の席" << QMessageBox::Yes
            << "出会った場所の追記項目「 隣の席 」をクリップボードにコピーします\nよろしいですか？";
        QTest::newRow("empty label") << "Cmd_PstHP2"
                                     << "" << QMessageBox::Yes << "";
    }
    void copyButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, question);
        start();
        const QHash<QString, QLabel*> labels = {
            {QStringLiteral("Cmd_PstMail"), w->Lab_MailAddress},
            {QStringLiteral("Cmd_PstMail2"), w->Lab_MailAddress2},
            {QStringLiteral("Cmd_PstHP"), w->Lab_HP},
            {QStringLiteral("Cmd_PstHP2"), w->Lab_HP2},
            {QStringLiteral("Cmd_PstTuiki"), w->Lab_ContactEtc}};
        labels[button]->setText(text);
        // The clipboard is seeded with "before" so the test can tell whether anything was copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (!question.isEmpty())
            f->dialogs.answer(answer);
        // The button is found by object name, so each data row can name a different button.
        w->findChild<QToolButton*>(button)->click();
        if (question.isEmpty()) {
            QVERIFY(f->dialogs.boxes.isEmpty());
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            return;
        }
        verifyBox(f->dialogs.boxes.value(0), question, QMessageBox::Question,
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Yes copies the label text exactly, blanks included; No leaves the clipboard alone.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 answer == QMessageBox::Yes ? text : QStringLiteral("before"));
    }

    // The program path is the folder, '/', and the file name joined plainly, so "/" gives
    // "//browser" and an empty folder gives "/browser". The argument is the prefix plus the label
    // text as one argument. An empty file name starts nothing.
    void launching_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("program"); // empty: nothing started
        QTest::addColumn<QString>("argument");
        QTest::newRow("mail with prefix") << "Lab_MailAddress"
                                          << "/opt/メール ソフト"
                                          << "mailer"
                                          << "mailto:"
                                          << "/opt/メール ソフト/mailer"
                                          << "mailto:a@b.jp; rm -rf ~";
        QTest::newRow("mail without prefix") << "Lab_MailAddress2"
                                             << "/usr/bin"
                                             << "mailer"
                                             << ""
                                             << "/usr/bin/mailer"
                                             << "a@b.jp; rm -rf ~";
        // The prefix is applied only to the mail labels: this browser row has "mailto:" set, yet
        // the argument has no prefix.
        QTest::newRow("browser in the root folder") << "Lab_HP"
                                                    << "/"
                                                    << "browser"
                                                    << "mailto:"
                                                    << "//browser"
                                                    << "a@b.jp; rm -rf ~";
        QTest::newRow("empty folder") << "Lab_HP2"
                                      << ""
                                      << "browser"
                                      << ""
                                      << "/browser"
                                      << "a@b.jp; rm -rf ~";
        QTest::newRow("no program chosen") << "Lab_MailAddress"
                                           << "/usr/bin"
                                           << ""
                                           << "mailto:"
                                           << ""
                                           << "";
    }
    void launching()
    {
        QFETCH(QString, label);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, prefix);
        QFETCH(QString, program);
        QFETCH(QString, argument);
        start();
        // Mail and browser settings get the same values, so any of the four labels can use the
        // row's folder and file.
        f->state.MailFPath = f->state.WWWFPath = folder;
        f->state.MailFName = f->state.WWWFName = file;
        f->state.MailAdd = prefix;
        auto* l = w->findChild<QLabel*>(label);
        // The text holds a semicolon and blanks; it must arrive whole, as a single argument.
        l->setText(QStringLiteral("a@b.jp; rm -rf ~"));
        QTest::mouseClick(l, Qt::LeftButton);
        if (program.isEmpty()) {
            QVERIFY(calls.isEmpty());
            return;
        }
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].program, program);
        QCOMPARE(calls[0].arguments, QStringList{argument});
        // A label of blanks starts nothing.
        l->setText(QStringLiteral("  "));
        // A label of blanks only starts nothing, so the call count stays at 1.
        QTest::mouseClick(l, Qt::LeftButton);
        QCOMPARE(calls.size(), 1);
    }

    // Locked, nothing that lists, changes or deletes people can be reached: not by the mouse
    // on the greyed list, not by the keys, not through the accessibility actions a screen
    // reader uses (which reach menu items and buttons whatever their enabled state shows).
    void lockHoldsAgainstMouseKeysAndAccessibility()
    {
        // One person at one place gives the list a row to select before the lock.
        f->addPlace(1, QStringLiteral("駅前"));
        f->addContact({.id = 1, .nickName = QStringLiteral("みか"), .sex = 1, .place = 1});
        start(QStringLiteral("-1"), Password::hash(QStringLiteral("pw")));
        f->dialogs.answerInput(QStringLiteral("pw"));
        // Unlocks first, selects row 0, then locks again, so the test can check that the lock
        // keeps an existing selection untouched.
        QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("Cmd_Sec")), Qt::LeftButton);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto* list = w->findChild<ContactList*>(QStringLiteral("Lst_Name"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        QVERIFY(list->selectionModel()->isRowSelected(0, {}));
        f->dialogs.answer(QMessageBox::Yes);
        QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("Cmd_Sec")), Qt::LeftButton);
        QCOMPARE(f->state.SecurityLocked, qint16(-1));

        // Whatever opens while locked is recorded and closed at once, so nothing blocks.
        QStringList opened;
        // Every 10 ms the timer closes whatever modal widget is active and records its object
        // name. A dialog that wrongly opens therefore does not block the test and shows up in
        // opened.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << modal->objectName();
                modal->close();
            }
        });
        closer.start(10);

        auto* menu = w->findChild<QMenu*>(QStringLiteral("Mnu_Data"));
        // A right click, the Menu key and Shift+F10 are the three ways to open the list's context
        // menu; none may show Mnu_Data.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QVERIFY(!menu->isVisible());
        QTest::keyClick(list, Qt::Key_Menu);
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(!menu->isVisible());

        // Presses an item through the accessibility action interface, which reaches menu items and
        // buttons whether or not they are enabled.
        auto press = [](QAccessibleInterface* item) {
            QVERIFY(item && item->actionInterface());
            item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        // Every item of the context menu is pressed in turn.
        QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; i < popup->childCount(); ++i)
            press(popup->child(i)); // 追加, 修正, 削除
        QAccessibleInterface* settings = QAccessible::queryAccessibleInterface(
            w->findChild<QMenu*>(QStringLiteral("Mnu_Setting")));
        for (int i = 0; i < settings->childCount(); ++i) {
            // システム設定, データ, ふりがなの一括入力, the import, the vCard export, the sync
            // account and 同期する
            if (settings->child(i)->role() != QAccessible::Separator)
                press(settings->child(i));
        }
        for (const char* button : {"Cmd_ContactPosition", "Cmd_SEX", "Cmd_Index0"})
            press(QAccessible::queryAccessibleInterface(
                w->findChild<QToolButton*>(QString::fromUtf8(button))));
        // The search, the order, the index and the coming birthdays: by mouse, keys and
        // accessibility alike.
        auto* search = w->findChild<QLineEdit*>(QStringLiteral("Txt_Search"));
        // Ctrl+F must not move focus to the search box, and clicking and typing into it must leave
        // it empty.
        QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!search->hasFocus());
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::keyClicks(search, QStringLiteral("zzz"));
        QVERIFY(search->text().isEmpty());
        // An index button is clicked with the mouse while locked.
        QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("Cmd_Index11")),
                          Qt::LeftButton);
        QAccessibleInterface* view =
            QAccessible::queryAccessibleInterface(w->findChild<QMenu*>(QStringLiteral("Mnu_View")));
        for (int i = 0; i < view->childCount(); ++i) {
            if (view->child(i)->role() != QAccessible::Separator)
                press(view->child(i)); // ニックネーム順, ふりがな順, 近日の誕生日
        }
        // Gives queued events time to run before the checks below.
        QTest::qWait(50);
        QCOMPARE(listTexts(list), QStringList{QStringLiteral("みか")});
        QVERIFY(list->selectionModel()->isRowSelected(0, {}));
        // The Order setting stays unwritten, so the order items of Mnu_View had no effect.
        QCOMPARE(f->setting(QStringLiteral("Startup"), QStringLiteral("Order")), std::nullopt);
        QVERIFY(!w->findChild<QDialog*>(QStringLiteral("Frm_Birthdays")));
        QCOMPARE(opened, QStringList());
        // Only the unlock prompt and the lock question were shown; no action reached a box of its
        // own.
        QVERIFY(f->dialogs.boxes.size() == 2); // the unlock prompt and the lock question only
        QCOMPARE(f->scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MstData")).toInt(), 1);
        // SexFilter is still 1 although Cmd_SEX was pressed through accessibility.
        QCOMPARE(f->state.SexFilter, qint16(1));
    }

    // The address labels start a program on a click only, as a button does: a press that is
    // released outside the label starts nothing.
    void addressLabelsStartOnAClickOnly()
    {
        start();
        f->state.MailFPath = f->state.WWWFPath = QStringLiteral("/usr/bin");
        f->state.MailFName = f->state.WWWFName = QStringLiteral("program");
        for (const char* name : {"Lab_MailAddress", "Lab_HP2"}) {
            auto* l = w->findChild<QLabel*>(QString::fromUtf8(name));
            l->setText(QStringLiteral("a@b.jp"));
            // Pressing inside and releasing to the right of the label, then above it, must start
            // nothing.
            QTest::mousePress(l, Qt::LeftButton, {}, l->rect().center());
            QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(l->width() + 15, l->height() / 2));
            QTest::mousePress(l, Qt::LeftButton, {}, l->rect().center());
            QTest::mouseRelease(l, Qt::LeftButton, {}, QPoint(5, -20));
            QVERIFY(calls.isEmpty());
            // Only a press and release inside the label starts the program; calls is cleared
            // before the next label.
            QTest::mouseClick(l, Qt::LeftButton);
            QCOMPARE(calls.size(), 1);
            calls.clear();
        }
    }

    // When the clear password of an older version cannot be hashed, it stays stored as it was
    // and still locks: an empty answer does not unlock.
    void hashFailureAtStartKeepsThePassword()
    {
        // A hash hook that returns an empty string makes hashing fail. It is cleared right after
        // start, so only the hashing at start is affected.
        Password::setHashHook([](const QString&) { return QString(); });
        start(QStringLiteral("-1"), QStringLiteral("clear text"));
        Password::setHashHook({});
        // The clear text stays in the settings as it was.
        QCOMPARE(f->setting(QStringLiteral("Security"), QStringLiteral("Pass")),
                 QStringLiteral("clear text"));
        // An empty answer does not match the clear-text password: the warning appears and the
        // window stays locked.
        f->dialogs.answerInput(QStringLiteral(""));
        f->dialogs.answer(QMessageBox::Ok);
        QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("Cmd_Sec")), Qt::LeftButton);
        verifyBox(f->dialogs.boxes.value(1), QStringLiteral("パスワードが違います！"),
                  QMessageBox::Warning);
        QCOMPARE(f->state.SecurityLocked, qint16(-1));
        // Typing the clear text unlocks, because the stored password is still compared.
        f->dialogs.answerInput(QStringLiteral("clear text"));
        QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("Cmd_Sec")), Qt::LeftButton);
        QCOMPARE(f->state.SecurityLocked, qint16(0));
    }

    // An address that a program would read as one of its options never reaches it; the real
    // program started here records what it was given.
    void optionLikeAddressesAreNotPassed_data()
    {
        // An address starting with '-' is refused with a warning, and the program is not started.
        // With a prefix the argument starts with "mailto:", so it is passed; a '-' later in the
        // address is passed too.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("received"); // empty: the program is not started
        QTest::newRow("mail option") << "Lab_MailAddress"
                                     << ""
                                     << "-oProxyCommand=touch x"
                                     << "";
        QTest::newRow("browser option") << "Lab_HP"
                                        << ""
                                        << "--renderer-cmd-prefix=x"
                                        << "";
        QTest::newRow("prefix first") << "Lab_MailAddress2"
                                      << "mailto:"
                                      << "-a@b.jp"
                                      << "mailto:-a@b.jp";
        QTest::newRow("an address") << "Lab_HP2"
                                    << ""
                                    << "https://example.jp/-x"
                                    << "https://example.jp/-x";
    }
    void optionLikeAddressesAreNotPassed()
    {
        QFETCH(QString, label);
        QFETCH(QString, prefix);
        QFETCH(QString, address);
        QFETCH(QString, received);
        start();
        // With the hook cleared, the launcher starts the script below for real.
        Launcher::setHook({});
        const QString record = f->path(QStringLiteral("received.txt"));
        const QString program = f->path(QStringLiteral("recorder"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its first argument with printf '%s', adding no newline, to a .tmp file
        // and then moves it into place. The record therefore appears only once complete, and
        // QTRY_VERIFY never reads half a file.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" " +
                     QFile::encodeName(record) + "\n");
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner));
        // programDir() is the folder holding the script, so folder plus "recorder" names the file
        // just written.
        f->state.MailFPath = f->state.WWWFPath = f->programDir();
        f->state.MailFName = f->state.WWWFName = QStringLiteral("recorder");
        f->state.MailAdd = prefix;
        auto* l = w->findChild<QLabel*>(label);
        l->setText(address);
        if (received.isEmpty())
            f->dialogs.answer(QMessageBox::Ok);
        QTest::mouseClick(l, Qt::LeftButton);
        if (received.isEmpty()) {
            verifyBox(f->dialogs.boxes.value(0),
                      QStringLiteral("「-」で始まるアドレスはプログラムのオプションと取り違えられる"
                                     "ため、渡せません。\n") +
                          address,
                      QMessageBox::Warning);
            // Gives a wrongly started script time to write its record before the test checks that
            // none exists.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(record));
            return;
        }
        QTRY_VERIFY(QFile::exists(record));
        QFile got(record);
        QVERIFY(got.open(QIODevice::ReadOnly));
        // The program received exactly the prefix and address as one argument.
        QCOMPARE(QString::fromUtf8(got.readAll()), received);
    }

    void failureToStart()
    {
        start();
        // The hook now reports a failed start for every launch.
        startSucceeds = false;
        f->state.MailFName = f->state.WWWFName = QStringLiteral("missing");
        w->Lab_MailAddress->setText(QStringLiteral("a@b.jp"));
        w->Lab_HP->setText(QStringLiteral("https://example.jp/"));
        // Each failed launch shows its own warning, one naming the mailer setting and one the
        // browser setting, so two Oks are queued.
        f->dialogs.answer(QMessageBox::Ok);
        f->dialogs.answer(QMessageBox::Ok);
        QTest::mouseClick(w->Lab_MailAddress, Qt::LeftButton);
        QTest::mouseClick(w->Lab_HP, Qt::LeftButton);
        verifyBox(f->dialogs.boxes.value(0),
                  QStringLiteral(
                      "なんらかの理由で起動できません。メーラーの設定をもう一度行ってください。"),
                  QMessageBox::Warning);
        verifyBox(f->dialogs.boxes.value(1),
                  QStringLiteral(
                      "なんらかの理由で起動できません。ブラウザの設定をもう一度行ってください。"),
                  QMessageBox::Warning);
    }

    void aboutWindow()
    {
        start();
        // Only a mail program is set; the browser keeps the fixture's values.
        f->state.MailFName = QStringLiteral("mailer");
        f->state.MailFPath = QStringLiteral("/usr/bin");
        f->state.MailAdd = QStringLiteral("mailto:");
        whenOpens<Frm_About>([this](Frm_About* about) {
            QCOMPARE(about->windowTitle(), QStringLiteral("ピポラ帳　Ver2.00のバージョン情報"));
            QCOMPARE(about->lblTitle->text(), QStringLiteral("ピポラ帳　Ver2.00"));
            QCOMPARE(about->lblC->text(),
                     QStringLiteral("このプログラムのご意見、苦情はEmailにてお願いします。\n"));
            QCOMPARE(about->Label1->text(), QStringLiteral("警告："));
            QCOMPARE(about->lblDisclaimer->text(), AboutInfo::terms().join(u'\n'));
            // The mail label starts the mailer with the prefix plus the about window's mail
            // address, checked below.
            QTest::mouseClick(about->lblMail, Qt::LeftButton);
            QTest::mouseClick(about->lblHP, Qt::LeftButton); // no browser chosen: nothing
            QVERIFY(about->cmdOK->isDefault());
            // Escape closes the about window; Return, used in the second run, triggers cmdOK as
            // the default button.
            QTest::keyClick(about, Qt::Key_Escape);
        });
        w->Mnu_About->trigger();
        // Exactly one launch: the mail click. The page label started nothing.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].program, QStringLiteral("/usr/bin/mailer"));
        QCOMPARE(calls[0].arguments,
                 QStringList{QStringLiteral("mailto:") + AboutInfo::mailAddress()});
        whenOpens<Frm_About>([](Frm_About* about) { QTest::keyClick(about, Qt::Key_Return); });
        w->Mnu_About->trigger();
    }
};

QTEST_MAIN(TstLock)
#include "tst_lock.moc"
