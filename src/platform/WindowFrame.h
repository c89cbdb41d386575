#pragma once

#include <QMargins>
#include <optional>

class QWidget;

// The frame a window manager will draw around a window that is not shown yet. Qt learns a
// window's frame only once the manager has framed it, so a window placed and sized by its
// outer edges (the enlarged photo, a dialog centred over the main window) asks beforehand.
namespace WindowFrame
{

// The frame of a not yet shown top-level window (title bar and borders), as the window
// manager announces it for a window of the same kind: on X11 through
// _NET_REQUEST_FRAME_EXTENTS, answered by _NET_FRAME_EXTENTS, asked once per kind of window
// and remembered. Nothing where the platform or the manager cannot tell (offscreen, no window
// manager, one that does not answer in time): the caller keeps to Qt's own frame then.
std::optional<QMargins> announced(const QWidget* window);

// The frame of a shown window as Qt knows it (none until the manager has framed it).
QMargins known(const QWidget* window);

} // namespace WindowFrame
