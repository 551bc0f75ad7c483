#include "LaunchFeedback.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#ifdef TOVEL_HAVE_XCB
#include "XcbHandles.h"

#include <algorithm>
#include <cstring>
#endif

namespace tovel::ui::platform {
namespace {

// The startup id TakeStartupId took; empty once the startup is completed, or without one.
QByteArray g_startupId;

bool HoldsActivationToken()
{
    return !qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN");
}

void CompleteWaylandLaunchWhenShown(QWidget& window)
{
    if (!HoldsActivationToken())
        return;
    // Queued, so that it runs once the modal loop has shown the window. Asking for activation
    // makes Qt's shell integration pass the token to the compositor (and drop it from the
    // environment); a compositor without the activation protocol ignores the request.
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window)] {
        if (target && target->isVisible() && HoldsActivationToken())
            target->activateWindow();
    });
}

#ifdef TOVEL_HAVE_XCB

// The "remove" message that ends the startup id: the value in double quotes, with a backslash
// before each double quote and backslash in it, when it holds a space, a double quote or a
// backslash; as it is otherwise.
QByteArray RemoveMessage(const QByteArray& id)
{
    const auto special = [](char c) { return c == ' ' || c == '"' || c == '\\'; };
    if (std::none_of(id.begin(), id.end(), special))
        return "remove: ID=" + id;
    QByteArray quoted = "remove: ID=\"";
    for (const char c : id) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Sends a startup-notification message to the root window of window, from window, in pieces of
// 20 bytes: the first as _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO, the last
// ending with the message's NUL.
void SendStartupMessage(xcb_connection_t* connection, xcb_window_t window,
                        const QByteArray& message)
{
    const xcb::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return;
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = window;
    event.type = xcb::Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = xcb::Atom(connection, "_NET_STARTUP_INFO");
    const QByteArray text = message + '\0';
    constexpr qsizetype kPiece = sizeof(event.data.data8);
    for (qsizetype sent = 0; sent < text.size(); sent += kPiece) {
        std::memset(event.data.data8, 0, kPiece);
        std::memcpy(event.data.data8, text.constData() + sent,
                    static_cast<std::size_t>(std::min(kPiece, text.size() - sent)));
        xcb_send_event(connection, 0, geometry->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
        event.type = more;
    }
    xcb_flush(connection);
}

void CompleteX11LaunchWhenShown(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || g_startupId.isEmpty())
        return;
    // Through Qt's own connection, so that the server sees these requests in order with Qt's:
    // the property before the window is mapped, the message after.
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId()); // made now, mapped by show()
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id,
                        xcb::Atom(connection, "_NET_STARTUP_ID"),
                        xcb::Atom(connection, "UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(g_startupId.size()), g_startupId.constData());
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window), connection, id] {
        if (!target || !target->isVisible() || g_startupId.isEmpty())
            return;
        SendStartupMessage(connection, id, RemoveMessage(g_startupId));
        g_startupId.clear();
    });
}

#endif

} // namespace

void TakeStartupId()
{
#ifdef TOVEL_HAVE_XCB
    g_startupId = qgetenv("DESKTOP_STARTUP_ID");
    qunsetenv("DESKTOP_STARTUP_ID");
#endif
}

void CompleteLaunchWhenShown(QWidget& window)
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        CompleteWaylandLaunchWhenShown(window);
#ifdef TOVEL_HAVE_XCB
    else if (platform == QLatin1String("xcb"))
        CompleteX11LaunchWhenShown(window);
#endif
}

} // namespace tovel::ui::platform
