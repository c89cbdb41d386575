#pragma once

#include "core/Settings.h"
#include "ui/AppState.h"

#include <QDate>
#include <QList>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>

class Frm_Main;
class QColor;
class QSize;

// One message or input box as the user would have seen it.
struct RecordedBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool isInput = false;
    bool masked = false;
};

// Answers the program's boxes from a script and records each one. A box that the script did
// not expect is recorded as unexpected and answered with its safest button.
class ScriptedDialogs
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs();

    // The answer for the next message box; `during` runs while the box is "shown".
    void answer(QMessageBox::StandardButton button, std::function<void()> during = {});
    // The answer for the next input box: a text, or nothing for Cancel.
    void answerInput(std::optional<QString> text);

    QList<RecordedBox> boxes;
    QStringList unexpected;
    int pending() const { return int(m_script.size()); }
    // Texts of the recorded boxes, in order.
    QStringList texts() const;

private:
    struct Step {
        bool input = false;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        std::optional<QString> text;
        std::function<void()> during;
    };
    QList<Step> m_script;
};

// A contact row with the values a test cares about; the rest stay empty.
struct ContactRow {
    int id = 1;
    QString nickName = QStringLiteral("nick");
    QVariant sex = 1;
    int place = 1;
    QString name;
    QString birthday;
    QHash<QString, QVariant> other; // any further column by name
};

// A fresh program directory (the empty database made by the same code the build uses, and
// the icon files), a settings store redirected into it, scripted boxes and a set clock.
class AppFixture
{
public:
    explicit AppFixture(const QDate& today = QDate(2026, 12, 13));
    ~AppFixture();

    QString programDir() const { return m_dir.path(); }
    QString path(const QString& name) const;

    // Statements on the database file through a connection of the test's own.
    void exec(const QString& sql, const QVariantList& binds = {}) const;
    QList<QVariantList> rows(const QString& sql, const QVariantList& binds = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& binds = {}) const;
    void addPlace(int code, const QString& name) const;
    void addContact(const ContactRow& contact) const;

    void setSetting(const QString& section, const QString& key, const QString& value);
    // A stored setting, or nothing when absent.
    std::optional<QString> setting(const QString& section, const QString& key) const;

    // Runs the start-up; the window is loaded but not shown. Null when the program ended.
    Frm_Main* start();
    Frm_Main* window() const { return m_window.get(); }
    // Closes the main window the way the user's close box does.
    void closeWindow();

    AppState state;
    SettingsStore settings;
    ScriptedDialogs dialogs;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Frm_Main> m_window;
};

// Checks what must hold after every test: no box left unanswered or unexpected, no window
// left open. Use in a test class's cleanup().
void verifyNothingLeftOver(const AppFixture& fixture);

// The rows of the main window's list of people.
QStringList listTexts(const class ContactList* list);

// Builds a database file in the layout of an earlier version (meeting-place names 50 wide).
// A picture file of a size and colour. Qt writes no GIF: under that name a bitmap, which the
// reader recognises by its content.
QString makePicture(const QString& path, const QSize& size, const QColor& colour);

// The controls of a window that a screen reader could not tell: shown, yet with neither an
// accessible name nor a description (plain containers, scroll bars, the menu bar and Qt's own
// inner widgets aside), as "class objectName".
QStringList silentControls(QWidget* window);

// Spoils one b-tree page of a database file (the page type of the people table's first page):
// the file still opens and holds both tables, and only the integrity check reports the page.
void damageATablePage(const QString& path);

void makeLegacyDatabase(const QString& path);

// Checks one recorded box: caption, text, icon, buttons and default button.
void verifyBox(const RecordedBox& box, const QString& text, QMessageBox::Icon icon,
               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
               QMessageBox::StandardButton defaultButton = QMessageBox::Ok);

// The image of an icon file, and of a button's picture, comparable pixel for pixel.
QImage iconFileImage(const QString& path);
QImage buttonImage(const class QAbstractButton* button);

// Runs `body` on the next modal dialog of type T once it is open (the code that opened it is
// blocked in exec() meanwhile); `body` must close it. A dialog that has not opened by the time
// verifyNothingLeftOver() runs (in the test's cleanup) fails that test, naming the line that
// expected it; nothing waits on a clock.
void whenDialogOpens(const std::function<void(QWidget*)>& body,
                     const std::source_location& where = std::source_location::current());
template <typename T>
void whenOpens(const std::function<void(T*)>& body,
               const std::source_location& where = std::source_location::current())
{
    whenDialogOpens(
        [body](QWidget* w) {
            T* dialog = qobject_cast<T*>(w);
            QVERIFY2(dialog, "another dialog opened");
            body(dialog);
        },
        where);
}

// Fails the current test for every dialog a whenDialogOpens() expected that never opened, and
// forgets them, so that no later test is blamed.
void verifyExpectedDialogsOpened();
