#pragma once

#include "ui/Named.h"

#include <QHBoxLayout>
#include <QPushButton>

// The row at the foot of the program's dialogs: the button that does the work and キャンセル,
// on the right, named Cmd_OK and Cmd_Cancel. Neither is pressed by Enter in a field of the
// dialog: the work starts only when its button is pressed.
struct DialogButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};

inline DialogButtons dialogButtons(const QString& okText)
{
    auto* ok = named(new QPushButton(okText), "Cmd_OK");
    auto* cancel = named(new QPushButton(QStringLiteral("キャンセル")), "Cmd_Cancel");
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return {ok, cancel, row};
}
