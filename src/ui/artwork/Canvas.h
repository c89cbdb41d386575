#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPointF>

#include <algorithm>
#include <initializer_list>

// What every picture is drawn with: a painter on a 48-unit grid, the colours several pictures
// share and the few shapes they are made of. The grid is scaled to the size asked for; flat
// colours with a darker outline keep the pictures legible down to 16 pixels, where the outline
// stays one pixel wide.
namespace Artwork::Draw
{

inline constexpr double Grid = 48.0;

inline constexpr QColor Skin(0xf5, 0xc6, 0x94);
inline constexpr QColor Hair(0x5a, 0x3a, 0x22);
inline constexpr QColor Man(0x2f, 0x6f, 0xd8);
inline constexpr QColor Woman(0xe0, 0x3c, 0x78);
inline constexpr QColor Paper(0xfc, 0xfc, 0xf8);
inline constexpr QColor Ink(0x4a, 0x6f, 0xb8);
inline constexpr QColor Go(0x3c, 0xb0, 0x3c);
inline constexpr QColor Stop(0xe0, 0x30, 0x30);
inline constexpr QColor Gold(0xf2, 0xb7, 0x2a);
inline constexpr QColor Steel(0xa8, 0xb0, 0xba);
inline constexpr QColor Wood(0xd9, 0xa0, 0x5b);

QColor outlineOf(const QColor& fill);

// A painter on the 48-unit grid, with the few strokes every picture is made of.
class Canvas
{
public:
    Canvas(QImage& image, int size) : p(&image)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / Grid, size / Grid);
        // One device pixel at small sizes, a little more at large ones.
        outline = std::max(2.0, Grid / size);
    }

    // A filled shape with the darker outline of its colour.
    void shape(const QPainterPath& path, const QColor& fill) { shape(path, fill, outlineOf(fill)); }
    void shape(const QPainterPath& path, const QColor& fill, const QColor& edge)
    {
        p.setPen(QPen(edge, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(path);
    }
    // A thick stroke drawn as a shape of its own, so it gets an outline too.
    void band(const QPainterPath& path, double width, const QColor& fill,
              Qt::PenCapStyle cap = Qt::RoundCap)
    {
        shape(thick(path, width, cap), fill);
    }
    // A plain line without outline, for details inside a shape.
    void line(const QPainterPath& path, double width, const QColor& colour)
    {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    void line(QPointF a, QPointF b, double width, const QColor& colour)
    {
        QPainterPath path(a);
        path.lineTo(b);
        line(path, width, colour);
    }

    static QPainterPath thick(const QPainterPath& path, double width,
                              Qt::PenCapStyle cap = Qt::RoundCap)
    {
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(cap);
        stroker.setJoinStyle(Qt::RoundJoin);
        return stroker.createStroke(path).simplified();
    }

    QPainter p;
    double outline;
};

QPainterPath rect(double x, double y, double w, double h, double radius = 0);
QPainterPath circle(QPointF centre, double radius);
QPainterPath polygon(std::initializer_list<QPointF> points);
// An arrow along a path: a band with a triangular head at the path's end.
QPainterPath arrow(const QPainterPath& shaft, double width, double headLength, double headWidth);

} // namespace Artwork::Draw
