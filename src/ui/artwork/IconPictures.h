#pragma once

namespace Artwork::Draw
{

class Canvas;

// The pictures of the icon files beside the program and of the window icon.
void womenOnly(Canvas& c);
void menOnly(Canvas& c);
void everybody(Canvas& c);
void padlock(Canvas& c, bool open);
void appIcon(Canvas& c);

} // namespace Artwork::Draw
