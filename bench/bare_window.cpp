// The floor under any start-up of ours: a Qt process that shows one empty window and quits as
// soon as it has been painted. It leaves the way pipora does under PIPORA_EXIT_WHEN_SHOWN, so
// that the two differ only in what pipora does before and while it shows its window.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    QTimer::singleShot(0, &app, [&window] {
        window.repaint();
        window.close();
        QApplication::quit();
    });
    return QApplication::exec();
}
