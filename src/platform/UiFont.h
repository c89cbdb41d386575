#pragma once

// The program's windows are laid out for the classic Japanese desktop font: 12 pixels high
// on a 96 DPI screen. Picks a Japanese face at that size for the whole application.
void applyJapaneseUiFont();
