#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace Artwork::Draw
{

// The bytes of a Windows icon file holding the images, in that order: PNG data in the icon
// directory, which Qt, Windows since Vista and every current viewer read. Empty when an image
// cannot be encoded.
QByteArray icoFile(const QList<QImage>& images);

} // namespace Artwork::Draw
