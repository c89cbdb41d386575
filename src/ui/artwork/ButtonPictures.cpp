/*
 * Paints the program's button pictures onto a Canvas, one public function per picture, in fixed
 * coordinates whose centre (24, 24) is the point about which several pictures are turned. Private
 * helpers draw the parts that more than one picture shares (a cross, a page, a plus badge, a
 * framed photo, a drum and a floppy disk) inside a box the caller gives. Each picture is built in
 * layers: a shape drawn later covers the ones before it, so the order of the calls decides what
 * lies on top.
 */
#include "ui/artwork/ButtonPictures.h"

#include "ui/artwork/Canvas.h"

#include <QTransform>

namespace Artwork::Draw
{

namespace
{

// Two strokes from corner to corner of the box; photoDelete asks for a 14-unit cross of width 6,
// cancelCross for a 28-unit one of width 8.
void cross(Canvas& c, QRectF box, double width)
{
    QPainterPath x;
    x.moveTo(box.topLeft());
    x.lineTo(box.bottomRight());
    x.moveTo(box.topRight());
    x.lineTo(box.bottomLeft());
    c.band(x, width, Stop);
}

// The fold is 0.3 of the width: for the spreadsheet's page (7, 2, 34, 44) it is 10.2, so the cut
// runs from (30.8, 2) to (41, 12.2) and the flap triangle is painted over that cut.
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

// Two crossing strokes, each reaching `arm` from the centre; newCard's badge at (34, 34) with arm
// 10 spans 24 to 44 in each direction.
void plusBadge(Canvas& c, QPointF centre, double arm, double width)
{
    QPainterPath plus;
    plus.moveTo(centre.x() - arm, centre.y());
    plus.lineTo(centre.x() + arm, centre.y());
    plus.moveTo(centre.x(), centre.y() - arm);
    plus.lineTo(centre.x(), centre.y() + arm);
    c.band(plus, width, Go, Qt::SquareCap);
}

// The view is the frame inset by 4 on every side: for photoDelete's frame (2, 4, 40, 32) it is (6,
// 8, 32, 24), and the sun of radius 3.5 sits at (32, 14).
void photo(Canvas& c, QRectF frame)
{
    c.shape(rect(frame.x(), frame.y(), frame.width(), frame.height(), 1.5), Paper,
            QColor(0x50, 0x50, 0x60));
    const QRectF view = frame.adjusted(4, 4, -4, -4);
    // The clip keeps the sky, sun and hills inside the view; it is undone before the border is
    // drawn, so the border itself is not cut.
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
    // The border goes on last, over the edges of the hills, at 0.6 of the canvas's outline width.
    c.p.setPen(QPen(QColor(0x50, 0x50, 0x60), c.outline * 0.6));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(view);
}

// A database: a short cylinder.
void drum(Canvas& c, QRectF box, const QColor& colour)
{
    // The lid is 0.28 of the height: for compact's box of height 22 it is 6.16, the sides run from
    // y 16.08 to 31.92, and the lower half-ellipse closes the body at 35.
    const double lid = box.height() * 0.28;
    QPainterPath body;
    body.moveTo(box.left(), box.top() + lid / 2);
    body.lineTo(box.left(), box.bottom() - lid / 2);
    body.arcTo(QRectF(box.left(), box.bottom() - lid, box.width(), lid), 180, 180);
    body.lineTo(box.right(), box.top() + lid / 2);
    body.arcTo(QRectF(box.left(), box.top(), box.width(), lid), 0, 180);
    body.closeSubpath();
    c.shape(body, colour);
    // The full top ellipse is painted over the body's upper arc in a shade 25 percent lighter, so
    // the lid shows as a whole oval.
    QPainterPath top;
    top.addEllipse(QRectF(box.left(), box.top(), box.width(), lid));
    c.shape(top, colour.lighter(125));
}

// A floppy disk.
void disk(Canvas& c, QRectF box)
{
    // Every size scales with the width: in the 30-unit box of backup and restore the cut corner is
    // 4.2, the shutter is 14.4 by 9.6 at (11.5, 16), and the label starts at y 31 and fills the
    // remaining 15 units.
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
    // A 3 by 6 slot in the body colour, with no outline, painted into the shutter at x 19.6.
    c.p.drawRect(QRectF(box.left() + w * 0.52, box.top() + w * 0.06, w * 0.1, w * 0.2));
    c.shape(rect(box.left() + w * 0.16, box.top() + w * 0.5, w * 0.68, box.height() - w * 0.5, 1),
            Paper);
}

} // namespace

// The stick runs from (8, 45) up to (27, 22), and the head is centred just past its upper end.
void match(Canvas& c)
{
    QPainterPath stick;
    stick.moveTo(8, 45);
    stick.lineTo(27, 22);
    c.band(stick, 5.5, Wood);
    QPainterPath head;
    head.addEllipse(QPointF(28.5, 20), 5, 6.5);
    // Translating, rotating and translating back turns the head 40 degrees about its own centre
    // (28.5, 20) instead of about the origin, so it stays on the stick's end.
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
    // The inner core is filled without an outline, on top of the flame.
    c.p.setPen(Qt::NoPen);
    c.p.setBrush(QColor(0xff, 0xe0, 0x50));
    c.p.drawPath(core);
}

// Layer order matters: sleeves and cuffs first, then the lower hand, then the back of the upper
// hand, its fingers, and the thumb last.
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
    // Each finger is a rounded bar turned -18 degrees and stepped 4.1 to the right: at x 23, 27.1,
    // 31.2 and 35.3, with lengths 13, 11.5, 10 and 8.5.
    for (int i = 0; i < 4; ++i) {
        c.p.save();
        c.p.translate(23 + i * 4.1, 20 + i * 0.2);
        c.p.rotate(-18);
        c.shape(rect(-2.4, -2, 4.8, 13 - i * 1.5, 2.4), light);
        c.p.restore();
    }
    // The thumb is drawn last so that it lies over the roots of the fingers.
    QPainterPath thumb;
    thumb.moveTo(13, 21);
    thumb.cubicTo(18, 16, 25, 15, 31, 16.5);
    c.band(thumb, 4.4, light);
}

// The second page, at (16, 14), is drawn after the one at (4, 2) and covers its lower right; each
// page has four text lines, 8, 14, 20 and 26 units below its top, running from 5 to 21 across.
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

// One path of width 8, down to (19, 37) and then up to (41, 11).
void check(Canvas& c)
{
    QPainterPath tick;
    tick.moveTo(7, 25);
    tick.lineTo(19, 37);
    tick.lineTo(41, 11);
    c.band(tick, 8, Go);
}

void cancelCross(Canvas& c)
{
    // A 28-unit cross centred on (24, 24), from 10 to 38 each way.
    cross(c, QRectF(10, 10, 28, 28), 8);
}

// The 40 by 18 body is drawn about the centre, turned -35 degrees, and the 16-unit block at its
// left end is painted over it; the line at y 44 comes after the restore, so it stays level.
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

// The arc's rectangle is a circle of radius 14 about (28, 28); it starts at -90 degrees, the
// bottom point (28, 42) the shaft has just reached, and sweeps 180 degrees through (42, 28) to the
// top (28, 14), before the shaft runs left to (10, 14).
void undoArrow(Canvas& c)
{
    QPainterPath shaft;
    shaft.moveTo(20, 42);
    shaft.lineTo(28, 42);
    shaft.arcTo(QRectF(14, 14, 28, 28), -90, 180);
    shaft.lineTo(10, 14);
    c.shape(arrow(shaft, 7, 14, 20), QColor(0x2f, 0x80, 0xe0));
}

// The card spans 3 to 39 across and 6 to 32 down; the plus badge drawn last at (34, 34) covers its
// lower right corner, and its three text lines sit at y 13, 19 and 25.
void newCard(Canvas& c)
{
    c.shape(rect(3, 6, 36, 26, 3), Paper, QColor(0x50, 0x50, 0x60));
    c.shape(circle({12, 16}, 4), Skin);
    for (int i = 0; i < 3; ++i)
        c.line({20, 13.0 + i * 6}, {33, 13.0 + i * 6}, 2.5, Ink);
    plusBadge(c, {34, 34}, 10, 7);
}

// The parts lie along x from -24 to 24: the tip from -24 to -12 with its lead to -19.5, the body
// to 14, the band to 18, and the rounded end to 24.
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
    // The bottom end of each rib moves by (x - 24) times 0.12: the ribs at 18 and 30 end at 17.28
    // and 30.72, while the middle one stays upright.
    for (double x : {18.0, 24.0, 30.0})
        c.line({x, 19}, {x + (x - 24) * 0.12, 41}, 2.2, outlineOf(grey));
    // The handle (y 3 to 9) is drawn before the lid (y 7 to 14), so the lid covers its lower 2
    // units and meets the body's top at 14.
    c.shape(rect(18, 3, 12, 6, 2), grey);
    c.shape(rect(6, 7, 36, 7, 2), grey);
}

// The dark opening spans 5 to 29 across and 3 to 45 down.
void exitDoor(Canvas& c)
{
    const QColor frame(0x8a, 0x5a, 0x30);
    c.shape(rect(5, 3, 24, 42), QColor(0x40, 0x30, 0x28));
    // The door stands open towards us.
    c.shape(polygon({{5, 3}, {19, 8}, {19, 42}, {5, 45}}), frame);
    c.shape(circle({16, 26}, 1.6), Gold);
    // The arrow runs from inside the opening at x 22 out to x 46.
    QPainterPath out;
    out.moveTo(22, 24);
    out.lineTo(46, 24);
    c.shape(arrow(out, 7, 12, 18), Go);
}

void photoDelete(Canvas& c)
{
    photo(c, QRectF(2, 4, 40, 32));
    // The cross, from 30 to 44, overlaps the frame's lower right corner (the frame ends at 42, 36)
    // and is drawn after it.
    cross(c, QRectF(30, 30, 14, 14), 6);
}

void compact(Canvas& c)
{
    drum(c, QRectF(12, 13, 24, 22), QColor(0x9a, 0x7a, 0xd0));
    const QColor push(0xf0, 0x80, 0x20);
    // For sign 1 the path runs from (24, 0) to (24, 11), for sign -1 from (24, 48) to (24, 37);
    // both run towards the drum, which spans 13 to 35, and end 2 units short of it.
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
    // The curve starts at the upper right corner (44, 2) and ends at (24, 24), over the disk,
    // which spans 4 to 34 across and 16 to 46 down.
    QPainterPath in;
    in.moveTo(44, 2);
    in.cubicTo(44, 14, 36, 22, 24, 24);
    c.shape(arrow(in, 6.5, 12, 17), Go);
}

void restore(Canvas& c)
{
    disk(c, QRectF(4, 16, 30, 30));
    // The mirror of backup's path: from (24, 26) over the disk, out to (44, 3).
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
    // The header strip is one row high (27 / 4 = 6.75) and is filled before the grid, so the lines
    // lie over it.
    c.p.fillRect(QRectF(table.left(), table.top(), table.width(), 6.75), green.lighter(150));
    c.p.setPen(QPen(green, 1.6));
    c.p.setBrush(Qt::NoBrush);
    c.p.drawRect(table);
    // Row lines at y 20.75, 27.5 and 34.25; column lines at about x 19.67 and 28.33.
    for (int i = 1; i < 4; ++i) {
        const double y = table.top() + table.height() * i / 4;
        c.p.drawLine(QPointF(table.left(), y), QPointF(table.right(), y));
    }
    for (int i = 1; i < 3; ++i) {
        const double x = table.left() + table.width() * i / 3;
        c.p.drawLine(QPointF(x, table.top()), QPointF(x, table.bottom()));
    }
}

} // namespace Artwork::Draw
