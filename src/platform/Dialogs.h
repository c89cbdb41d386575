#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class QMessageBox;
class QInputDialog;

// Every message box and input box of the program is built here, with the program's title as
// its caption. Tests replace the showing of the built box by a hook.
namespace Dialogs
{

enum class Icon { Information, Warning, Critical, Question };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// Shows a message and returns the answer. With Yes and No, `defaultAnswer` says which of the
// two Enter presses.
Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons = Buttons::Ok,
               Answer defaultAnswer = Answer::Yes);

// Shorthands for the three kinds the program uses most.
inline void notice(QWidget* parent, const QString& text, Icon icon = Icon::Warning)
{
    message(parent, text, icon, Buttons::Ok, Answer::Ok);
}
inline bool askYesNo(QWidget* parent, const QString& text, Icon icon, Answer defaultAnswer)
{
    return message(parent, text, icon, Buttons::YesNo, defaultAnswer) == Answer::Yes;
}

// The input box: a prompt, an empty field, OK and Cancel. Cancel gives nothing.
std::optional<QString> input(QWidget* parent, const QString& prompt, bool masked);

// For tests: instead of showing a built box, hand it to the hook, which gives the button
// pressed (or, for an input box, the text entered and nothing for Cancel).
using MessageHook = std::function<int(QMessageBox&)>;
using InputHook = std::function<std::optional<QString>(QInputDialog&)>;
void setMessageHook(MessageHook hook);
void setInputHook(InputHook hook);

} // namespace Dialogs
