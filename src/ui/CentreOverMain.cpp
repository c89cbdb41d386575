#include "ui/CentreOverMain.h"

#include "platform/WindowFrame.h"

#include <QWidget>

void CentreOverMain(QWidget* dialog, const QWidget* mainWindow)
{
    if (!dialog || !mainWindow)
        return;
    // Outer edges on both sides: the dialog's frame centred over the main window's frame. Until
    // the window manager has framed the dialog (before it is shown, and while it is being
    // shown) Qt knows no frame, so the manager is asked what frame it will get; without it the
    // dialog would stand low by half its title bar.
    const QRect main = mainWindow->frameGeometry();
    QSize own = dialog->frameGeometry().size();
    QPoint frameToClient;
    if (WindowFrame::known(dialog).isNull()) {
        const QMargins frame = WindowFrame::announced(dialog).value_or(QMargins());
        own = dialog->size().grownBy(frame);
        // Qt places a window by its outer corner only when the place is set before the native
        // window exists; once it exists (the dialog is being shown), by its inner corner.
        if (dialog->testAttribute(Qt::WA_WState_Created))
            frameToClient = {frame.left(), frame.top()};
    }
    dialog->move(QPoint((main.width() - own.width()) / 2 + main.left(),
                        (main.height() - own.height()) / 2 + main.top()) +
                 frameToClient);
}
