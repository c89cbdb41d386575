#include "app/StartUp.h"
#include "app/SyncCommand.h"
#include "core/Settings.h"
#include "ui/AppState.h"
#include "ui/main/Frm_Main.h"
#include "ui/main/Frm_View.h"

#include "platform/DataLocation.h"
#include "platform/Dialogs.h"
#include "platform/UiFont.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

namespace
{

// For the start-up benchmark: the program leaves once the main window's first expose event has
// been handled, that is once the window has been painted, on the next turn of the event loop.
// bench/bare_window leaves the same way.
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
    // A sync from a timer or a script needs no display.
    for (int i = 1; i < argc; ++i) {
        if (QByteArrayView(argv[i]) == "--sync") {
            QCoreApplication app(argc, argv);
            QCoreApplication::setApplicationName(SettingsStore::applicationName());
            return runSyncCommand(QCoreApplication::arguments());
        }
    }

    QApplication app(argc, argv);
    applyJapaneseUiFont();
    QApplication::setApplicationName(SettingsStore::applicationName());
    // Task bars find the window's icon and name through the desktop entry of this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pipora.Pipora"));

    // Qt's own words (はい, いいえ, キャンセル) in Japanese, as on a Japanese desktop.
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);

    AppState state;
    state.ProgramDir = QApplication::applicationDirPath();
    // Portable beside the program, else in the per-user data folder, made on the first start.
    const DataLocation::Places places = DataLocation::resolve(state.ProgramDir);
    state.DataDir = places.dataDir;
    state.ResourceDir = places.resourceDir;
    if (const QString problem = DataLocation::prepare(places); !problem.isEmpty()) {
        Dialogs::notice(nullptr, problem, Dialogs::Icon::Critical);
        return 1;
    }
    SettingsStore settings;

    std::unique_ptr<Frm_Main> window = StartUp(state, settings);
    if (!window)
        return 1;
    CloseAfterFirstExpose closeWhenShown(*window);
    if (qEnvironmentVariableIntValue("PIPORA_EXIT_WHEN_SHOWN") == 1)
        app.installEventFilter(&closeWhenShown);
    window->show();

    // The enlarged photo may outlive the main window: the program ends once both are gone.
    QApplication::setQuitOnLastWindowClosed(false);
    auto quitWhenNoWindowLeft = [&window] {
        if (!window->isVisible() && !Frm_View::current())
            QApplication::quit();
    };
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, quitWhenNoWindowLeft);
    Frm_View::setClosedHook([&] { QTimer::singleShot(0, &app, quitWhenNoWindowLeft); });

    const int result = QApplication::exec();
    Frm_View::setClosedHook({});
    return result;
}
