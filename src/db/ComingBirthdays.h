#pragma once

#include "core/ContactId.h"

#include <QDate>
#include <QList>
#include <QString>

// One person whose birthday comes within the days asked for.
struct ComingBirthday {
    ContactId id = 0;
    QString nickName;
    QDate born;
    // The day the age changes this time round: the birthday itself, or 1 March for somebody
    // born on 29 February when the year has no such day.
    QDate celebrated;
    int daysLeft = 0; // 0 on the day itself
    int turning = 0;  // the age reached on `celebrated`
};

// The coming birthdays, soonest first, and how many stored birthdays no date could be read from.
struct ComingBirthdays {
    QList<ComingBirthday> people;
    int unreadable = 0;
};
