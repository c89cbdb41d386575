#pragma once

#include <QString>

// The caption of every window and message box.
inline QString appTitle()
{
    return QStringLiteral("ピポラ帳　Ver2.00");
}
