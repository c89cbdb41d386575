#pragma once

#include "core/ContactId.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;
struct AppState;

namespace PhotoRepair
{

// The picture in a photo file, decoded at `size` (stretched to it) or, for an empty size, at
// its own size. A null image when the file is gone, is no regular file, or is no picture the
// program can read.
QImage load(const QString& path, const QSize& size = {});

// Whether a photo's file is really gone: its folder is there and readable and holds no entry
// of that name. Only then may a stored path be emptied; a file that is there but cannot be
// shown, or that lies on a drive not mounted now, keeps its path.
bool isGone(const QString& path);

// Tells the user, once per path in a run, that a file that is there cannot be shown and that
// nothing is changed.
void tellUnshowable(QWidget* parent, const QString& path);
QString unshowableMessage(const QString& path);
// For tests: every path may be reported again.
void forgetReported();

// The text shown when a stored photo's file cannot be loaded.
QString missingFileMessage();

// A photo whose file is gone: tells the user, empties that photo in the person's stored row
// (when `contactId` is given and the row holds that very path) with today as the date of the
// change, and empties the slot's path. Gives false when the row could not be written (the user has
// been told).
bool repair(AppState& state, QWidget* parent, int slot, std::optional<ContactId> contactId);

} // namespace PhotoRepair
