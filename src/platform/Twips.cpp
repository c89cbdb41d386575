/*
 * Converts twips to pixels with the primary screen's logical horizontal DPI, or 96 without a
 * screen. At 96 DPI, 1500 twips round to 100 pixels.
 */
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace Twips
{

double pixelsPerTwip()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return dpi / 1440.0;
}

int toPx(double twips)
{
    return int(std::lround(twips * pixelsPerTwip()));
}

double fromPx(int px)
{
    return px / pixelsPerTwip();
}

} // namespace Twips
