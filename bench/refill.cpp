// Times the presses of the sex button that list the men on a loaded main window: the list is
// refilled for the new filter. Presses go round everybody -> men -> women -> everybody; one
// untimed round comes first, then PRESSES timed ones.
//   refill PROGRAM_DIR [PRESSES]
// PROGRAM_DIR holds Memora.mdb and the icon files; the settings go to a temporary folder.
// Prints "rows N", the rows each timed press left in the list, then "ms" and the milliseconds
// of each timed press.
#include "app/StartUp.h"
#include "core/Settings.h"
#include "ui/AppState.h"
#include "ui/main/ContactList.h"
#include "ui/main/Frm_Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <set>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        QTextStream(stderr) << "usage: refill PROGRAM_DIR [PRESSES]\n";
        return 2;
    }
    const int presses = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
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

    // The clock stops once the list is filled and the events the press posted (its repaint among
    // them) have been handled.
    std::vector<double> ms;
    std::set<int> rows;
    for (int i = 0; i < (presses + 1) * 3; ++i) {
        const bool timed = i >= 3 && state.SexFilter == 3;
        QElapsedTimer t;
        t.start();
        window->Cmd_SEX->click();
        QApplication::processEvents();
        if (timed) {
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            rows.insert(window->Lst_Name->count());
        }
    }
    out << "rows";
    for (int n : rows)
        out << ' ' << n;
    out << "\nms";
    for (double m : ms)
        out << ' ' << QString::number(m, 'f', 3);
    out << '\n';
    window->close();
    return 0;
}
