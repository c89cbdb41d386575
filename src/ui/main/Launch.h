#pragma once

#include <QString>

class QLabel;
class QWidget;
struct AppState;

// Putting an address on the clipboard, and starting the user's mail program or browser on it.
namespace Launch
{

// Asks first; the label's text goes to the clipboard exactly as shown. `kind` opens the
// question, e.g. "メールアドレス「 ".
void CopyLabelToClipboard(QWidget* parent, const QLabel* label, const QString& kind);

// Starts the chosen mail program with the prefix joined to the address as its one argument.
// Nothing happens while no program is chosen or the address is blank.
void LaunchMailer(const AppState& state, QWidget* parent, const QString& address);
void LaunchBrowser(const AppState& state, QWidget* parent, const QString& address);

} // namespace Launch
