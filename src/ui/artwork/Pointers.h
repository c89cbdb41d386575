#pragma once

#include "ui/Artwork.h"

#include <QImage>
#include <QPoint>

namespace Artwork::Draw
{

// A mouse pointer's picture, 32 pixels square, with its hot spot in those pixels.
struct PointerImage {
    QImage image;
    QPoint hotSpot;
};
PointerImage pointerImage(Pointer pointer);

} // namespace Artwork::Draw
