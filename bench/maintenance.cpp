// Times the maintenance window's three longer operations on a program folder: the CSV export,
// compacting and backing up, each run to its end with its messages answered at once.
//   maintenance PROGRAM_DIR [TIMES]
// Prints one line per operation: its name, the median and the fastest run in milliseconds.
#include "ui/maintenance/Maintenance.h"
#include "app/AppState.h"
#include "db/ContactDb.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "ui/main/DatabaseSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: maintenance PROGRAM_DIR [TIMES]\n";
        return 2;
    }
    const int times = argc > 2 ? std::max(3, atoi(argv[2])) : 7;

    AppState state;
    state.ProgramDir = QString::fromLocal8Bit(argv[1]);
    QStringList shown;
    Dialogs::setMessageHook([&shown](QMessageBox& box) -> int {
        shown << box.text();
        return box.standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes
                                                                : QMessageBox::Ok;
    });
    // "Yes" to opening the export must not start a spreadsheet on every run.
    Launcher::setHook([](const Launcher::Call&) { return true; });
    if (DatabaseSession::OpenContactDb(state, nullptr) != DatabaseSession::OpenOutcome::Opened)
        return 1;

    const std::pair<const char*, std::function<void()>> operations[] = {
        {"export", [&] { Maintenance::ExportCsv(state, nullptr); }},
        {"compact", [&] { Maintenance::CompactDb(state, nullptr); }},
        {"backup", [&] { Maintenance::BackUpDb(state, nullptr); }},
    };
    QTextStream out(stdout);
    for (const auto& [name, run] : operations) {
        std::vector<double> ms;
        // One untimed run first, so that every timed run finds the files in the page cache.
        for (int i = 0; i <= times; ++i) {
            shown.clear();
            QElapsedTimer t;
            t.start();
            run();
            if (i > 0)
                ms.push_back(double(t.nsecsElapsed()) / 1e6);
            // Each operation ends with exactly one message: its completion.
            if (shown.size() != 1 || shown.first().contains(QStringLiteral("できませんでした"))) {
                QTextStream(stderr) << name << " failed: " << shown.join(u'|') << '\n';
                return 1;
            }
        }
        std::sort(ms.begin(), ms.end());
        out << name << ' ' << QString::number(ms[ms.size() / 2], 'f', 1) << ' '
            << QString::number(ms.front(), 'f', 1) << '\n';
    }
    state.ContactDb->close();
    return 0;
}
