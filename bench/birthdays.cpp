// Times opening the coming-birthdays window on a database: the window built (its people read
// and listed), shown, and its first expose handled, that is the window painted. One untimed
// opening, then TIMES timed ones, each a new window on the same open connection.
//   birthdays DATABASE [TIMES]
// Prints "rows N unreadable M", what each timed window listed and counted, then "ms" and the
// milliseconds of each timed opening.
#include "core/Clock.h"
#include "db/ContactDb.h"
#include "ui/birthdays/Frm_Birthdays.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTextStream>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace
{

// Notes the first expose of a window that leaves it exposed.
class FirstExpose : public QObject
{
public:
    explicit FirstExpose(QWidget& window) : m_window(window) {}
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Expose && watched == m_window.windowHandle() &&
            m_window.windowHandle()->isExposed())
            seen = true;
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: birthdays DATABASE [TIMES]\n";
        return 2;
    }
    const int times = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    ContactDb db;
    if (db.open(QString::fromLocal8Bit(argv[1])) != ContactDb::OpenStatus::Ok) {
        QTextStream(stderr) << "cannot open " << argv[1] << '\n';
        return 1;
    }
    const QDate today = Clock::today();

    std::vector<double> ms;
    std::set<QString> listed;
    for (int i = 0; i <= times; ++i) {
        QElapsedTimer t;
        t.start();
        auto window = std::make_unique<Frm_Birthdays>(db, today);
        FirstExpose expose(*window);
        app.installEventFilter(&expose);
        window->show();
        // The clock stops once the expose has been handled: the event that set `seen` has
        // returned by the time processEvents() does.
        while (!expose.seen)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        app.removeEventFilter(&expose);
        if (i > 0) {
            ms.push_back(elapsed);
            const auto* unreadable = window->Lab_Unreadable;
            listed.insert(QString::number(window->Lst_Birthdays->topLevelItemCount()) +
                          QStringLiteral(" unreadable ") +
                          (unreadable->isHidden() ? QStringLiteral("0")
                                                  : unreadable->text().section(u' ', 1, 1)));
        }
        window->close();
    }
    QTextStream out(stdout);
    out << "rows";
    for (const QString& l : listed)
        out << ' ' << l;
    out << "\nms";
    for (double m : ms)
        out << ' ' << QString::number(m, 'f', 3);
    out << '\n';
    return 0;
}
