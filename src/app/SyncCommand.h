#pragma once

#include <QStringList>

// `pipora --sync [--password-file FILE]`: one sync of the configured account without a window,
// for timers and scripts. Exits 0 on success (a summary on standard output), else non-zero with
// the message on standard error. The password comes from the desktop's secret store, or from a
// file only its owner can read. It refuses while the program's window holds the book.
int runSyncCommand(const QStringList& arguments);
