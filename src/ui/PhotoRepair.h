#pragma once

#include "db/ContactId.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;
struct AppState;

namespace PhotoRepair {

// The picture in a photo file, decoded at `size` (stretched to it) or, for an empty size, at
// its own size. A null image when the file is gone or is no picture the program can read.
QImage load(const QString& path, const QSize& size = {});

// The text shown when a stored photo's file cannot be loaded.
QString missingFileMessage();

// A stored photo whose file cannot be loaded: tells the user, empties that photo in the
// person's stored row (when `contactId` is given) with today as the date of the change, and
// empties the slot's path. Gives false when the row could not be written (the user has been
// told).
bool repair(AppState& state, QWidget* parent, int slot, std::optional<ContactId> contactId);

} // namespace PhotoRepair
