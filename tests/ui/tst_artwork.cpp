/*
 * Checks the program's drawn artwork. Each picture, painted at 16, 32 and 48 pixels, must be
 * square, partly opaque and partly see-through, and no two pictures may look the same. Each icon
 * file from writeIco must hold exactly those three painted sizes and load as both a pixmap and an
 * icon. Each pointer must be a 32-pixel cursor whose hot spot sits on a drawn pixel. The last
 * tests ask twice and compare cache keys, so pictures, icons and cursors are expected to be drawn
 * once and shared after that.
 */
#include "ui/Artwork.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using Artwork::Picture;
using Artwork::Pointer;

namespace
{

// The loops cast every integer from 0 up to this count to Picture, so it covers all pictures only
// while values run from zero without gaps and Csv stays the last one.
constexpr int PictureCount = int(Picture::Csv) + 1;

int opaquePixels(const QImage& image)
{
    // Converting first lets qAlpha read the alpha of any source format in the same way.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(argb.pixel(x, y)) > 128;
    return count;
}

int transparentPixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(argb.pixel(x, y)) == 0;
    return count;
}

} // namespace

class TstArtwork : public QObject
{
    Q_OBJECT

private slots:
    void paintsOnTransparentGround_data();
    void paintsOnTransparentGround();
    void picturesAreDistinct();
    void iconFileHoldsThreeSizes_data();
    void iconFileHoldsThreeSizes();
    void pointerHotSpotIsOnThePicture_data();
    void pointerHotSpotIsOnThePicture();
    void askingAgainHandsOutTheSamePicture_data();
    void askingAgainHandsOutTheSamePicture();
    void askingAgainHandsOutTheSamePointer_data();
    void askingAgainHandsOutTheSamePointer();
};

void TstArtwork::paintsOnTransparentGround_data()
{
    QTest::addColumn<Picture>("picture");
    QTest::addColumn<int>("size");
    for (int i = 0; i < PictureCount; ++i)
        for (int size : {16, 32, 48})
            QTest::addRow("picture %d at %d", i, size) << Picture(i) << size;
}

void TstArtwork::paintsOnTransparentGround()
{
    QFETCH(Picture, picture);
    QFETCH(int, size);
    const QImage image = Artwork::paint(picture, size);
    QCOMPARE(image.size(), QSize(size, size));
    // Something worth seeing, on a ground that lets the button show through.
    const int opaque = opaquePixels(image);
    // At least a tenth of the area must be drawn: 25 pixels at 16, because the integer division of
    // 256 by 10 gives 25, and 230 pixels at 48.
    QVERIFY2(opaque >= size * size / 10, qPrintable(QString::number(opaque)));
    const int clear = transparentPixels(image);
    // At least one fully clear pixel per pixel of width, for example 48 at size 48, so the ground
    // cannot be filled in.
    QVERIFY2(clear >= size, qPrintable(QString::number(clear)));
}

void TstArtwork::picturesAreDistinct()
{
    // At the smallest size, where pictures are most alike; the two padlocks above all.
    QList<QImage> images;
    for (int i = 0; i < PictureCount; ++i)
        images.append(Artwork::paint(Picture(i), 16));
    // Starting j at i + 1 compares each pair once; the message names the two indices of a pair
    // that came out equal.
    for (int i = 0; i < PictureCount; ++i)
        for (int j = i + 1; j < PictureCount; ++j)
            QVERIFY2(images[i] != images[j], qPrintable(QStringLiteral("%1 and %2").arg(i).arg(j)));
}

void TstArtwork::iconFileHoldsThreeSizes_data()
{
    QTest::addColumn<Picture>("picture");
    for (const auto& file : Artwork::IconFiles)
        QTest::newRow(file.name) << file.picture;
}

void TstArtwork::iconFileHoldsThreeSizes()
{
    QFETCH(Picture, picture);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The file is named after the row's data tag, which is the name given in IconFiles.
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(Artwork::writeIco(picture, path));

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("ico"));
    QCOMPARE(reader.imageCount(), 3);
    QList<int> sizes;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.width(), image.height());
        QVERIFY(opaquePixels(image) > 0);
        // The image read back is converted to ARGB32_Premultiplied so that it can equal what paint
        // returns; each stored size must be the painted picture pixel for pixel.
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 Artwork::paint(picture, image.width()));
        sizes.append(image.width());
    }
    // Sorting makes the check independent of the order in which the sizes are stored in the file.
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, QList<int>({16, 32, 48}));

    // The program loads these files as pixmaps and icons.
    QVERIFY(!QPixmap(path).isNull());
    const QIcon icon(path);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes().size(), 3);
}

void TstArtwork::pointerHotSpotIsOnThePicture_data()
{
    QTest::addColumn<Pointer>("pointer");
    QTest::newRow("mail pen") << Pointer::MailPen;
    QTest::newRow("globe") << Pointer::Globe;
    QTest::newRow("magnifier") << Pointer::Magnifier;
    QTest::newRow("card index") << Pointer::CardIndex;
}

void TstArtwork::pointerHotSpotIsOnThePicture()
{
    QFETCH(Pointer, pointer);
    const QCursor cursor = Artwork::cursor(pointer);
    const QImage image = cursor.pixmap().toImage();
    QCOMPARE(image.size(), QSize(32, 32));
    // More than 102 of the 1024 pixels must be drawn, which is a tenth of the area.
    QVERIFY(opaquePixels(image) > 32 * 32 / 10);
    QVERIFY(image.rect().contains(cursor.hotSpot()));
    // The hot spot must fall on a pixel that is not fully transparent.
    QVERIFY(image.pixelColor(cursor.hotSpot()).alpha() > 0);
}

void TstArtwork::askingAgainHandsOutTheSamePicture_data()
{
    QTest::addColumn<Picture>("picture");
    for (int i = 0; i < PictureCount; ++i)
        QTest::addRow("picture %d", i) << Picture(i);
}

void TstArtwork::askingAgainHandsOutTheSamePicture()
{
    // Every window asks for its pictures anew: each is drawn once and handed out after that.
    QFETCH(Picture, picture);
    const QIcon icon = Artwork::icon(picture);
    // Equal cache keys mean that the second call handed back the same image data rather than a
    // fresh drawing.
    QCOMPARE(Artwork::icon(picture).cacheKey(), icon.cacheKey());
    const QImage image = Artwork::paint(picture, 16);
    QCOMPARE(Artwork::paint(picture, 16).cacheKey(), image.cacheKey());
}

void TstArtwork::askingAgainHandsOutTheSamePointer_data()
{
    // Reuses the four pointer rows of the hot-spot test.
    pointerHotSpotIsOnThePicture_data();
}

void TstArtwork::askingAgainHandsOutTheSamePointer()
{
    QFETCH(Pointer, pointer);
    const QCursor cursor = Artwork::cursor(pointer);
    QCOMPARE(Artwork::cursor(pointer).pixmap().cacheKey(), cursor.pixmap().cacheKey());
}

QTEST_MAIN(TstArtwork)
#include "tst_artwork.moc"
