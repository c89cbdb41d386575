#include "app/AppState.h"
#include "app/Settings.h"
#include "app/StartUp.h"
#include "ui/main/Frm_Main.h"
#include "ui/main/Frm_View.h"

#include "platform/UiFont.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    applyJapaneseUiFont();
    QApplication::setApplicationName(SettingsStore::applicationName());

    // Qt's own words (はい, いいえ, キャンセル) in Japanese, as on a Japanese desktop.
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);

    AppState state;
    state.ProgramDir = QApplication::applicationDirPath();
    SettingsStore settings;

    std::unique_ptr<Frm_Main> window = StartUp(state, settings);
    if (!window)
        return 1;
    window->show();

    // The enlarged photo may outlive the main window: the program ends once both are gone.
    QApplication::setQuitOnLastWindowClosed(false);
    auto quitWhenNoWindowLeft = [&window] {
        if (!window->isVisible() && !Frm_View::current())
            QApplication::quit();
    };
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, quitWhenNoWindowLeft);
    Frm_View::setClosedHook([&] { QTimer::singleShot(0, &app, quitWhenNoWindowLeft); });

    // For the start-up benchmark: leave as soon as the filled window has been painted.
    if (qEnvironmentVariableIntValue("PIPORA_EXIT_WHEN_SHOWN") == 1)
        QTimer::singleShot(0, &app, [&window] {
            window->repaint();
            window->close();
            QApplication::quit();
        });
    const int result = QApplication::exec();
    Frm_View::setClosedHook({});
    return result;
}
