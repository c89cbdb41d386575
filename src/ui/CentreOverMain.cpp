#include "ui/CentreOverMain.h"

#include <QWidget>

void CentreOverMain(QWidget* dialog, const QWidget* mainWindow)
{
    if (!dialog || !mainWindow)
        return;
    const QRect main = mainWindow->frameGeometry();
    const QSize own = dialog->isVisible() ? dialog->frameGeometry().size() : dialog->size();
    dialog->move((main.width() - own.width()) / 2 + main.left(),
                 (main.height() - own.height()) / 2 + main.top());
}
