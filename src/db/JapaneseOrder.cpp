/*
 * Builds one Japanese collator on first use, shared by every caller, and breaks its ties by code
 * point.
 */
#include "db/JapaneseOrder.h"

#include <QLocale>

namespace JapaneseOrder
{

const QCollator& collator()
{
    static const QCollator japanese = [] {
        QCollator c(QLocale(QLocale::Japanese, QLocale::Japan));
        // Digit runs compare by value, so 2 sorts before 10.
        c.setNumericMode(true);
        return c;
    }();
    return japanese;
}

int compare(QStringView a, QStringView b)
{
    const int order = collator().compare(a, b);
    return order != 0 ? order : a.compare(b, Qt::CaseSensitive);
}

} // namespace JapaneseOrder
