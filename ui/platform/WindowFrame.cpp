#include "WindowFrame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#ifdef TOVEL_HAVE_XCB
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace tovel::ui::platform {
namespace {

#ifdef TOVEL_HAVE_XCB

struct FreeDeleter
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a window property, at most count of them.
std::vector<std::uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t property, xcb_atom_t type, std::uint32_t count)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values,
                                      values + xcb_get_property_value_length(reply.get()) / 4);
}

xcb_window_t RootOf(xcb_connection_t* connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// A running window manager that says it answers _NET_REQUEST_FRAME_EXTENTS.
bool AnswersFrameRequests(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request)
{
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (Cardinals(connection, root, check, XCB_ATOM_WINDOW, 1).empty())
        return false;
    const std::vector<std::uint32_t> supported =
        Cardinals(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    return std::find(supported.begin(), supported.end(), request) != supported.end();
}

// The frame a window manager that answers _NET_REQUEST_FRAME_EXTENTS will draw; none where no
// such manager runs.
QMargins AskWindowManagerForFrame(xcb_connection_t* connection, QWidget& window)
{
    const xcb_window_t root = RootOf(connection);
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || !AnswersFrameRequests(connection, root, request))
        return {};

    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    // The window manager sets _NET_FRAME_EXTENTS (left, right, top, bottom) on the unmapped
    // window in answer; the wait is bounded, so a manager that never answers costs a moment and
    // the placement then uses the bare window.
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    do {
        const std::vector<std::uint32_t> frame =
            Cardinals(connection, id, extents, XCB_ATOM_CARDINAL, 4);
        if (frame.size() == 4) {
            return QMargins(static_cast<int>(frame[0]), static_cast<int>(frame[2]),
                            static_cast<int>(frame[1]), static_cast<int>(frame[3]));
        }
        QThread::msleep(5);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

#endif

} // namespace

QMargins ExpectedFrameMargins(QWidget& window)
{
    if (window.isVisible())
        return {};
#ifdef TOVEL_HAVE_XCB
    if (xcb_connection_t* connection = X11Connection())
        return AskWindowManagerForFrame(connection, window);
#endif
    // Elsewhere the platform knows its frame once the native window exists.
    window.winId();
    return window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
}

ForeignDestroyWatch::ForeignDestroyWatch(QWidget& window, std::function<void()> onDestroyed)
    : m_window(&window), m_onDestroyed(std::move(onDestroyed))
{
#ifdef TOVEL_HAVE_XCB
    if (X11Connection() != nullptr) {
        m_watching = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
#else
    Q_UNUSED(window);
#endif
}

ForeignDestroyWatch::~ForeignDestroyWatch()
{
    if (m_watching)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ForeignDestroyWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                            qintptr* result)
{
    Q_UNUSED(result);
#ifdef TOVEL_HAVE_XCB
    if (!m_watching || eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
        return false;
    // Qt replaces or releases a window's native window now and then (a dialog shown anew, a
    // change of flags) and destroys the old one itself; only the one it still uses counts.
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (!m_window || destroyed->window != m_window->internalWinId())
        return false;
    m_watching = false;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    // Acted on after the event has been dispatched, outside Qt's own handling of it.
    if (m_window)
        QTimer::singleShot(0, m_window.data(), m_onDestroyed);
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

} // namespace tovel::ui::platform
