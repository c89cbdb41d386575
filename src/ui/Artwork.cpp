// The pictures are drawn on a 48 by 48 grid and scaled to the size asked for. Flat colours with a
// darker outline keep them legible down to 16 pixels, where the outline stays one pixel wide.
#include "ui/Artwork.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Artwork
{

namespace
{

constexpr double Grid = 48.0;

// Colours shared by several pictures.
const QColor Skin(0xf5, 0xc6, 0x94);
const QColor Hair(0x5a, 0x3a, 0x22);
const QColor Man(0x2f, 0x6f, 0xd8);
const QColor Woman(0xe0, 0x3c, 0x78);
const QColor Paper(0xfc, 0xfc, 0xf8);
const QColor Ink(0x4a, 0x6f, 0xb8);
const QColor Go(0x3c, 0xb0, 0x3c);
const QColor Stop(0xe0, 0x30, 0x30);
const QColor Gold(0xf2, 0xb7, 0x2a);
const QColor Steel(0xa8, 0xb0, 0xba);
const QColor Wood(0xd9, 0xa0, 0x5b);

QColor outlineOf(const QColor& fill)
{
    return fill.darker(fill.lightness() > 200 ? 260 : 185);
}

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

QPainterPath rect(double x, double y, double w, double h, double radius = 0)
{
    QPainterPath path;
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
    path.closeSubpath();
    return path;
}

// An arrow along a path: a band with a triangular head at the path's end.
QPainterPath arrow(const QPainterPath& shaft, double width, double headLength, double headWidth)
{
    const QPointF tip = shaft.pointAtPercent(1.0);
    const double angle = shaft.angleAtPercent(1.0) * std::numbers::pi / 180.0;
    // Qt's angles run counter-clockwise with y pointing down.
    const QPointF dir(std::cos(angle), -std::sin(angle));
    const QPointF normal(-dir.y(), dir.x());
    const QPointF base = tip + dir * (headLength * 0.15);
    const QPointF back = base - dir * headLength;
    QPainterPath trimmed;
    // End the band inside the head so its corners do not poke out beside it.
    const double length = shaft.length();
    const double cut = shaft.percentAtLength(std::max(0.0, length - headLength * 0.6));
    trimmed.moveTo(shaft.pointAtPercent(0));
    for (int i = 1; i <= 24; ++i)
        trimmed.lineTo(shaft.pointAtPercent(cut * i / 24.0));
    QPainterPath result = Canvas::thick(trimmed, width, Qt::FlatCap);
    result = result.united(
        polygon({base, back + normal * (headWidth / 2), back - normal * (headWidth / 2)}));
    return result.simplified();
}

// People, as on sign boards: a round head over a body, one shape each so they stay crisp small.

QPainterPath manShape()
{
    // Drawn around x = 0, from y = 0 to y = 46.
    QPainterPath body = rect(-10, 13, 20, 17, 5);
    body = body.united(rect(-7.5, 24, 6.5, 22, 3)).united(rect(1, 24, 6.5, 22, 3));
    return body.simplified();
}

QPainterPath womanShape()
{
    QPainterPath dress;
    dress.moveTo(-5, 13);
    dress.lineTo(5, 13);
    dress.quadTo(9, 13, 10, 18);
    dress.lineTo(13, 34);
    dress.lineTo(-13, 34);
    dress.lineTo(-10, 18);
    dress.quadTo(-9, 13, -5, 13);
    dress.closeSubpath();
    QPainterPath body =
        dress.united(rect(-6.5, 30, 5.5, 16, 2.75)).united(rect(1, 30, 5.5, 16, 2.75));
    return body.simplified();
}

// A whole figure at (x, top), scaled, in its colour.
void person(Canvas& c, double x, double top, double scale, bool woman)
{
    c.p.save();
    c.p.translate(x, top);
    c.p.scale(scale, scale);
    const double saved = c.outline;
    c.outline /= scale;
    const QColor colour = woman ? Woman : Man;
    c.shape(woman ? womanShape() : manShape(), colour);
    c.shape(circle({0, 6}, 6), colour);
    c.outline = saved;
    c.p.restore();
}

// Head and shoulders with a face, for the window icon.
void bust(Canvas& c, double x, double top, bool woman)
{
    const QColor cloth = woman ? Woman : Man;
    if (woman) {
        // Long hair falls behind the shoulders.
        QPainterPath hair;
        hair.addRoundedRect(QRectF(x - 10, top, 20, 24), 9, 9);
        c.shape(hair, Hair);
    }
    QPainterPath shoulders;
    shoulders.moveTo(x - 12, top + 35);
    shoulders.cubicTo(x - 12, top + 22, x - 7, top + 20, x, top + 20);
    shoulders.cubicTo(x + 7, top + 20, x + 12, top + 22, x + 12, top + 35);
    shoulders.closeSubpath();
    c.shape(shoulders, cloth);
    c.shape(circle({x, top + 10}, 8), Skin);
    if (woman) {
        QPainterPath fringe;
        fringe.moveTo(x - 8.5, top + 10);
        fringe.cubicTo(x - 8, top - 1, x + 8, top - 1, x + 8.5, top + 10);
        fringe.cubicTo(x + 4, top + 5, x - 2, top + 7, x - 8.5, top + 10);
        c.shape(fringe, Hair);
    } else {
        QPainterPath cap;
        cap.moveTo(x - 8.5, top + 9);
        cap.cubicTo(x - 9, top - 0.5, x + 9, top - 0.5, x + 8.5, top + 9);
        cap.cubicTo(x + 5, top + 5, x - 5, top + 5, x - 8.5, top + 9);
        c.shape(cap, Hair);
    }
    c.line({x - 3, top + 11}, {x - 3, top + 11.5}, 2.2, Hair);
    c.line({x + 3, top + 11}, {x + 3, top + 11.5}, 2.2, Hair);
}

void padlock(Canvas& c, bool open)
{
    // The shackle first, so the body covers its feet. Open, it is raised clear of the body on
    // its right foot, leaving a gap under the left one that still shows at 16 pixels.
    const double lift = open ? 5.5 : 0;
    QPainterPath shackle;
    shackle.moveTo(16, open ? 17 : 30);
    shackle.lineTo(16, 18 - lift);
    shackle.arcTo(QRectF(16, 10 - lift, 16, 16), 180, -180);
    shackle.lineTo(32, 30);
    c.band(shackle, 6, Steel, Qt::FlatCap);
    c.shape(rect(7, 26, 34, 20, 5), Gold);
    // A keyhole.
    const QPainterPath hole =
        circle({24, 33.5}, 3.2)
            .united(polygon({{22.2, 34}, {25.8, 34}, {26.8, 41.5}, {21.2, 41.5}}));
    c.shape(hole.simplified(), QColor(0x5a, 0x40, 0x10));
}

void match(Canvas& c)
{
    QPainterPath stick;
    stick.moveTo(8, 45);
    stick.lineTo(27, 22);
    c.band(stick, 5.5, Wood);
    QPainterPath head;
    head.addEllipse(QPointF(28.5, 20), 5, 6.5);
    QTransform tilt;
    tilt.translate(28.5, 20);
    tilt.rotate(40);
    tilt.translate(-28.5, -20);
    c.shape(tilt.map(head), QColor(0xc8, 0x28, 0x20));
    // The flame leans away from the stick.
    QPainterPath flame;
    flame.moveTo(40, 1);
    flame.cubicTo(34, 8, 44, 12, 42, 20);
    flame.cubicTo(40, 28, 28, 30, 24, 22);
    flame.cubicTo(21, 16, 28, 13, 30, 6);
    flame.cubicTo(33, 11, 35, 10, 40, 1);
    c.shape(flame, QColor(0xff, 0x8c, 0x1a), QColor(0xc0, 0x40, 0x10));
    QPainterPath core;
    core.moveTo(36, 11);
    core.cubicTo(35, 15, 40, 17, 37, 22);
    core.cubicTo(34, 26, 28, 24, 29, 19);
    core.cubicTo(30, 16, 34, 15, 36, 11);
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(0xff, 0xe0, 0x50));
    c.p.drawPath(core);
}

void handshake(Canvas& c)
{
    const QColor cuff(0xf4, 0xf4, 0xf4);
    const QColor light = Skin;
    const QColor dark(0xd8, 0x9a, 0x62);
    // Two arms reach in from the sides, each sleeve ending in a white cuff.
    c.shape(polygon({{-2, 19}, {8, 17}, {12, 33}, {-2, 38}}), QColor(0x2f, 0x6f, 0xd8));
    c.shape(polygon({{8, 17}, {11.5, 16.5}, {15.5, 32}, {12, 33}}), cuff);
    c.shape(polygon({{50, 19}, {40, 17}, {36, 33}, {50, 38}}), QColor(0x3a, 0x9a, 0x4a));
    c.shape(polygon({{40, 17}, {36.5, 16.5}, {32.5, 32}, {36, 33}}), cuff);
    // The right hand reaches under the left one; its fingertips curl up on the far side.
    QPainterPath under;
    under.moveTo(36, 18);
    under.lineTo(34, 33);
    under.cubicTo(26, 37, 17, 38, 13, 33);
    under.cubicTo(10, 29, 13, 24, 18, 24);
    under.lineTo(22, 22);
    under.closeSubpath();
    c.shape(under, dark);
    // The left hand lies on top, thumb along the back, fingers folded round the other palm.
    QPainterPath back;
    back.moveTo(11, 19);
    back.cubicTo(18, 13, 30, 13, 37, 19);
    back.lineTo(22, 29);
    back.lineTo(14, 30);
    back.closeSubpath();
    c.shape(back, light);
    for (int i = 0; i < 4; ++i) {
        c.p.save();
        c.p.translate(23 + i * 4.1, 20 + i * 0.2);
        c.p.rotate(-18);
        c.shape(rect(-2.4, -2, 4.8, 13 - i * 1.5, 2.4), light);
        c.p.restore();
    }
    QPainterPath thumb;
    thumb.moveTo(13, 21);
    thumb.cubicTo(18, 16, 25, 15, 31, 16.5);
    c.band(thumb, 4.4, light);
}

void copyPicture(Canvas& c)
{
    for (const QPointF offset : {QPointF(4, 2), QPointF(16, 14)}) {
        c.shape(rect(offset.x(), offset.y(), 26, 32, 2), Paper, QColor(0x50, 0x50, 0x60));
        for (int i = 0; i < 4; ++i) {
            const double y = offset.y() + 8 + i * 6;
            c.line({offset.x() + 5, y}, {offset.x() + 21, y}, 2.5, Ink);
        }
    }
}

void check(Canvas& c)
{
    QPainterPath tick;
    tick.moveTo(7, 25);
    tick.lineTo(19, 37);
    tick.lineTo(41, 11);
    c.band(tick, 8, Go);
}

void cross(Canvas& c, QRectF box, double width)
{
    QPainterPath x;
    x.moveTo(box.topLeft());
    x.lineTo(box.bottomRight());
    x.moveTo(box.topRight());
    x.lineTo(box.bottomLeft());
    c.band(x, width, Stop);
}

void eraser(Canvas& c)
{
    c.p.save();
    c.p.translate(24, 24);
    c.p.rotate(-35);
    c.shape(rect(-20, -9, 40, 18, 3), QColor(0x3a, 0x7c, 0xd8));
    c.shape(rect(-20, -9, 16, 18, 3), QColor(0xf4, 0x8c, 0xa8));
    c.p.restore();
    c.line({8, 44}, {40, 44}, 2.5, QColor(0x80, 0x80, 0x80));
}

void undoArrow(Canvas& c)
{
    QPainterPath shaft;
    shaft.moveTo(20, 42);
    shaft.lineTo(28, 42);
    shaft.arcTo(QRectF(14, 14, 28, 28), -90, 180);
    shaft.lineTo(10, 14);
    c.shape(arrow(shaft, 7, 14, 20), QColor(0x2f, 0x80, 0xe0));
}

void document(Canvas& c, QRectF page)
{
    const double fold = page.width() * 0.3;
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - fold, page.top());
    sheet.lineTo(page.right(), page.top() + fold);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    const QColor edge(0x50, 0x50, 0x60);
    c.shape(sheet, Paper, edge);
    c.shape(polygon({{page.right() - fold, page.top()},
                     {page.right() - fold, page.top() + fold},
                     {page.right(), page.top() + fold}}),
            QColor(0xd8, 0xd8, 0xd0), edge);
}

void plusBadge(Canvas& c, QPointF centre, double arm, double width)
{
    QPainterPath plus;
    plus.moveTo(centre.x() - arm, centre.y());
    plus.lineTo(centre.x() + arm, centre.y());
    plus.moveTo(centre.x(), centre.y() - arm);
    plus.lineTo(centre.x(), centre.y() + arm);
    c.band(plus, width, Go, Qt::SquareCap);
}

void newCard(Canvas& c)
{
    c.shape(rect(3, 6, 36, 26, 3), Paper, QColor(0x50, 0x50, 0x60));
    c.shape(circle({12, 16}, 4), Skin);
    for (int i = 0; i < 3; ++i)
        c.line({20, 13.0 + i * 6}, {33, 13.0 + i * 6}, 2.5, Ink);
    plusBadge(c, {34, 34}, 10, 7);
}

void pencil(Canvas& c)
{
    c.p.save();
    c.p.translate(24, 24);
    c.p.rotate(-45);
    // Tip pointing left, towards the lower left once turned.
    c.shape(polygon({{-24, 0}, {-12, -6.5}, {-12, 6.5}}), Wood);
    c.shape(polygon({{-24, 0}, {-19.5, -2.4}, {-19.5, 2.4}}), QColor(0x40, 0x40, 0x40));
    c.shape(rect(-12, -6.5, 26, 13), QColor(0xf6, 0xc8, 0x30));
    c.line({-12, 0}, {14, 0}, 1.5, QColor(0xc8, 0x96, 0x10));
    c.shape(rect(14, -6.5, 4, 13), Steel);
    c.shape(rect(18, -6.5, 6, 13, 2.5), QColor(0xf0, 0x88, 0xa0));
    c.p.restore();
}

void trashCan(Canvas& c)
{
    const QColor grey(0x90, 0x98, 0xa4);
    QPainterPath can;
    can.moveTo(10, 14);
    can.lineTo(38, 14);
    can.lineTo(35, 45);
    can.lineTo(13, 45);
    can.closeSubpath();
    c.shape(can, grey);
    for (double x : {18.0, 24.0, 30.0})
        c.line({x, 19}, {x + (x - 24) * 0.12, 41}, 2.2, outlineOf(grey));
    c.shape(rect(18, 3, 12, 6, 2), grey);
    c.shape(rect(6, 7, 36, 7, 2), grey);
}

void exitDoor(Canvas& c)
{
    const QColor frame(0x8a, 0x5a, 0x30);
    c.shape(rect(5, 3, 24, 42), QColor(0x40, 0x30, 0x28));
    // The door stands open towards us.
    c.shape(polygon({{5, 3}, {19, 8}, {19, 42}, {5, 45}}), frame);
    c.shape(circle({16, 26}, 1.6), Gold);
    QPainterPath out;
    out.moveTo(22, 24);
    out.lineTo(46, 24);
    c.shape(arrow(out, 7, 12, 18), Go);
}

void photo(Canvas& c, QRectF frame)
{
    c.shape(rect(frame.x(), frame.y(), frame.width(), frame.height(), 1.5), Paper,
            QColor(0x50, 0x50, 0x60));
    const QRectF view = frame.adjusted(4, 4, -4, -4);
    c.p.save();
    c.p.setClipRect(view);
    c.p.fillRect(view, QColor(0x8c, 0xc8, 0xf0));
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(0xff, 0xd0, 0x30));
    c.p.drawEllipse(QPointF(view.right() - 6, view.top() + 6), 3.5, 3.5);
    QPainterPath hills;
    hills.moveTo(view.left(), view.bottom());
    hills.lineTo(view.left(), view.bottom() - 5);
    hills.quadTo(view.left() + view.width() * 0.3, view.bottom() - 16, view.center().x(),
                 view.bottom() - 7);
    hills.quadTo(view.right() - 5, view.bottom() - 14, view.right(), view.bottom() - 9);
    hills.lineTo(view.bottomRight());
    hills.closeSubpath();
    c.p.setBrush(QColor(0x48, 0xa0, 0x40));
    c.p.drawPath(hills);
    c.p.restore();
    c.p.setPen(QPen(QColor(0x50, 0x50, 0x60), c.outline * 0.6));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(view);
}

// A database: a short cylinder.
void drum(Canvas& c, QRectF box, const QColor& colour)
{
    const double lid = box.height() * 0.28;
    QPainterPath body;
    body.moveTo(box.left(), box.top() + lid / 2);
    body.lineTo(box.left(), box.bottom() - lid / 2);
    body.arcTo(QRectF(box.left(), box.bottom() - lid, box.width(), lid), 180, 180);
    body.lineTo(box.right(), box.top() + lid / 2);
    body.arcTo(QRectF(box.left(), box.top(), box.width(), lid), 0, 180);
    body.closeSubpath();
    c.shape(body, colour);
    QPainterPath top;
    top.addEllipse(QRectF(box.left(), box.top(), box.width(), lid));
    c.shape(top, colour.lighter(125));
}

// A floppy disk.
void disk(Canvas& c, QRectF box)
{
    const QColor body(0x35, 0x55, 0x90);
    const double w = box.width();
    QPainterPath shell;
    shell.moveTo(box.topLeft());
    shell.lineTo(box.right() - w * 0.14, box.top());
    shell.lineTo(box.right(), box.top() + w * 0.14);
    shell.lineTo(box.bottomRight());
    shell.lineTo(box.bottomLeft());
    shell.closeSubpath();
    c.shape(shell, body);
    // The metal shutter at the top and the label below.
    c.shape(rect(box.left() + w * 0.25, box.top(), w * 0.48, w * 0.32), Steel);
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(body);
    c.p.drawRect(QRectF(box.left() + w * 0.52, box.top() + w * 0.06, w * 0.1, w * 0.2));
    c.shape(rect(box.left() + w * 0.16, box.top() + w * 0.5, w * 0.68, box.height() - w * 0.5, 1),
            Paper);
}

void compact(Canvas& c)
{
    drum(c, QRectF(12, 13, 24, 22), QColor(0x9a, 0x7a, 0xd0));
    const QColor push(0xf0, 0x80, 0x20);
    for (const double sign : {1.0, -1.0}) {
        QPainterPath down;
        down.moveTo(24, 24 - sign * 24);
        down.lineTo(24, 24 - sign * 13);
        c.shape(arrow(down, 6, 9, 16), push);
    }
}

void backup(Canvas& c)
{
    disk(c, QRectF(4, 16, 30, 30));
    QPainterPath in;
    in.moveTo(44, 2);
    in.cubicTo(44, 14, 36, 22, 24, 24);
    c.shape(arrow(in, 6.5, 12, 17), Go);
}

void restore(Canvas& c)
{
    disk(c, QRectF(4, 16, 30, 30));
    QPainterPath out;
    out.moveTo(24, 26);
    out.cubicTo(36, 24, 44, 16, 44, 3);
    c.shape(arrow(out, 6.5, 12, 17), QColor(0xf0, 0x80, 0x20));
}

void spreadsheet(Canvas& c)
{
    document(c, QRectF(7, 2, 34, 44));
    const QRectF table(11, 14, 26, 27);
    const QColor green(0x2e, 0x8b, 0x4a);
    c.p.fillRect(QRectF(table.left(), table.top(), table.width(), 6.75), green.lighter(150));
    c.p.setPen(QPen(green, 1.6));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(table);
    for (int i = 1; i < 4; ++i) {
        const double y = table.top() + table.height() * i / 4;
        c.p.drawLine(QPointF(table.left(), y), QPointF(table.right(), y));
    }
    for (int i = 1; i < 3; ++i) {
        const double x = table.left() + table.width() * i / 3;
        c.p.drawLine(QPointF(x, table.top()), QPointF(x, table.bottom()));
    }
}

void draw(Canvas& c, Picture picture)
{
    switch (picture) {
    case Picture::WomenOnly:
        person(c, 24, 1, 1.0, true);
        break;
    case Picture::MenOnly:
        person(c, 24, 1, 1.0, false);
        break;
    case Picture::Everybody:
        person(c, 13, 3, 0.94, false);
        person(c, 35, 3, 0.94, true);
        break;
    case Picture::PadlockOpen:
        padlock(c, true);
        break;
    case Picture::PadlockClosed:
        padlock(c, false);
        break;
    case Picture::Match:
        match(c);
        break;
    case Picture::Handshake:
        handshake(c);
        break;
    case Picture::AppIcon:
        c.shape(rect(3, 5, 42, 39, 6), QColor(0xff, 0xf1, 0xb8));
        bust(c, 15, 8, false);
        bust(c, 33, 8, true);
        break;
    case Picture::Copy:
        copyPicture(c);
        break;
    case Picture::Ok:
        check(c);
        break;
    case Picture::Cancel:
        cross(c, QRectF(10, 10, 28, 28), 8);
        break;
    case Picture::Clear:
        eraser(c);
        break;
    case Picture::Back:
        undoArrow(c);
        break;
    case Picture::Add:
        newCard(c);
        break;
    case Picture::Modify:
        pencil(c);
        break;
    case Picture::Delete:
        trashCan(c);
        break;
    case Picture::Close:
        exitDoor(c);
        break;
    case Picture::PhotoDelete:
        photo(c, QRectF(2, 4, 40, 32));
        cross(c, QRectF(30, 30, 14, 14), 6);
        break;
    case Picture::Compact:
        compact(c);
        break;
    case Picture::Backup:
        backup(c);
        break;
    case Picture::Restore:
        restore(c);
        break;
    case Picture::Csv:
        spreadsheet(c);
        break;
    }
}

// The pointers are 32 pixels square; each returns its hot spot in those pixels.

QPoint mailPen(Canvas& c)
{
    // A note pad with a spiral binding, and a pen writing on it.
    c.shape(rect(3, 12, 30, 34, 2), Paper, QColor(0x40, 0x40, 0x50));
    for (int i = 0; i < 3; ++i)
        c.line({8, 24.0 + i * 7}, {26, 24.0 + i * 7}, 2.5, Ink);
    for (int i = 0; i < 4; ++i)
        c.shape(rect(6 + i * 7, 8, 3.5, 8, 1.75), Steel);
    c.p.save();
    c.p.translate(20, 36);
    c.p.rotate(-50);
    c.shape(polygon({{0, 0}, {8, -4.5}, {8, 4.5}}), Wood);
    c.shape(polygon({{0, 0}, {3, -1.7}, {3, 1.7}}), QColor(0x20, 0x20, 0x20));
    c.shape(rect(8, -4.5, 28, 9, 2), QColor(0x2f, 0x6f, 0xd8));
    c.p.restore();
    return {13, 24};
}

QPoint globe(Canvas& c)
{
    const QPointF centre(24, 24);
    c.shape(circle(centre, 21), QColor(0x4a, 0x9a, 0xe8));
    c.p.save();
    c.p.setClipPath(circle(centre, 20));
    const QColor land(0x4c, 0xb0, 0x50);
    QPainterPath west;
    west.moveTo(8, 10);
    west.cubicTo(16, 6, 24, 10, 22, 16);
    west.cubicTo(20, 22, 14, 20, 16, 28);
    west.cubicTo(18, 36, 12, 42, 10, 36);
    west.cubicTo(6, 28, 2, 18, 8, 10);
    QPainterPath east;
    east.moveTo(30, 8);
    east.cubicTo(38, 8, 46, 14, 44, 22);
    east.cubicTo(42, 28, 36, 24, 34, 30);
    east.cubicTo(32, 38, 26, 40, 26, 32);
    east.cubicTo(26, 24, 24, 14, 30, 8);
    c.shape(west, land);
    c.shape(east, land);
    c.p.restore();
    const QColor grid(0xff, 0xff, 0xff, 150);
    QPainterPath lines;
    lines.addEllipse(centre, 9, 21);
    lines.moveTo(3, 24);
    lines.lineTo(45, 24);
    lines.moveTo(24, 3);
    lines.lineTo(24, 45);
    c.line(lines, 1.5, grid);
    c.p.setPen(QPen(QColor(0x1a, 0x4a, 0x90), c.outline));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawEllipse(centre, 21, 21);
    return {16, 16};
}

QPoint magnifier(Canvas& c)
{
    QPainterPath handle;
    handle.moveTo(29, 29);
    handle.lineTo(44, 44);
    c.band(handle, 8, QColor(0x50, 0x38, 0x20));
    c.shape(circle({18, 18}, 15), QColor(0xd0, 0xec, 0xff, 170), QColor(0x30, 0x30, 0x38));
    c.p.setPen(QPen(QColor(0x60, 0x68, 0x78), 4));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawEllipse(QPointF(18, 18), 13, 13);
    QPainterPath gleam;
    gleam.arcMoveTo(QRectF(9, 9, 18, 18), 100);
    gleam.arcTo(QRectF(9, 9, 18, 18), 100, 60);
    c.line(gleam, 2.5, QColor(255, 255, 255, 220));
    return {12, 12};
}

QPoint cardIndex(Canvas& c)
{
    // Cards standing in an open box, their tabs showing.
    const QColor edge(0x50, 0x50, 0x60);
    for (int i = 0; i < 3; ++i) {
        const double x = 8 + i * 3, y = 6 + i * 6;
        c.shape(rect(x, y, 32, 24, 2), Paper, edge);
        c.shape(rect(x + 4 + i * 8, y - 4, 9, 6, 1.5), QColor::fromHsv(30 + i * 90, 140, 240),
                edge);
    }
    c.shape(polygon({{3, 26}, {45, 26}, {42, 46}, {6, 46}}), Wood);
    c.line({14, 35}, {34, 35}, 3, outlineOf(Wood));
    return {16, 16};
}

// Images of a Windows icon file: PNG data in the icon directory, which Qt, Windows since Vista
// and every current viewer read.
QByteArray icoFile(const QList<QImage>& images)
{
    QList<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "png"))
            return {};
        pngs.append(data);
    }
    QByteArray out;
    auto put16 = [&out](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        out.append(bytes, 2);
    };
    auto put32 = [&out](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        out.append(bytes, 4);
    };
    put16(0); // reserved
    put16(1); // an icon, not a cursor
    put16(quint16(images.size()));
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        // A side of 256 is written as 0.
        out.append(char(images[i].width() & 0xff));
        out.append(char(images[i].height() & 0xff));
        out.append(char(0)); // no palette
        out.append(char(0));
        put16(1);  // colour planes
        put16(32); // bits per pixel
        put32(quint32(pngs[i].size()));
        put32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        out.append(png);
    return out;
}

} // namespace

QImage paint(Picture picture, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Canvas canvas(image, size);
    draw(canvas, picture);
    return image;
}

QIcon icon(Picture picture)
{
    QIcon result;
    for (int size : {16, 32, 48})
        result.addPixmap(QPixmap::fromImage(paint(picture, size)));
    return result;
}

bool writeIco(Picture picture, const QString& path)
{
    // Qt's icon writer puts one image in a file; we want all three sizes. The 32-pixel image
    // comes first because a plain QPixmap of the file loads the first image.
    const QByteArray data = icoFile({paint(picture, 32), paint(picture, 16), paint(picture, 48)});
    if (data.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

QCursor cursor(Pointer pointer)
{
    constexpr int Size = 32;
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Canvas canvas(image, Size);
    QPoint hotSpot;
    switch (pointer) {
    case Pointer::MailPen:
        hotSpot = mailPen(canvas);
        break;
    case Pointer::Globe:
        hotSpot = globe(canvas);
        break;
    case Pointer::Magnifier:
        hotSpot = magnifier(canvas);
        break;
    case Pointer::CardIndex:
        hotSpot = cardIndex(canvas);
        break;
    }
    canvas.p.end();
    return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}

} // namespace Artwork
