// Times one press of the sex button on a loaded main window: the list is refilled for the new
// filter. Prints the median and the fastest of the presses in milliseconds.
//   refill PROGRAM_DIR [PRESSES]
// PROGRAM_DIR holds Memora.mdb and the icon files; the settings go to a temporary folder.
#include "app/AppState.h"
#include "app/Settings.h"
#include "app/StartUp.h"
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
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        QTextStream(stderr) << "usage: refill PROGRAM_DIR [PRESSES]\n";
        return 2;
    }
    const int presses = argc > 2 ? std::max(3, atoi(argv[2])) : 15;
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

    // Presses cycle everybody -> men -> women -> everybody; time the ones that list men.
    std::vector<double> ms;
    for (int i = 0; i < presses * 3; ++i) {
        const bool timed = state.SexFilter == 3;
        QElapsedTimer t;
        t.start();
        window->Cmd_SEX->click();
        QApplication::processEvents();
        if (timed)
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    out << QString::number(ms[ms.size() / 2], 'f', 1) << ' ' << QString::number(ms.front(), 'f', 1)
        << ' ' << window->Lst_Name->count() << '\n';
    window->close();
    return 0;
}
