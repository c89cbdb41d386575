/*
 * Support code for application tests. ScriptedDialogs hooks the message and input boxes, records
 * each one, and answers it from a queued script instead of showing it. AppFixture sets up a
 * directory with an empty database, icon files and settings, fixes today's date, replaces the
 * launcher with a hook that returns true, starts the main window, and reads or writes the database
 * directly through SQLite. Free helpers check for leftover boxes, windows and awaited dialogs,
 * find unlabelled controls, write pictures, and damage or create database files. The hooks, the
 * clock and the awaited-dialog list are process-wide, so the destructors and
 * verifyExpectedDialogsOpened reset them.
 */
#include "TestSupport.h"

#include "app/StartUp.h"
#include "core/Clock.h"
#include "core/FileOps.h"
#include "core/PersonFields.h"
#include "db/ContactDb.h"
#include "db/Schema.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "ui/Artwork.h"
#include "ui/main/ContactList.h"
#include "ui/main/DatabaseSession.h"
#include "ui/main/Frm_Main.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

ScriptedDialogs::ScriptedDialogs()
{
    // Every box is recorded first. If the script is empty or its next step is an input answer, the
    // box is counted as unexpected and gets No when it offers No, otherwise Ok. Otherwise the step
    // is removed and its during callback runs before the button is returned.
    Dialogs::setMessageHook([this](QMessageBox& box) -> int {
        RecordedBox r;
        r.caption = box.windowTitle();
        r.text = box.text();
        r.icon = box.icon();
        r.buttons = box.standardButtons();
        r.defaultButton =
            box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton;
        boxes << r;
        if (m_script.isEmpty() || m_script.first().input) {
            unexpected << r.text;
            return r.buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
        }
        const Step step = m_script.takeFirst();
        if (step.during)
            step.during();
        return step.button;
    });
    // masked means any echo mode other than Normal. An unexpected input box gets no text, and a
    // message step at the head of the script stays queued.
    Dialogs::setInputHook([this](QInputDialog& dialog) -> std::optional<QString> {
        RecordedBox r;
        r.caption = dialog.windowTitle();
        r.text = dialog.labelText();
        r.isInput = true;
        r.masked = dialog.textEchoMode() != QLineEdit::Normal;
        boxes << r;
        if (m_script.isEmpty() || !m_script.first().input) {
            unexpected << r.text;
            return std::nullopt;
        }
        return m_script.takeFirst().text;
    });
}

ScriptedDialogs::~ScriptedDialogs()
{
    // The hooks capture this, so clearing them here keeps them from outliving the object.
    Dialogs::setMessageHook({});
    Dialogs::setInputHook({});
}

void ScriptedDialogs::answer(QMessageBox::StandardButton button, std::function<void()> during)
{
    // Steps are used in the order they were queued, so answers must follow the order the boxes
    // appear; a step of the wrong kind counts as unexpected.
    m_script << Step{false, button, std::nullopt, std::move(during)};
}

void ScriptedDialogs::answerInput(std::optional<QString> text)
{
    m_script << Step{true, QMessageBox::NoButton, std::move(text), {}};
}

QStringList ScriptedDialogs::texts() const
{
    // Includes every recorded box, whether answered or unexpected, in the order they appeared.
    QStringList out;
    for (const RecordedBox& b : boxes)
        out << b.text;
    return out;
}

namespace
{

// Owns one connection and one prepared statement for a single call. The file is opened read-write
// without create, so it must already exist, and any failure ends the test run through qFatal.
struct Statement {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    Statement(const QString& path, const QString& sql, const QVariantList& binds)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
        if (sqlite3_prepare16_v2(db, sql.utf16(), -1, &stmt, nullptr) != SQLITE_OK)
            qFatal("cannot prepare %s: %s", qPrintable(sql), sqlite3_errmsg(db));
        // SQLite parameter numbers start at 1. Int and LongLong bind as 64-bit integers and null
        // variants as NULL; every other value binds as its toString() text.
        int i = 1;
        for (const QVariant& v : binds) {
            if (v.isNull())
                sqlite3_bind_null(stmt, i);
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(stmt, i, v.toLongLong());
            else {
                const QString s = v.toString();
                // The length is in bytes, two per UTF-16 unit, and SQLITE_TRANSIENT makes SQLite
                // copy the text because s ends with this iteration.
                sqlite3_bind_text16(stmt, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            }
            ++i;
        }
    }
    ~Statement()
    {
        // The statement is finalized before the connection closes, because sqlite3_close refuses
        // to close a connection that still has unfinalized statements.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
};

} // namespace

AppFixture::AppFixture(const QDate& today)
{
    // Every test starts with the plain file operations and no claim on a database.
    FileOps::use(nullptr);
    DatabaseSession::ReleaseDatabase();
    Clock::setToday(today);
    // User-scope INI settings go to a config path under the fixture's directory, so tests do not
    // write the user's real settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("config")));
    state.ProgramDir = m_dir.path();
    QString error;
    if (!Schema::createEmptyDatabase(path(QStringLiteral("Memora.mdb")), &error))
        qFatal("cannot create the empty database: %s", qPrintable(error));
    for (const auto& file : Artwork::IconFiles)
        Artwork::writeIco(file.picture, path(QString::fromLatin1(file.name)));
    // Every launcher call reports success without starting anything.
    Launcher::setHook([](const Launcher::Call&) { return true; });
}

AppFixture::~AppFixture()
{
    // The window goes first, before the database closes and the global hooks and clock are reset
    // underneath it.
    if (m_window) {
        m_window->hide();
        m_window.reset();
    }
    if (state.ContactDb)
        state.ContactDb->close();
    Launcher::setHook({});
    Clock::setToday(QDate());
    FileOps::use(nullptr);
    DatabaseSession::ReleaseDatabase();
}

QString AppFixture::path(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

void AppFixture::exec(const QString& sql, const QVariantList& binds) const
{
    Statement s(path(QStringLiteral("Memora.mdb")), sql, binds);
    // One step only: a SELECT stops at its first row, which is accepted like a finished statement.
    const int rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("cannot run %s: %s", qPrintable(sql), sqlite3_errmsg(s.db));
}

QList<QVariantList> AppFixture::rows(const QString& sql, const QVariantList& binds) const
{
    Statement s(path(QStringLiteral("Memora.mdb")), sql, binds);
    QList<QVariantList> out;
    // NULL becomes an invalid QVariant and INTEGER a qlonglong; every other column type is read as
    // UTF-16 text, whose byte count divided by 2 gives the QChar count.
    while (sqlite3_step(s.stmt) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(s.stmt); ++c) {
            switch (sqlite3_column_type(s.stmt, c)) {
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_INTEGER:
                row << QVariant(qlonglong(sqlite3_column_int64(s.stmt, c)));
                break;
            default:
                row << QVariant(
                    QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(s.stmt, c)),
                            sqlite3_column_bytes16(s.stmt, c) / 2));
            }
        }
        out << row;
    }
    return out;
}

QVariant AppFixture::scalar(const QString& sql, const QVariantList& binds) const
{
    const auto r = rows(sql, binds);
    // Gives the first column of the first row, or an invalid QVariant when no row matches.
    return r.isEmpty() ? QVariant() : r.first().value(0);
}

void AppFixture::addPlace(int code, const QString& name) const
{
    exec(QStringLiteral("INSERT INTO TB_ContactPosition VALUES (?, ?)"), {code, name});
}

void AppFixture::addContact(const ContactRow& c) const
{
    // Every column of the table of a person's fields: the row's own members, then what
    // `other` names, else the empty text.
    QStringList columns;
    QStringList marks;
    QVariantList values;
    // Columns follow personFields() order, so the column list, the placeholders and the values
    // stay aligned.
    for (const FieldInfo& f : personFields()) {
        const QString column = QLatin1String(f.column);
        columns << column;
        marks << QStringLiteral("?");
        switch (f.field) {
        case Field::Id:
            values << c.id;
            break;
        case Field::NickName:
            values << c.nickName;
            break;
        case Field::Sex:
            values << c.sex;
            break;
        case Field::Place:
            values << c.place;
            break;
        case Field::Name:
            values << c.name;
            break;
        case Field::Birthday:
            values << c.birthday;
            break;
        default:
            values << c.other.value(column, QString());
        }
    }
    // A name in other that is not a column of the table stops the run instead of being ignored.
    for (const QString& named : c.other.keys()) {
        if (!columns.contains(named))
            qFatal("no column %s in the people's table", qPrintable(named));
    }
    exec(QStringLiteral("INSERT INTO TB_MstData (") + columns.join(u',') +
             QStringLiteral(") VALUES (") + marks.join(u',') + u')',
         values);
}

void AppFixture::setSetting(const QString& section, const QString& key, const QString& value)
{
    settings.write(section, key, value);
}

std::optional<QString> AppFixture::setting(const QString& section, const QString& key) const
{
    // nullopt tells a missing key apart from one stored with empty text.
    if (!settings.contains(section, key))
        return std::nullopt;
    return settings.read(section, key, QString());
}

Frm_Main* AppFixture::start()
{
    // The fixture keeps the window returned by StartUp, so the destructor can hide and release it.
    m_window = StartUp(state, settings);
    return m_window.get();
}

void AppFixture::closeWindow()
{
    // Closes without destroying; the destructor still releases the window.
    if (m_window)
        m_window->close();
}

void verifyNothingLeftOver(const AppFixture& fixture)
{
    // Awaited dialogs are cleared first, and after any failure the later checks are skipped so
    // that one fault is not reported again.
    verifyExpectedDialogsOpened();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(
        fixture.dialogs.unexpected.isEmpty(),
        qPrintable(QStringLiteral("unexpected boxes: ") + fixture.dialogs.unexpected.join(u'|')));
    // Every scripted answer must have been used, and no visible top-level window other than the
    // main one may remain.
    QCOMPARE(fixture.dialogs.pending(), 0);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w != fixture.window())
            QFAIL(qPrintable(QStringLiteral("window left open: ") + w->objectName() + u' ' +
                             w->windowTitle()));
    }
}

QString makePicture(const QString& path, const QSize& size, const QColor& colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    // A file named .GIF in any case is written as BMP data; other names take the format from their
    // suffix.
    const char* format =
        path.endsWith(QStringLiteral(".GIF"), Qt::CaseInsensitive) ? "BMP" : nullptr;
    if (!img.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList silentControls(QWidget* window)
{
    QStringList silent;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Plain QWidget containers, scroll bars, menu bars and Qt's own qt_ children are skipped.
        // Each listed entry is "ClassName objectName".
        if (!widget->isVisibleTo(window) || widget->metaObject() == &QWidget::staticMetaObject ||
            widget->inherits("QScrollBar") || widget->inherits("QMenuBar") ||
            widget->objectName().startsWith(u"qt_"))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        if (!a || (a->text(QAccessible::Name).trimmed().isEmpty() &&
                   a->text(QAccessible::Description).trimmed().isEmpty()))
            silent << QString::fromUtf8(widget->metaObject()->className()) +
                          (u' ' + widget->objectName());
    }
    return silent;
}

void damageATablePage(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int root = 0;
    int pageSize = 0;
    // Reads the table's root page number and the page size from its own read-only connection,
    // which is closed before the file is written.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                           "sqlite_master WHERE name = 'TB_MstData'",
                           -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        root = sqlite3_column_int(stmt, 0);
        pageSize = sqlite3_column_int(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    QFile file(path);
    // 0x01 is no b-tree page type.
    if (root < 2 || !file.open(QIODevice::ReadWrite) || !file.seek(qint64(root - 1) * pageSize) ||
        file.write("\x01", 1) != 1)
        qFatal("cannot damage %s", qPrintable(path));
}

void makeLegacyDatabase(const QString& path)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The contact table and a position table are created in one transaction, in a file created
    // fresh.
    const QByteArray script = "BEGIN;" + Schema::contactTableDdl().toUtf8() +
                              ";CREATE TABLE TB_ContactPosition(ContactPositionCD INTEGER , "
                              "ContactPositionNM TEXT(50));COMMIT;";
    sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void verifyBox(const RecordedBox& box, const QString& text, QMessageBox::Icon icon,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    // Every box must carry the application title as its caption.
    QCOMPARE(box.caption, appTitle());
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttons, buttons);
    QCOMPARE(box.defaultButton, defaultButton);
}

QImage iconFileImage(const QString& path)
{
    // Both image helpers render at 32×32 in ARGB32, so icon files and button icons compare pixel
    // for pixel.
    return QIcon(path).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage buttonImage(const QAbstractButton* button)
{
    return button->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

namespace
{

// The dialogs expected and not yet opened: the line that expected each, and its watch.
struct Expected {
    // "file:line" of the call that awaited the dialog, used in the failure message.
    QString where;
    QTimer* timer;
};
QList<Expected>& expectedDialogs()
{
    // One list is shared by all tests until verifyExpectedDialogsOpened clears it.
    static QList<Expected> expected;
    return expected;
}

} // namespace

void whenDialogOpens(const std::function<void(QWidget*)>& body, const std::source_location& where)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    expectedDialogs().append({QStringLiteral("%1:%2")
                                  .arg(QFileInfo(QString::fromUtf8(where.file_name())).fileName())
                                  .arg(where.line()),
                              timer});
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // The entry is removed and the timer stopped before body runs, because body runs inside
        // the dialog's event loop and may await another dialog.
        timer->stop();
        expectedDialogs().removeIf([timer](const Expected& e) { return e.timer == timer; });
        timer->deleteLater();
        body(modal);
    });
    timer->start();
}

void verifyExpectedDialogsOpened()
{
    QStringList never;
    for (const Expected& e : std::as_const(expectedDialogs())) {
        never << e.where;
        // Each timer still waiting is stopped and deleted, and the list is cleared before the
        // check, so the next test starts empty even after a failure.
        e.timer->stop();
        e.timer->deleteLater();
    }
    expectedDialogs().clear();
    QVERIFY2(never.isEmpty(), qPrintable(QStringLiteral("expected dialog never opened (") +
                                         never.join(u' ') + u')'));
}

QStringList listTexts(const ContactList* list)
{
    return list->texts();
}
