#include "ui/main/Frm_View.h"

#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/Twips.h"
#include "platform/WindowFrame.h"
#include "ui/AppState.h"
#include "ui/PhotoRepair.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>

namespace
{
QPointer<Frm_View> openView;
std::function<void()> closedHook;
} // namespace

void Frm_View::showPhoto(AppState& state, QWidget* messageParent)
{
    if (openView) {
        openView->raise();
        openView->activateWindow();
        return;
    }
    BusyCursor::on();
    const QString path = state.PhotoPath[size_t(state.PhotoIndex)];
    const QImage picture = PhotoRepair::load(path);
    if (picture.isNull()) {
        // No empty window. A file gone since the card was shown is repaired at the card's next
        // showing; one that is there but cannot be shown keeps its path.
        BusyCursor::off();
        Dialogs::notice(messageParent, PhotoRepair::isGone(path)
                                           ? PhotoRepair::missingFileMessage()
                                           : PhotoRepair::unshowableMessage(path));
        return;
    }
    auto* view = new Frm_View(picture, state.AppTitle + QStringLiteral("　～　画像原寸表示　～"));
    openView = view;
    // Placed and sized by its outer edges before it is shown when the window manager tells
    // the frame beforehand (it would otherwise appear where the manager puts it and jump);
    // else, as offscreen, once shown with the frame Qt knows then.
    if (const std::optional<QMargins> frame = WindowFrame::announced(view)) {
        view->placeAndSize(*frame);
        view->show();
    } else {
        view->show();
        view->placeAndSize(WindowFrame::known(view));
    }
    BusyCursor::off();
}

Frm_View* Frm_View::current()
{
    return openView.data();
}

void Frm_View::setClosedHook(std::function<void()> hook)
{
    closedHook = std::move(hook);
}

Frm_View::Frm_View(const QImage& picture, const QString& caption)
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Frm_View"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    Img = new QLabel(this);
    Img->setObjectName(QStringLiteral("Img"));
    Img->setPixmap(QPixmap::fromImage(picture));
    Img->resize(picture.size());
    Img->move(Twips::toPx(45), 0);
    Img->installEventFilter(this);
    // Fixed from the start, so that the frame asked for is that of a window that cannot be
    // resized; placeAndSize() gives the exact size.
    setFixedSize(outerSize());
}

Frm_View::~Frm_View()
{
    if (closedHook)
        closedHook();
}

QSize Frm_View::outerSize() const
{
    // The window's outer size, frame and title bar included, is the picture's size plus
    // 200 by 400 twips.
    return Img->size() + Twips::size(200, 400);
}

void Frm_View::placeAndSize(const QMargins& frame)
{
    setFixedSize(outerSize().shrunkBy(frame));
    // Its outer top left corner stands at the top left corner of the screen.
    move(0, 0);
}

bool Frm_View::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Img && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
