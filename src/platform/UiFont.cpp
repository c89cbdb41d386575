#include "platform/UiFont.h"

#include <QApplication>
#include <QFont>

void applyJapaneseUiFont()
{
    QFont font = QApplication::font();
    // The first family installed wins; naming them is cheaper than asking the font database.
    font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic"),
                      QStringLiteral("VL Gothic"), font.family()});
    font.setPixelSize(12);
    QApplication::setFont(font);
}
