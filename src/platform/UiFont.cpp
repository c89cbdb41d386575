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

QFont scaledFont(const QFont& base, double factor)
{
    QFont font = base;
    if (base.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    else
        font.setPointSizeF(base.pointSizeF() * factor);
    return font;
}
