#include "app/AppState.h"
#include "app/Settings.h"
#include "app/StartUp.h"
#include "ui/main/Frm_Main.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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

    // For the start-up benchmark: leave as soon as the filled window has been painted.
    if (qEnvironmentVariableIntValue("PIPORA_EXIT_WHEN_SHOWN") == 1)
        QTimer::singleShot(0, &app, [&window] {
            window->repaint();
            window->close();
            QApplication::quit();
        });
    return QApplication::exec();
}
