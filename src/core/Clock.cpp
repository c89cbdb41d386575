/*
 * One file-wide date fixes the clock when valid; today(), now() and todayText() read it, else the
 * system clock.
 */
#include "core/Clock.h"

namespace
{
QDate fixedDate;
}

namespace Clock
{

QDate today()
{
    return fixedDate.isValid() ? fixedDate : QDate::currentDate();
}

QDateTime now()
{
    if (fixedDate.isValid())
        return QDateTime(fixedDate, QTime::currentTime());
    return QDateTime::currentDateTime();
}

void setToday(const QDate& date)
{
    fixedDate = date;
}

QString todayText()
{
    return today().toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace Clock
