#include "X11Desktop.h"

#include "XcbHandles.h"

#include <QGuiApplication>
#include <QScreen>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>
#include <xcb/randr.h>

namespace tovel::ui::platform::x11 {
namespace {

// How long a window manager may take to report the frame. One that reports it at all does so
// within milliseconds; the bound only caps what one that never does costs before the form shows
// or draws.
constexpr std::chrono::milliseconds kAnswerBound(200);

using xcb::Reply;

xcb_get_property_cookie_t AskProperty(xcb_connection_t* connection, xcb_window_t window,
                                      xcb_atom_t property, xcb_atom_t type, std::uint32_t count)
{
    return xcb_get_property(connection, 0, window, property, type, 0, count);
}

// The 32-bit values of a property asked for with AskProperty.
std::vector<std::uint32_t> Cardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values,
                                      values + xcb_get_property_value_length(reply.get()) / 4);
}

// Any client can write the properties read here; the server's coordinates are 16 bits wide, so
// a value outside them was not written by a window manager and is not used.
bool FitsCoordinate(std::uint32_t value)
{
    const auto signedValue = static_cast<std::int32_t>(value);
    return signedValue >= INT16_MIN && signedValue <= INT16_MAX;
}
bool FitsExtent(std::uint32_t value)
{
    return value <= UINT16_MAX;
}

// The frame _NET_FRAME_EXTENTS gives (left, right, top, bottom), once it is set.
std::optional<QMargins> FrameOf(const std::vector<std::uint32_t>& frame)
{
    if (frame.size() != 4 || !std::all_of(frame.begin(), frame.end(), FitsExtent))
        return std::nullopt;
    return QMargins(static_cast<int>(frame[0]), static_cast<int>(frame[2]),
                    static_cast<int>(frame[1]), static_cast<int>(frame[3]));
}

Atoms InternAtoms(xcb_connection_t* connection)
{
    constexpr std::array<const char*, 5> kNames = {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
                                                   "_NET_WORKAREA", "_NET_FRAME_EXTENTS",
                                                   "_NET_REQUEST_FRAME_EXTENTS"};
    std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies = {};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        cookies[i] = xcb_intern_atom(connection, 0,
                                     static_cast<std::uint16_t>(std::strlen(kNames[i])), kNames[i]);
    }
    std::array<xcb_atom_t, kNames.size()> atoms = {};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
}

// The screen's monitor in device pixels, among those the server lists: Qt keeps a screen's
// top-left corner in device pixels and its size in logical ones, scaled and rounded as QSize
// does (two monitors may share a corner where they show the same picture). whole where the
// server lists no such monitor.
QRect MonitorOf(const xcb_randr_get_monitors_reply_t* monitors, const QScreen& screen,
                const QRect& whole)
{
    if (monitors == nullptr)
        return whole;
    const QRect logical = screen.geometry();
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const QRect monitor(it.data->x, it.data->y, it.data->width, it.data->height);
        if (monitor.topLeft() == logical.topLeft() &&
            monitor.size() * (qreal(1) / screen.devicePixelRatio()) == logical.size())
            return monitor;
    }
    return whole;
}

// The work area on monitor: the first desktop's _NET_WORKAREA on it, as Qt reads it for the
// screen's available geometry, or the whole monitor where none is set.
QRect WorkAreaOn(const QRect& monitor, const std::vector<std::uint32_t>& work)
{
    if (work.size() == 4 && FitsCoordinate(work[0]) && FitsCoordinate(work[1]) &&
        FitsExtent(work[2]) && FitsExtent(work[3])) {
        const QRect area =
            monitor & QRect(static_cast<std::int32_t>(work[0]), static_cast<std::int32_t>(work[1]),
                            static_cast<int>(work[2]), static_cast<int>(work[3]));
        if (!area.isEmpty())
            return area;
    }
    return monitor;
}

// The requests for a window's outer rectangle, sent before any of their replies is read.
struct OuterRectRequest
{
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t corner;
    xcb_get_property_cookie_t frame;
};

OuterRectRequest AskOuterRect(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                              const Atoms& atoms)
{
    return {xcb_get_geometry(connection, window),
            xcb_translate_coordinates(connection, window, root, 0, 0),
            AskProperty(connection, window, atoms.frameExtents, XCB_ATOM_CARDINAL, 4)};
}

// The outer rectangle of a mapped window, frame included where the window manager reports one;
// a null one where the server no longer knows the window.
QRect OuterRect(xcb_connection_t* connection, const OuterRectRequest& request)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, request.geometry, nullptr));
    const Reply<xcb_translate_coordinates_reply_t> corner(
        xcb_translate_coordinates_reply(connection, request.corner, nullptr));
    const std::optional<QMargins> frame = FrameOf(Cardinals(connection, request.frame));
    if (!geometry || !corner)
        return {};
    const QRect client(corner->dst_x, corner->dst_y, geometry->width, geometry->height);
    return client.marginsAdded(frame.value_or(QMargins()));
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

} // namespace

xcb_connection_t* QtConnection()
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

std::optional<Desktop> ReadDesktop(xcb_connection_t* connection, const QScreen& screen,
                                   xcb_window_t owner)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem <= 0)
        return std::nullopt;
    Desktop desktop;
    desktop.root = screens.data->root;
    desktop.atoms = InternAtoms(connection);
    const Atoms& atoms = desktop.atoms;
    const xcb_window_t root = desktop.root;

    const xcb_get_property_cookie_t named =
        AskProperty(connection, root, atoms.supportingWmCheck, XCB_ATOM_WINDOW, 1);
    const xcb_get_property_cookie_t supported =
        AskProperty(connection, root, atoms.supported, XCB_ATOM_ATOM, 1024);
    const xcb_get_property_cookie_t work =
        AskProperty(connection, root, atoms.workArea, XCB_ATOM_CARDINAL, 4);
    const xcb_get_geometry_cookie_t rootGeometry = xcb_get_geometry(connection, root);
    // Qt has asked for the extension on this connection (at the version it knows), so monitors,
    // which came with its version 1.5, are there where the server has them.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    const bool hasRandr = randr != nullptr && randr->present != 0;
    xcb_randr_get_monitors_cookie_t monitors = {};
    if (hasRandr)
        monitors = xcb_randr_get_monitors(connection, root, 1);
    std::optional<OuterRectRequest> ownerRect;
    if (owner != XCB_WINDOW_NONE)
        ownerRect = AskOuterRect(connection, root, owner, atoms);

    // A manager that has gone leaves its check window named on the root; a running one names the
    // same window on that window too.
    const std::vector<std::uint32_t> checkWindow = Cardinals(connection, named);
    const std::vector<std::uint32_t> supportedAtoms = Cardinals(connection, supported);
    const std::vector<std::uint32_t> workArea = Cardinals(connection, work);
    const Reply<xcb_get_geometry_reply_t> rootReply(
        xcb_get_geometry_reply(connection, rootGeometry, nullptr));
    const Reply<xcb_randr_get_monitors_reply_t> monitorsReply(
        hasRandr ? xcb_randr_get_monitors_reply(connection, monitors, nullptr) : nullptr);
    if (ownerRect)
        desktop.owner = OuterRect(connection, *ownerRect);

    const QRect whole = rootReply ? QRect(0, 0, rootReply->width, rootReply->height) : QRect();
    desktop.workArea = WorkAreaOn(MonitorOf(monitorsReply.get(), screen, whole), workArea);

    if (!checkWindow.empty() &&
        Cardinals(connection, AskProperty(connection, checkWindow[0], atoms.supportingWmCheck,
                                          XCB_ATOM_WINDOW, 1)) == checkWindow) {
        const auto lists = [&](xcb_atom_t atom) {
            return std::find(supportedAtoms.begin(), supportedAtoms.end(), atom) !=
                   supportedAtoms.end();
        };
        const bool answers = lists(atoms.requestFrameExtents);
        desktop.manager = {true, answers, answers || lists(atoms.frameExtents)};
    }
    return desktop;
}

std::optional<QMargins> WaitForFrame(const Desktop& desktop, xcb_window_t window, bool ask)
{
    const xcb::Connection own = xcb::ConnectToDisplay();
    if (!own)
        return std::nullopt;
    xcb_connection_t* connection = own.get();
    const xcb_atom_t extents = desktop.atoms.frameExtents;
    // Selected before the frame is read or asked for, so that it cannot be set unseen between.
    const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &propertyChanges);
    if (ask) {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = desktop.atoms.requestFrameExtents;
        xcb_send_event(connection, 0, desktop.root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(connection);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
    do {
        if (const std::optional<QMargins> frame = FrameOf(Cardinals(
                connection, AskProperty(connection, window, extents, XCB_ATOM_CARDINAL, 4))))
            return frame;
    } while (WaitForPropertyChange(connection, window, extents, deadline));
    return std::nullopt;
}

} // namespace tovel::ui::platform::x11
