// The floor under any start-up of ours: a Qt process that shows one empty window and leaves once
// the window's first expose event has been handled, that is once it has been painted. pipora
// leaves the same way under PIPORA_EXIT_WHEN_SHOWN, so that the two differ only in what pipora
// does before and while it shows its window.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace
{

class CloseAfterFirstExpose : public QObject
{
public:
    explicit CloseAfterFirstExpose(QWidget& window) : m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Expose && watched == m_window.windowHandle() &&
            m_window.windowHandle()->isExposed()) {
            m_seen = true;
            QTimer::singleShot(0, this, [this] {
                m_window.close();
                QApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget& m_window;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(640, 480);
    CloseAfterFirstExpose closeWhenShown(window);
    app.installEventFilter(&closeWhenShown);
    window.show();
    return QApplication::exec();
}
