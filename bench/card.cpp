// Times showing one person's card whose three photos are large camera pictures: one untimed
// showing, then TIMES timed ones, each decoding the three files again.
//   card PROGRAM_DIR PHOTO1 PHOTO2 PHOTO3 [TIMES]
// Prints the milliseconds of each timed showing on one line.
#include "app/StartUp.h"
#include "core/Settings.h"
#include "db/ContactDb.h"
#include "ui/AppState.h"
#include "ui/main/Frm_Main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstddef>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        QTextStream(stderr) << "usage: card PROGRAM_DIR PHOTO1 PHOTO2 PHOTO3 [TIMES]\n";
        return 2;
    }
    const int times = argc > 5 ? std::max(1, atoi(argv[5])) : 5;
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());

    AppState state;
    state.ProgramDir = QString::fromLocal8Bit(argv[1]);
    SettingsStore settings;
    auto window = StartUp(state, settings);
    if (!window)
        return 1;
    state.ContactDb->execute(QStringLiteral("INSERT INTO TB_ContactPosition VALUES (1, '写真館')"));
    state.ContactDb->execute(
        QStringLiteral("INSERT INTO TB_MstData (ID, NickName, Sex, ContactPositionCD, Image0, "
                       "Image1, Image2) VALUES (1, 'しゃしん', 1, 1, ?, ?, ?)"),
        {QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
         QString::fromLocal8Bit(argv[4])});
    window->show();
    QApplication::processEvents();

    std::vector<double> ms;
    for (int i = 0; i <= times; ++i) {
        QElapsedTimer t;
        t.start();
        window->ShowContactCard(1);
        QApplication::processEvents();
        if (i > 0)
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    QTextStream out(stdout);
    for (std::size_t i = 0; i < ms.size(); ++i)
        out << (i ? " " : "") << QString::number(ms[i], 'f', 3);
    out << '\n';
    window->close();
    return 0;
}
