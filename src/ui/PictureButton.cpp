/*
 * Makes one named tool button with its Artwork picture shown at 28 by 28 above the caption, placed
 * at a fixed rectangle and focusable by both Tab and click.
 */
#include "ui/PictureButton.h"

#include <QToolButton>

QToolButton* pictureButton(QWidget* parent, const char* name, const QString& caption,
                           Artwork::Picture picture, const QRect& place)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(Artwork::icon(picture));
    b->setIconSize(QSize(28, 28));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setGeometry(place);
    return b;
}
