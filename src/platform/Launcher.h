#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Starting other programs. A program is started detached, with its path and its arguments
// kept apart: nothing goes through a shell and nothing is split at blanks.
namespace Launcher
{

struct Call {
    enum class Kind { Start, OpenDocument };
    Kind kind;
    QString program; // the program, or the document to open
    QStringList arguments;
};

bool startDetached(const QString& program, const QStringList& arguments);
// Opens a document with the program the desktop associates with its type.
bool openDocument(const QString& path);

// For tests: record the calls instead of starting anything; the hook's answer is the result.
using Hook = std::function<bool(const Call&)>;
void setHook(Hook hook);

} // namespace Launcher
