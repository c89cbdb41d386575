#include "ui/main/Launch.h"

#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "ui/AppState.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>

namespace Launch
{

namespace
{

// The folder and the file name joined as they were chosen: a program in the root folder gives
// a doubled separator, and an empty folder means the root; both are valid paths.
QString programPath(const QString& folder, const QString& file)
{
    return folder + QDir::separator() + file;
}

void start(QWidget* parent, const QString& program, const QString& argument, const QString& failure)
{
    // A stored text that starts with "-" would reach the program as an option of its own
    // (another profile, a proxy command), not as an address: it is not passed at all.
    if (argument.startsWith(u'-')) {
        Dialogs::notice(parent, QStringLiteral("「-」で始まるアドレスはプログラムのオプションと"
                                               "取り違えられるため、渡せません。\n") +
                                    argument);
        return;
    }
    // The address is one argument however it is written: no shell sees it, and blanks or
    // semicolons inside it split nothing.
    if (!Launcher::startDetached(program, {argument}))
        Dialogs::notice(parent, failure);
}

} // namespace

void CopyLabelToClipboard(QWidget* parent, const QLabel* label, const QString& kind)
{
    const QString text = label->text();
    if (text.isEmpty())
        return;
    const QString question =
        kind + text + QStringLiteral(" 」をクリップボードにコピーします\nよろしいですか？");
    if (!Dialogs::askYesNo(parent, question, Dialogs::Icon::Question, Dialogs::Answer::Yes))
        return;
    QGuiApplication::clipboard()->setText(text);
}

void LaunchMailer(const AppState& state, QWidget* parent, const QString& address)
{
    if (address.trimmed().isEmpty() || state.MailFName.isEmpty())
        return;
    start(
        parent, programPath(state.MailFPath, state.MailFName), state.MailAdd + address,
        QStringLiteral("なんらかの理由で起動できません。メーラーの設定をもう一度行ってください。"));
}

void LaunchBrowser(const AppState& state, QWidget* parent, const QString& address)
{
    if (address.trimmed().isEmpty() || state.WWWFName.isEmpty())
        return;
    start(
        parent, programPath(state.WWWFPath, state.WWWFName), address,
        QStringLiteral("なんらかの理由で起動できません。ブラウザの設定をもう一度行ってください。"));
}

} // namespace Launch
