// Times the main window's search and order on a loaded window of everybody:
//   search PROGRAM_DIR TIMES TEXT
// Gives the search field the focus (which reads what the search looks in), then types the
// first character of TEXT into the empty field, TIMES + 1 times (the first not kept), clearing
// the field with Esc between them; then chooses the order by reading TIMES + 1 times, going back to
// the nickname order between them. Each timing runs from the key press or the menu choice until the
// events it posted (the list's repaint among them) have been handled. Prints "rows N" (the rows the
// typed character left), "focus MS" (the search field taking the focus), "first MS" (the untimed
// first keystroke), "key MS..." and "order MS...".
#include "app/StartUp.h"
#include "core/Settings.h"
#include "ui/AppState.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace
{

double elapsedMs(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// What a keyboard or an input method delivers for one character.
void type(QWidget* target, const QString& character)
{
    if (character.at(0).unicode() < 0x80) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(target, &release);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(character);
        QApplication::sendEvent(target, &commit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 4) {
        QTextStream(stderr) << "usage: search PROGRAM_DIR TIMES TEXT\n";
        return 2;
    }
    const int times = std::max(1, atoi(argv[2]));
    const QString character = QString::fromUtf8(argv[3]).left(1);
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());

    AppState state;
    state.ProgramDir = QString::fromLocal8Bit(argv[1]);
    SettingsStore settings;
    settings.SaveSexFilter(3);
    auto window = StartUp(state, settings);
    if (!window)
        return 1;
    window->show();
    QApplication::processEvents();
    QLineEdit* search = window->Txt_Search;
    QApplication::setActiveWindow(window.get());
    QElapsedTimer focusing;
    focusing.start();
    search->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const double focus = elapsedMs(focusing);

    std::vector<double> keys;
    double first = 0;
    int rows = 0;
    for (int i = 0; i <= times; ++i) {
        QElapsedTimer t;
        t.start();
        type(search, character);
        QApplication::processEvents();
        if (i == 0)
            first = elapsedMs(t);
        else
            keys.push_back(elapsedMs(t));
        rows = window->Lst_Name->count();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(search, &esc);
        QApplication::processEvents();
    }

    std::vector<double> orders;
    for (int i = 0; i <= times; ++i) {
        QElapsedTimer t;
        t.start();
        window->Mnu_OrderByReading->trigger();
        QApplication::processEvents();
        if (i > 0)
            orders.push_back(elapsedMs(t));
        window->Mnu_OrderByNickname->trigger();
        QApplication::processEvents();
    }

    out << "rows " << rows << "\nfocus " << QString::number(focus, 'f', 3) << "\nfirst "
        << QString::number(first, 'f', 3) << "\nkey";
    for (double m : keys)
        out << ' ' << QString::number(m, 'f', 3);
    out << "\norder";
    for (double m : orders)
        out << ' ' << QString::number(m, 'f', 3);
    out << '\n';
    window->close();
    return 0;
}
