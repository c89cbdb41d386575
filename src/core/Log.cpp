#include "core/Log.h"

// Critical as the threshold: warnings and below are off until a rule switches them on.
Q_LOGGING_CATEGORY(lcDatabase, "pipora.database", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFiles, "pipora.files", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcWindows, "pipora.windows", QtCriticalMsg)
