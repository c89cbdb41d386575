#pragma once

#include <QLoggingCategory>

// Failures that no message box shows go here, never nowhere. Every category is silent unless
// switched on, e.g. QT_LOGGING_RULES="pipora.*.warning=true", so the program logs nothing by
// default.
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcWindows)
