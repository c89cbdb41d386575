// Writes the program's icon files into the folder given on the command line.
#include "ui/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "usage: paint_icons FOLDER\n";
        return 2;
    }
    const QDir dir(app.arguments().at(1));
    for (const auto& file : Artwork::IconFiles) {
        if (!Artwork::writeIco(file.picture, dir.filePath(QString::fromLatin1(file.name)))) {
            QTextStream(stderr) << "cannot write " << file.name << '\n';
            return 1;
        }
    }
    return 0;
}
