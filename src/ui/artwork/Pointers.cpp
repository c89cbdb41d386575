/*
 * Draws each mouse pointer on a 32-pixel image through a Canvas, so the drawings work in 48 grid
 * units while the hot spots they return are in pixels. pointerImage makes the transparent image,
 * hands the canvas to the drawing for the pointer asked for and keeps the hot spot it returns.
 */
#include "ui/artwork/Pointers.h"

#include "ui/artwork/Canvas.h"

namespace Artwork::Draw
{

namespace
{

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
    // Translating before rotating turns the pen about its tip, which is at the origin; rotating by
    // -50 degrees points the body, drawn along +x, up and to the right.
    c.p.translate(20, 36);
    c.p.rotate(-50);
    c.shape(polygon({{0, 0}, {8, -4.5}, {8, 4.5}}), Wood);
    c.shape(polygon({{0, 0}, {3, -1.7}, {3, 1.7}}), QColor(0x20, 0x20, 0x20));
    c.shape(rect(8, -4.5, 28, 9, 2), QColor(0x2f, 0x6f, 0xd8));
    c.p.restore();
    // The pen's tip at grid (20, 36) is pixel (13.3, 24), kept as (13, 24).
    return {13, 24};
}

QPoint globe(Canvas& c)
{
    const QPointF centre(24, 24);
    c.shape(circle(centre, 21), QColor(0x4a, 0x9a, 0xe8));
    c.p.save();
    // The land is clipped one unit inside the sea's edge, so it stays within the disc and its
    // outline; the clip ends at the restore, before the grid lines.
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
    // The rim is drawn again last, over the land and the grid lines.
    c.p.setPen(QPen(QColor(0x1a, 0x4a, 0x90), c.outline));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawEllipse(centre, 21, 21);
    // The globe's centre, grid (24, 24), is pixel (16, 16).
    return {16, 16};
}

QPoint magnifier(Canvas& c)
{
    QPainterPath handle;
    handle.moveTo(29, 29);
    handle.lineTo(44, 44);
    c.band(handle, 8, QColor(0x50, 0x38, 0x20));
    // The lens is drawn after the handle so it covers the handle's end; its fill is partly
    // transparent.
    c.shape(circle({18, 18}, 15), QColor(0xd0, 0xec, 0xff, 170), QColor(0x30, 0x30, 0x38));
    c.p.setPen(QPen(QColor(0x60, 0x68, 0x78), 4));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawEllipse(QPointF(18, 18), 13, 13);
    QPainterPath gleam;
    gleam.arcMoveTo(QRectF(9, 9, 18, 18), 100);
    gleam.arcTo(QRectF(9, 9, 18, 18), 100, 60);
    c.line(gleam, 2.5, QColor(255, 255, 255, 220));
    // The lens centre, grid (18, 18), is pixel (12, 12).
    return {12, 12};
}

QPoint cardIndex(Canvas& c)
{
    // Cards standing in an open box, their tabs showing.
    const QColor edge(0x50, 0x50, 0x60);
    for (int i = 0; i < 3; ++i) {
        // Each card sits 3 right of and 6 below the one before; the tabs step a further 8 to the
        // right, so the three stay apart, with hues 30, 120 and 210.
        const double x = 8 + i * 3, y = 6 + i * 6;
        c.shape(rect(x, y, 32, 24, 2), Paper, edge);
        c.shape(rect(x + 4 + i * 8, y - 4, 9, 6, 1.5), QColor::fromHsv(30 + i * 90, 140, 240),
                edge);
    }
    // The box is drawn last so it covers the cards' lower parts.
    c.shape(polygon({{3, 26}, {45, 26}, {42, 46}, {6, 46}}), Wood);
    c.line({14, 35}, {34, 35}, 3, outlineOf(Wood));
    return {16, 16};
}

} // namespace

PointerImage pointerImage(Pointer pointer)
{
    constexpr int Size = 32;
    // The image starts with undefined pixels, so it is filled with transparency before drawing.
    PointerImage result{QImage(Size, Size, QImage::Format_ARGB32_Premultiplied), {}};
    result.image.fill(Qt::transparent);
    Canvas canvas(result.image, Size);
    // A value no case matches leaves a blank image with the hot spot at (0, 0).
    switch (pointer) {
    case Pointer::MailPen:
        result.hotSpot = mailPen(canvas);
        break;
    case Pointer::Globe:
        result.hotSpot = globe(canvas);
        break;
    case Pointer::Magnifier:
        result.hotSpot = magnifier(canvas);
        break;
    case Pointer::CardIndex:
        result.hotSpot = cardIndex(canvas);
        break;
    }
    return result;
}

} // namespace Artwork::Draw
