/*
 * One flag mirrors the override cursor, so repeated on() or off() calls do nothing; Suspend
 * switches it off and back on when destroyed.
 */
#include "platform/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace BusyCursor
{

namespace
{
bool active = false;
}

void on()
{
    if (active)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    active = true;
}

void off()
{
    if (!active)
        return;
    QGuiApplication::restoreOverrideCursor();
    active = false;
}

bool isOn()
{
    return active;
}

Suspend::Suspend() : m_wasOn(active)
{
    off();
}

Suspend::~Suspend()
{
    if (m_wasOn)
        on();
}

} // namespace BusyCursor
