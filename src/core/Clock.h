#pragma once

#include <QDate>
#include <QDateTime>

// Today's date comes from here and nowhere else, so that tests can fix it.
namespace Clock
{
QDate today();
QDateTime now();
// Fixes the clock at a date (tests); an invalid date returns it to the system clock.
void setToday(const QDate& date);
// "yyyy/mm/dd", the form in which the program writes every date it stores.
QString todayText();
} // namespace Clock
