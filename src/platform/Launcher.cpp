/*
 * Each call goes to the hook when one is set, as a Call whose kind tells a program start from a
 * document opening. Otherwise it goes to QProcess::startDetached or to QDesktopServices with a
 * local file URL.
 */
#include "platform/Launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace Launcher
{

namespace
{
Hook hook;
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    if (hook)
        return hook(Call{Call::Kind::Start, program, arguments});
    return QProcess::startDetached(program, arguments);
}

bool openDocument(const QString& path)
{
    if (hook)
        return hook(Call{Call::Kind::OpenDocument, path, {}});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setHook(Hook h)
{
    hook = std::move(h);
}

} // namespace Launcher
