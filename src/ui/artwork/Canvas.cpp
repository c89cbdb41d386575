/*
 * Builds the few shapes the pictures are made of, as paths in grid units, and the outline colour a
 * fill gets. Canvas::shape fills and edges these paths, and arrow unites a band and a head into
 * one outline so it is edged as a single shape.
 */
#include "ui/artwork/Canvas.h"

#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace Artwork::Draw
{

QColor outlineOf(const QColor& fill)
{
    // QColor::darker divides the brightness by the factor over 100, so fills lighter than 200 are
    // darkened to about 1/2.6 and the rest to about 1/1.85; a near-white fill still gets a visible
    // edge.
    return fill.darker(fill.lightness() > 200 ? 260 : 185);
}

QPainterPath rect(double x, double y, double w, double h, double radius)
{
    QPainterPath path;
    // A radius of zero or less gives square corners.
    if (radius > 0)
        path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    else
        path.addRect(QRectF(x, y, w, h));
    return path;
}

QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // Closing joins the last point back to the first, so the outline is drawn all the way round.
    path.closeSubpath();
    return path;
}

QPainterPath arrow(const QPainterPath& shaft, double width, double headLength, double headWidth)
{
    const QPointF tip = shaft.pointAtPercent(1.0);
    // Qt gives the angle in degrees; cos and sin need radians.
    const double angle = shaft.angleAtPercent(1.0) * std::numbers::pi / 180.0;
    // Qt's angles run counter-clockwise with y pointing down.
    const QPointF dir(std::cos(angle), -std::sin(angle));
    const QPointF normal(-dir.y(), dir.x());
    // The tip stands 15% of the head length past the path's end.
    const QPointF base = tip + dir * (headLength * 0.15);
    const QPointF back = base - dir * headLength;
    QPainterPath trimmed;
    // End the band inside the head so its corners do not poke out beside it.
    const double length = shaft.length();
    // Example: a shaft 20 long with a head 10 long ends its band at length 14; a shaft shorter
    // than 6 gets no band length at all.
    const double cut = shaft.percentAtLength(std::max(0.0, length - headLength * 0.6));
    trimmed.moveTo(shaft.pointAtPercent(0));
    // A path cannot be cut at a percentage directly, so its first part is sampled at 24 points and
    // drawn as straight segments.
    for (int i = 1; i <= 24; ++i)
        trimmed.lineTo(shaft.pointAtPercent(cut * i / 24.0));
    QPainterPath result = Canvas::thick(trimmed, width, Qt::FlatCap);
    result = result.united(
        polygon({base, back + normal * (headWidth / 2), back - normal * (headWidth / 2)}));
    // Simplifying merges band and head into one outline, so no seam shows where they overlap.
    return result.simplified();
}

} // namespace Artwork::Draw
