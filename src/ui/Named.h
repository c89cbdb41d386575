#pragma once

#include <QObject>
#include <QString>

// Gives a control its name, the one by which the rest of the program and the tests find it.
template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}
