#pragma once

class QWidget;

// Places a dialog centred over the main window, frames included. The result is not kept on the
// screen: a main window near an edge gives a dialog partly off the screen.
void CentreOverMain(QWidget* dialog, const QWidget* mainWindow);
