#include "ui/sync/Frm_SyncProgress.h"

#include "ui/Named.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Frm_SyncProgress::Frm_SyncProgress(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("Frm_SyncProgress"));
    setWindowTitle(QStringLiteral("同期"));
    // A sync on the timer must not take the keyboard from what the user is typing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* all = new QVBoxLayout(this);
    Lbl_SyncWhat = named(new QLabel(QStringLiteral("サーバーに接続しています")), "Lbl_SyncWhat");
    Prg_Sync = named(new QProgressBar, "Prg_Sync");
    Prg_Sync->setAccessibleName(QStringLiteral("同期の進み具合"));
    Prg_Sync->setRange(0, 0);
    Prg_Sync->setFormat(QStringLiteral("%v / %m"));
    Cmd_SyncCancel = named(new QPushButton(QStringLiteral("キャンセル")), "Cmd_SyncCancel");
    Cmd_SyncCancel->setAccessibleName(QStringLiteral("同期を取り消す"));
    connect(Cmd_SyncCancel, &QPushButton::clicked, this, [this] {
        Cmd_SyncCancel->setEnabled(false);
        emit cancelRequested();
    });
    all->addWidget(Lbl_SyncWhat);
    all->addWidget(Prg_Sync);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_SyncCancel);
    all->addLayout(buttons);
    setMinimumWidth(320);
    Cmd_SyncCancel->setFocus();
}

void Frm_SyncProgress::showProgress(const QString& what, int done, int total)
{
    Lbl_SyncWhat->setText(what);
    if (total <= 0) {
        // Not known yet: the bar only shows that something is going on.
        Prg_Sync->setRange(0, 0);
        return;
    }
    Prg_Sync->setRange(0, total);
    Prg_Sync->setValue(std::min(done, total));
}

void Frm_SyncProgress::closeEvent(QCloseEvent* event)
{
    // The window goes with the sync: closing it is asking the sync to stop.
    event->ignore();
    if (Cmd_SyncCancel->isEnabled())
        Cmd_SyncCancel->click();
}

void Frm_SyncProgress::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && Cmd_SyncCancel->isEnabled()) {
        Cmd_SyncCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
