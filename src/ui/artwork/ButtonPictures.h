#pragma once

namespace Artwork::Draw
{

class Canvas;

// The pictures on the buttons of the windows.
void match(Canvas& c);
void handshake(Canvas& c);
void copyPicture(Canvas& c);
void check(Canvas& c);
void cancelCross(Canvas& c);
void eraser(Canvas& c);
void undoArrow(Canvas& c);
void newCard(Canvas& c);
void pencil(Canvas& c);
void trashCan(Canvas& c);
void exitDoor(Canvas& c);
void photoDelete(Canvas& c);
void compact(Canvas& c);
void backup(Canvas& c);
void restore(Canvas& c);
void spreadsheet(Canvas& c);

} // namespace Artwork::Draw
