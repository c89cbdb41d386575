// Writes the empty database file that ships beside the program.
#include "db/Schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // removeAll strips every copy of the flag wherever it stands, so what remains must be exactly
    // one path or the usage text is printed.
    const bool ifAbsent = args.removeAll(QStringLiteral("--if-absent")) > 0;
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: make_empty_db [--if-absent] PATH\n";
        return 2;
    }
    const QString path = args.first();
    // An existing file is never replaced: with --if-absent it counts as success, otherwise the run
    // fails with code 1.
    if (QFileInfo::exists(path)) {
        if (ifAbsent)
            return 0;
        err << "refusing to overwrite " << path << '\n';
        return 1;
    }
    QString error;
    if (!Schema::createEmptyDatabase(path, &error)) {
        err << "cannot create " << path << ": " << error << '\n';
        return 1;
    }
    return 0;
}
