#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Window geometry is given in twips, 1/1440 inch: 15 to the pixel on a 96 DPI screen.
namespace Twips
{

double pixelsPerTwip();
int toPx(double twips);
double fromPx(int px);

inline QSize size(int w, int h)
{
    return {toPx(w), toPx(h)};
}
inline QPoint point(int left, int top)
{
    return {toPx(left), toPx(top)};
}
inline QRect rect(int left, int top, int w, int h)
{
    return {point(left, top), size(w, h)};
}

} // namespace Twips
