// Times one of the maintenance window's three longer operations on a program folder: the CSV
// export, compacting or backing up, run to its end with its messages answered at once. The
// clock runs inside this process, from the operation's start until it returns (compacting
// returns with the new file open), with the database already open and checked beforehand, as
// it is in a running pipora.
//   maintenance PROGRAM_DIR export|compact|backup
// Prints the milliseconds it took. bench/maintenance.sh runs it once per sample, in turn with
// the references, so that a busy machine weighs on both alike.
#include "ui/maintenance/Maintenance.h"
#include "db/ContactDb.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "ui/AppState.h"
#include "ui/main/DatabaseSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTextStream>

#include <functional>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "usage: maintenance PROGRAM_DIR export|compact|backup\n";
        return 2;
    }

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

    const QByteArray name = argv[2];
    std::function<void()> run;
    if (name == "export")
        run = [&] { Maintenance::ExportCsv(state, nullptr); };
    else if (name == "compact")
        run = [&] { Maintenance::CompactDb(state, nullptr); };
    else if (name == "backup")
        run = [&] { Maintenance::BackUpDb(state, nullptr); };
    else {
        QTextStream(stderr) << "unknown operation " << name << '\n';
        return 2;
    }

    QElapsedTimer t;
    t.start();
    run();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // Each operation ends with exactly one message: its completion.
    if (shown.size() != 1 || shown.first().contains(QStringLiteral("できませんでした"))) {
        QTextStream(stderr) << name << " failed: " << shown.join(u'|') << '\n';
        return 1;
    }
    QTextStream(stdout) << QString::number(ms, 'f', 3) << '\n';
    state.ContactDb->close();
    return 0;
}
