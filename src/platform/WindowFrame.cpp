#include "platform/WindowFrame.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QThread>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace WindowFrame
{

namespace
{

// How long the manager may take to answer before we go on without its word.
constexpr int AnswerWaitMs = 500;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

bool managerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wanted)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    bool found = false;
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count && !found; ++i)
            found = atoms[i] == wanted;
    }
    std::free(reply);
    return found;
}

std::optional<QMargins> extents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    std::optional<QMargins> out;
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
        xcb_get_property_value_length(reply) == 4 * 4) {
        // _NET_FRAME_EXTENTS: left, right, top, bottom.
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        out = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    std::free(reply);
    return out;
}

// Asks the manager about a window of the given kind that is never shown: the real window is
// not created before it is placed, so Qt keeps placing it by its outer edges, as it does the
// main window.
std::optional<QMargins> askManager(xcb_connection_t* c, Qt::WindowFlags flags, bool fixedSize)
{
    QWidget probe(nullptr, flags);
    if (fixedSize)
        probe.setFixedSize(100, 100);
    const auto window = xcb_window_t(probe.winId());

    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return std::nullopt;
    const xcb_window_t root = tree->root;
    std::free(tree);

    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t answer = atom(c, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || answer == XCB_ATOM_NONE || !managerSupports(c, root, request))
        return std::nullopt;

    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    // The answer is a property the manager sets on the window; Qt's own event reader has the
    // connection's events, so we look at the property until it is there.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (const auto margins = extents(c, window, answer)) {
            // The manager counts device pixels, Qt's geometry device-independent ones.
            const qreal ratio = probe.devicePixelRatioF();
            if (ratio == 1.0)
                return margins;
            return QMargins(qRound(margins->left() / ratio), qRound(margins->top() / ratio),
                            qRound(margins->right() / ratio), qRound(margins->bottom() / ratio));
        }
        if (waited.elapsed() > AnswerWaitMs)
            return std::nullopt;
        QThread::msleep(2);
    }
}

} // namespace

std::optional<QMargins> announced(const QWidget* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return std::nullopt;

    // One question per kind of window: the manager frames all windows of a kind alike.
    const bool fixedSize = window->minimumSize() == window->maximumSize();
    const Qt::WindowFlags flags = window->windowFlags();
    const quint64 kind = (quint64(flags.toInt()) << 1) | quint64(fixedSize);
    static QHash<quint64, std::optional<QMargins>> asked;
    const auto found = asked.constFind(kind);
    if (found != asked.constEnd())
        return *found;
    const std::optional<QMargins> margins = askManager(x11->connection(), flags, fixedSize);
    asked.insert(kind, margins);
    return margins;
}

QMargins known(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace WindowFrame
