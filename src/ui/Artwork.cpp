// The pictures themselves are drawn in artwork/: the buttons', the icon files' and the window's,
// the pointers, on a canvas they share. Here each is drawn once per run and handed out again.
#include "ui/Artwork.h"

#include "ui/artwork/ButtonPictures.h"
#include "ui/artwork/Canvas.h"
#include "ui/artwork/IcoFile.h"
#include "ui/artwork/IconPictures.h"
#include "ui/artwork/Pointers.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPixmap>
#include <QSaveFile>

#include <map>
#include <optional>
#include <utility>

namespace Artwork
{

namespace
{

using namespace Draw;

void draw(Canvas& c, Picture picture)
{
    switch (picture) {
    case Picture::WomenOnly:
        womenOnly(c);
        break;
    case Picture::MenOnly:
        menOnly(c);
        break;
    case Picture::Everybody:
        everybody(c);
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
        appIcon(c);
        break;
    case Picture::Copy:
        copyPicture(c);
        break;
    case Picture::Ok:
        check(c);
        break;
    case Picture::Cancel:
        cancelCross(c);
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
        photoDelete(c);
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

// Windows ask for the same pictures over and over (a copy button beside every field, a pointer
// on every address, the same buttons in each dialog), so each is drawn once per run.

// Images need no application and may be painted on any thread. The few sizes asked for keep
// this small.
QMutex imagesMutex;
std::map<std::pair<Picture, int>, QImage> images;

// Icons and pointers hold pixmaps, which belong to the application and its thread. They are
// let go as the application ends, not after it at the program's exit, and drawn again should
// another application start.
struct Pixmaps {
    std::map<Picture, QIcon> icons;
    std::map<Pointer, QCursor> cursors;
};
std::optional<Pixmaps> pixmaps;

Pixmaps& livePixmaps()
{
    if (!pixmaps) {
        pixmaps.emplace();
        qAddPostRoutine([] { pixmaps.reset(); });
    }
    return *pixmaps;
}

} // namespace

QImage paint(Picture picture, int size)
{
    const QMutexLocker lock(&imagesMutex);
    auto found = images.find({picture, size});
    if (found == images.end()) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        Canvas canvas(image, size);
        draw(canvas, picture);
        canvas.p.end();
        found = images.emplace(std::pair(picture, size), image).first;
    }
    return found->second;
}

QIcon icon(Picture picture)
{
    auto& icons = livePixmaps().icons;
    auto found = icons.find(picture);
    if (found == icons.end()) {
        QIcon drawn;
        for (int size : {16, 32, 48})
            drawn.addPixmap(QPixmap::fromImage(paint(picture, size)));
        found = icons.emplace(picture, drawn).first;
    }
    return found->second;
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
    auto& cursors = livePixmaps().cursors;
    auto found = cursors.find(pointer);
    if (found == cursors.end()) {
        const PointerImage drawn = pointerImage(pointer);
        found = cursors
                    .emplace(pointer, QCursor(QPixmap::fromImage(drawn.image), drawn.hotSpot.x(),
                                              drawn.hotSpot.y()))
                    .first;
    }
    return found->second;
}

} // namespace Artwork
