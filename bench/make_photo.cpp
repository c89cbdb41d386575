// Writes a camera-sized JPEG (a smooth pattern with some grain, like a photo) for the benches.
//   make_photo PATH WIDTH HEIGHT VARIANT
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const int w = atoi(argv[2]);
    const int h = atoi(argv[3]);
    QRandomGenerator rng(quint32(atoi(argv[4])));
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int grain = int(rng.bounded(24));
            line[x] = qRgb((x * 255 / w + grain) & 0xff, (y * 255 / h + grain) & 0xff,
                           ((x + y) * 127 / (w + h) + grain) & 0xff);
        }
    }
    return img.save(QString::fromLocal8Bit(argv[1]), "JPEG", 90) ? 0 : 1;
}
