// Writes the program's icon files into the folder given on the command line and, with
// --app-icons, the application's icon as PNG files in an icon theme's layout
// (DIR/48x48/apps/org.pipora.Pipora.png and so on) for the desktop's menus and task bars.
#include "ui/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString themeDir;
    if (const qsizetype at = args.indexOf(QStringLiteral("--app-icons")); at >= 0) {
        themeDir = args.value(at + 1);
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
    }
    if (args.size() != 1 ||
        (app.arguments().contains(QStringLiteral("--app-icons")) && themeDir.isEmpty())) {
        QTextStream(stderr) << "usage: paint_icons FOLDER [--app-icons THEME_FOLDER]\n";
        return 2;
    }
    const QDir dir(args.first());
    for (const auto& file : Artwork::IconFiles) {
        if (!Artwork::writeIco(file.picture, dir.filePath(QString::fromLatin1(file.name)))) {
            QTextStream(stderr) << "cannot write " << file.name << '\n';
            return 1;
        }
    }
    if (!themeDir.isEmpty()) {
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString folder = QDir(themeDir).filePath(QStringLiteral("%1x%1/apps").arg(size));
            const QString path = QDir(folder).filePath(QStringLiteral("org.pipora.Pipora.png"));
            if (!QDir().mkpath(folder) ||
                !Artwork::paint(Artwork::Picture::AppIcon, size).save(path, "PNG")) {
                QTextStream(stderr) << "cannot write " << path << '\n';
                return 1;
            }
        }
    }
    return 0;
}
