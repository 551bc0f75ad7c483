#include "FrameExtents.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef TOVEL_HAVE_XCB
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

#include "XcbHandles.h"
#endif

namespace tovel::ui::platform {
namespace {

#ifdef TOVEL_HAVE_XCB

// How long a window manager that says it answers frame requests may take to answer. One that
// answers at all does so within milliseconds; the bound only caps what one that never does
// costs before the form shows.
constexpr std::chrono::milliseconds kAnswerBound(200);

using xcb::Atom;
using xcb::Reply;

xcb_connection_t* QtX11Connection()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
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

// Waits, without spinning, until window's property changes, or the deadline passes or the
// connection fails (false).
bool WaitForPropertyChange(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                           std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        while (const Reply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change->window == window && change->atom == property)
                return true;
        }
        if (xcb_connection_has_error(connection) != 0)
            return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd socket = {xcb_get_file_descriptor(connection), POLLIN, 0};
        if (::poll(&socket, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
    }
}

// The frame a window manager that answers _NET_REQUEST_FRAME_EXTENTS will draw; none where no
// such manager runs or it does not answer in time.
QMargins AskWindowManagerForFrame(xcb_connection_t* qtConnection, QWidget& window)
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The window exists at the server before another connection names it.
    std::free(xcb_get_input_focus_reply(qtConnection, xcb_get_input_focus(qtConnection), nullptr));

    // Qt's own connection is read by its event thread: an event waited for there would be taken
    // from Qt, or Qt would take it first. A connection of this request's own receives only the
    // property changes it selects, and only while the request is pending.
    const xcb::Connection connection = xcb::ConnectToDisplay();
    if (!connection)
        return {};
    const xcb_window_t root = RootOf(connection.get());
    const xcb_atom_t request = Atom(connection.get(), "_NET_REQUEST_FRAME_EXTENTS");
    if (root == XCB_WINDOW_NONE || !AnswersFrameRequests(connection.get(), root, request))
        return {};
    const xcb_atom_t extents = Atom(connection.get(), "_NET_FRAME_EXTENTS");

    // Selected before asking, so that the answer cannot come unseen.
    const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection.get(), id, XCB_CW_EVENT_MASK, &propertyChanges);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection.get(), 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection.get());

    // The window manager answers by setting _NET_FRAME_EXTENTS (left, right, top, bottom) on
    // the unmapped window. A manager that never answers costs the bound, and the placement then
    // uses the bare window.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
    do {
        const std::vector<std::uint32_t> frame =
            Cardinals(connection.get(), id, extents, XCB_ATOM_CARDINAL, 4);
        if (frame.size() == 4) {
            return QMargins(static_cast<int>(frame[0]), static_cast<int>(frame[2]),
                            static_cast<int>(frame[1]), static_cast<int>(frame[3]));
        }
    } while (WaitForPropertyChange(connection.get(), id, extents, deadline));
    return {};
}

#endif

} // namespace

QMargins ExpectedFrameMargins(QWidget& window)
{
    if (window.isVisible())
        return {};
#ifdef TOVEL_HAVE_XCB
    if (xcb_connection_t* connection = QtX11Connection())
        return AskWindowManagerForFrame(connection, window);
#endif
    // Elsewhere the platform knows its frame once the native window exists.
    window.winId();
    return window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
}

} // namespace tovel::ui::platform
