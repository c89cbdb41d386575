#pragma once

class QFont;

// The program's windows are laid out for the classic Japanese desktop font: 12 pixels high
// on a 96 DPI screen. Picks a Japanese face at that size for the whole application.
void applyJapaneseUiFont();

// A font `factor` times the size of `base`, whether `base` is sized in pixels or in points.
QFont scaledFont(const QFont& base, double factor);
