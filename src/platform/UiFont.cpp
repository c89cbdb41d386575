#include "platform/UiFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

void applyJapaneseUiFont()
{
    QFont font = QApplication::font();
    for (const QString& family : {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic"),
                                  QStringLiteral("VL Gothic")}) {
        if (QFontDatabase::hasFamily(family)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPixelSize(12);
    QApplication::setFont(font);
}
