/*
 * Encodes every image as PNG before writing anything, because each directory entry needs its
 * image's byte size and offset. Then writes the 6-byte header, one 16-byte entry per image and the
 * PNG data in the same order.
 */
#include "ui/artwork/IcoFile.h"

#include <QBuffer>
#include <QtEndian>

namespace Artwork::Draw
{

QByteArray icoFile(const QList<QImage>& images)
{
    QList<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // One image that fails to encode makes the whole result empty; nothing partial is
        // returned.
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
    // The first image's data follows the header and all entries: with two images it starts at 6 +
    // 32 = 38.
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
        // Each image's data starts where the previous one's ended.
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        out.append(png);
    return out;
}

} // namespace Artwork::Draw
