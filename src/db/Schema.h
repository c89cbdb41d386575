#pragma once

#include <QString>
#include <QStringList>

// The layout of the database file at version 2.00.
namespace Schema
{

QString contactTableDdl();
QString placeTableDdl();

// The width that marks a file of version 2.00: that of the meeting-place name column.
inline constexpr int CurrentPlaceNameWidth = 100;

// The six statements that bring a meeting-place table of an earlier version to the width of
// version 2.00, keeping every code and name.
QStringList upgradeStatements();

// Creates a new, empty database file with both tables. Refuses to touch an existing file.
bool createEmptyDatabase(const QString& path, QString* error = nullptr);

} // namespace Schema
