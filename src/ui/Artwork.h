#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QString>

// Every picture of the program, painted by us with QPainter: the icon files beside the
// program, the pictures on buttons, the window icon and the special mouse pointers.
namespace Artwork
{

enum class Picture {
    WomenOnly,     // Misc26.ico: the sex filter shows women only
    MenOnly,       // Misc27.ico: men only
    Everybody,     // Misc28.ico: everybody
    PadlockOpen,   // Secur02a.ico
    PadlockClosed, // Secur02b.ico
    Match,         // exit button: a burning match
    Handshake,     // meeting-place manager button
    AppIcon,       // the window icon: a man and a woman side by side
    Copy,          // the small copy-to-clipboard buttons
    Ok,            // confirm / save
    Cancel,
    Clear, // empty the fields (an eraser)
    Back,  // reload (an undo arrow)
    Add,
    Modify,
    Delete,
    Close,
    PhotoDelete,
    Compact,
    Backup,
    Restore,
    Csv,
};

enum class Pointer {
    MailPen,   // a hand writing on a note pad: over mail addresses
    Globe,     // over homepage addresses
    Magnifier, // over photos on the card
    CardIndex, // over photo slots in the editor
};

// Each picture and pointer is drawn once per run; asking again hands out the same image.

// The picture painted at a square size, on a transparent background. Any thread may ask.
QImage paint(Picture picture, int size);
// The picture at the usual icon sizes. Icons and pointers hold pixmaps: ask for them on the
// application's thread, once the application exists.
QIcon icon(Picture picture);
// Writes a Windows icon file holding the picture at 16, 32 and 48 pixels.
bool writeIco(Picture picture, const QString& path);
QCursor cursor(Pointer pointer);

// The icon files that lie beside the program, with the picture each holds.
struct IconFile {
    const char* name;
    Picture picture;
};
inline constexpr IconFile IconFiles[] = {
    {"Misc26.ico", Picture::WomenOnly},       {"Misc27.ico", Picture::MenOnly},
    {"Misc28.ico", Picture::Everybody},       {"Secur02a.ico", Picture::PadlockOpen},
    {"Secur02b.ico", Picture::PadlockClosed},
};

} // namespace Artwork
