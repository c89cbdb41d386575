#include "ui/artwork/IconPictures.h"

#include "ui/artwork/Canvas.h"

namespace Artwork::Draw
{

namespace
{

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

} // namespace

void womenOnly(Canvas& c)
{
    person(c, 24, 1, 1.0, true);
}

void menOnly(Canvas& c)
{
    person(c, 24, 1, 1.0, false);
}

void everybody(Canvas& c)
{
    person(c, 13, 3, 0.94, false);
    person(c, 35, 3, 0.94, true);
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

void appIcon(Canvas& c)
{
    // A man and a woman side by side on a card.
    c.shape(rect(3, 5, 42, 39, 6), QColor(0xff, 0xf1, 0xb8));
    bust(c, 15, 8, false);
    bust(c, 33, 8, true);
}

} // namespace Artwork::Draw
