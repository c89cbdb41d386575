#pragma once

#include "ui/Artwork.h"

#include <QRect>
#include <QString>

class QToolButton;
class QWidget;

// A picture button of our dialogs: its painted picture above its caption, named and placed.
QToolButton* pictureButton(QWidget* parent, const char* name, const QString& caption,
                           Artwork::Picture picture, const QRect& place);
