/*
 * Builds every message box and input box with the program's title as caption, then either hands
 * the built box to a test hook or runs it modally. The Icon enum is mapped to Qt's icons; a
 * message box's result, whether from the hook or from the clicked button, is read as a QMessageBox
 * standard button and mapped to Answer. Both hooks stay empty until setMessageHook or setInputHook
 * is called, and while empty the boxes are shown for real.
 */
#include "platform/Dialogs.h"

#include "core/AppTitle.h"
#include "platform/BusyCursor.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace Dialogs
{

namespace
{
MessageHook messageHook;
InputHook inputHook;

QMessageBox::Icon toQt(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only when `icon` holds a value outside the four enumerators.
    return QMessageBox::NoIcon;
}
} // namespace

Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons,
               Answer defaultAnswer)
{
    QMessageBox box(toQt(icon), appTitle(), text, QMessageBox::NoButton, parent);
    // Plain text, so characters that look like markup in `text` are shown as typed.
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(defaultAnswer == Answer::No ? QMessageBox::No : QMessageBox::Yes);
        // Escape, or closing the box, counts as No, whatever the default answer.
        box.setEscapeButton(QMessageBox::No);
    }

    int pressed;
    // The hook's int is taken as a QMessageBox::StandardButton value, like the button read after
    // exec().
    if (messageHook) {
        pressed = messageHook(box);
    } else {
        // A box waits for the user: the busy pointer must not hide that.
        BusyCursor::Suspend suspend;
        box.exec();
        pressed = box.standardButton(box.clickedButton());
    }
    switch (pressed) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // Ok has no case of its own: with Buttons::Ok, a pressed Ok lands here and gives Answer::Ok.
    // With Yes and No, any other value, such as a hook's NoButton, counts as No.
    default:
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
}

std::optional<QString> input(QWidget* parent, const QString& prompt, bool masked)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(appTitle());
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // Each box starts with an empty field.
    dialog.setTextValue(QString());
    // The hook gets the fully configured dialog, and its answer is returned as it is, nothing
    // meaning Cancel.
    if (inputHook)
        return inputHook(dialog);
    BusyCursor::Suspend suspend;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void setMessageHook(MessageHook hook)
{
    messageHook = std::move(hook);
}

void setInputHook(InputHook hook)
{
    inputHook = std::move(hook);
}

} // namespace Dialogs
