#include "WindowPlacement.h"

#include "FormGeometry.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef TOVEL_HAVE_XCB
#include <poll.h>

#include <QEvent>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "XcbHandles.h"
#endif

namespace tovel::ui::platform {
namespace {

// Outside X11 the platform knows its frame, in Qt's own pixels, once the native window exists.
void PlaceInLogicalPixels(QWidget& window, const QScreen& screen, PlacementRule rule)
{
    const QMargins frame =
        window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
    const QWidget* owner = window.parentWidget();
    const QPoint outer = rule(screen.availableGeometry(), window.size().grownBy(frame),
                              owner != nullptr ? owner->window()->frameGeometry() : QRect());
    // The client area goes inside the frame's top-left corner: a move() would take the position
    // as the frame's on some platforms and as the client area's on others until it is shown.
    window.setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), window.size()));
}

#ifdef TOVEL_HAVE_XCB

// How long a window manager may take to report the frame. One that reports it at all does so
// within milliseconds; the bound only caps what one that never does costs before the form shows
// or draws.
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

// What the running window manager, if any, says it does with frames.
struct WindowManager
{
    bool running = false;
    bool answersFrameRequests = false; // sets _NET_FRAME_EXTENTS on request before mapping
    bool reportsFrames = false;        // sets it, at the latest once it has mapped the window
};

WindowManager WindowManagerOf(xcb_connection_t* connection, xcb_window_t root)
{
    // A manager that has gone leaves its check window named on the root; a running one names
    // the same window on that window too.
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<std::uint32_t> named = Cardinals(connection, root, check, XCB_ATOM_WINDOW, 1);
    if (named.empty() || Cardinals(connection, named[0], check, XCB_ATOM_WINDOW, 1) != named)
        return {};
    const std::vector<std::uint32_t> supported =
        Cardinals(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    auto lists = [&](const char* name) {
        return std::find(supported.begin(), supported.end(), Atom(connection, name)) !=
               supported.end();
    };
    const bool answers = lists("_NET_REQUEST_FRAME_EXTENTS");
    return {true, answers, answers || lists("_NET_FRAME_EXTENTS")};
}

// The frame _NET_FRAME_EXTENTS gives (left, right, top, bottom), once it is set.
std::optional<QMargins> FrameOf(xcb_connection_t* connection, xcb_window_t window,
                                xcb_atom_t extents)
{
    const std::vector<std::uint32_t> frame =
        Cardinals(connection, window, extents, XCB_ATOM_CARDINAL, 4);
    if (frame.size() != 4 || !std::all_of(frame.begin(), frame.end(), FitsExtent))
        return std::nullopt;
    return QMargins(static_cast<int>(frame[0]), static_cast<int>(frame[2]),
                    static_cast<int>(frame[1]), static_cast<int>(frame[3]));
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

// The frame of window once the window manager has set it, waited for up to the bound. Qt's own
// connection is read by its event thread: an event waited for there would be taken from Qt, or
// Qt would take it first. connection is one of this wait's own, which receives only the
// property changes it selects here; call before whatever makes the manager set the frame.
class FrameWait
{
public:
    FrameWait(xcb_connection_t* connection, xcb_window_t window)
        : m_connection(connection), m_window(window),
          m_extents(Atom(connection, "_NET_FRAME_EXTENTS"))
    {
        // Selected before the frame is read, so that it cannot be set unseen in between.
        const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &propertyChanges);
    }

    std::optional<QMargins> Frame() const
    {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
        do {
            if (const std::optional<QMargins> frame = FrameOf(m_connection, m_window, m_extents))
                return frame;
        } while (WaitForPropertyChange(m_connection, m_window, m_extents, deadline));
        return std::nullopt;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_extents;
};

// The frame a window manager that answers _NET_REQUEST_FRAME_EXTENTS will draw around the
// unmapped window; none where it does not answer in time.
std::optional<QMargins> AskForFrame(xcb_connection_t* connection, xcb_window_t root,
                                    xcb_window_t window)
{
    const FrameWait wait(connection, window);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return wait.Frame();
}

// The screen's monitor in device pixels: Qt keeps a screen's top-left corner in device pixels
// and its size in logical ones, scaled and rounded as QSize does (two monitors may share a
// corner where they show the same picture). The whole root window where the server lists no
// such monitor.
QRect MonitorOf(xcb_connection_t* connection, xcb_window_t root, const QScreen& screen)
{
    const Reply<xcb_get_geometry_reply_t> rootGeometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    const QRect whole =
        rootGeometry ? QRect(0, 0, rootGeometry->width, rootGeometry->height) : QRect();
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (randr == nullptr || randr->present == 0)
        return whole;
    // Monitors came with version 1.5 of the extension; an older server refuses the request.
    std::free(xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5),
                                            nullptr));
    const Reply<xcb_randr_get_monitors_reply_t> monitors(xcb_randr_get_monitors_reply(
        connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!monitors)
        return whole;
    const QRect logical = screen.geometry();
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const QRect monitor(it.data->x, it.data->y, it.data->width, it.data->height);
        if (monitor.topLeft() == logical.topLeft() &&
            monitor.size() * (qreal(1) / screen.devicePixelRatio()) == logical.size())
            return monitor;
    }
    return whole;
}

// The screen's work area in device pixels: the first desktop's _NET_WORKAREA on its monitor, as
// Qt reads it for the screen's available geometry, or the whole monitor where none is set.
QRect DeviceWorkArea(xcb_connection_t* connection, xcb_window_t root, const QScreen& screen)
{
    const QRect monitor = MonitorOf(connection, root, screen);
    const std::vector<std::uint32_t> work =
        Cardinals(connection, root, Atom(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 4);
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

// The outer rectangle of a mapped window in device pixels, frame included where the window
// manager reports one; a null one where the server no longer knows the window.
QRect OuterRectOf(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> corner(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!geometry || !corner)
        return {};
    const QRect client(corner->dst_x, corner->dst_y, geometry->width, geometry->height);
    return client.marginsAdded(
        FrameOf(connection, window, Atom(connection, "_NET_FRAME_EXTENTS")).value_or(QMargins()));
}

// What the rule places a window by, besides its frame, in device pixels.
struct PlacementBasis
{
    PlacementRule rule;
    QRect area;
    QSize client;
    QRect owner;
};

// Where the rule puts the client window, inside frame, in device pixels.
QPoint ClientPosition(const PlacementBasis& basis, const QMargins& frame)
{
    return basis.rule(basis.area, basis.client.grownBy(frame), basis.owner) +
           QPoint(frame.left(), frame.top());
}

// Moves the client window to position in device pixels. Sent on Qt's connection, after what Qt
// has sent for the window.
void MoveNativeWindow(xcb_connection_t* qtConnection, xcb_window_t window, QPoint position)
{
    const std::uint32_t values[] = {static_cast<std::uint32_t>(position.x()),
                                    static_cast<std::uint32_t>(position.y())};
    xcb_configure_window(qtConnection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(qtConnection);
}

// A window manager that reports the frame only once it has mapped the window (KWin sets
// _NET_FRAME_EXTENTS a few milliseconds after mapping and does not answer the request before):
// when the window is first exposed, the rule is applied again with that frame, before the window
// first draws. Until then the window is fully transparent, which a compositing manager (KWin's
// default) honours: the first place is never seen there. Without compositing the frame stands
// there for those milliseconds.
class FrameAfterMapping final : public QObject
{
public:
    FrameAfterMapping(QWindow& window, const PlacementBasis& basis, QPoint placed)
        : QObject(&window), m_window(window), m_opacity(window.opacity()), m_basis(basis),
          m_placed(placed)
    {
        window.setOpacity(0);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window || event->type() != QEvent::Expose || !m_window.isExposed())
            return false;
        m_window.removeEventFilter(this);
        deleteLater();
        PlaceWithFrame();
        // After the move, on the same connection: the manager moves the window first.
        m_window.setOpacity(m_opacity);
        return false;
    }

private:
    void PlaceWithFrame() const
    {
        const auto id = static_cast<xcb_window_t>(m_window.winId());
        const xcb::Connection connection = xcb::ConnectToDisplay();
        xcb_connection_t* qtConnection = QtX11Connection();
        if (!connection || qtConnection == nullptr)
            return;
        const std::optional<QMargins> frame = FrameWait(connection.get(), id).Frame();
        if (!frame)
            return;
        const QPoint position = ClientPosition(m_basis, *frame);
        if (position != m_placed)
            MoveNativeWindow(qtConnection, id, position);
    }

    QWindow& m_window;
    qreal m_opacity;
    PlacementBasis m_basis;
    QPoint m_placed;
};

void PlaceOnX11(xcb_connection_t* qtConnection, QWidget& window, const QScreen& screen,
                PlacementRule rule)
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The window exists at the server before another connection names it.
    std::free(xcb_get_input_focus_reply(qtConnection, xcb_get_input_focus(qtConnection), nullptr));
    const xcb::Connection connection = xcb::ConnectToDisplay();
    const xcb_window_t root = connection ? RootOf(connection.get()) : xcb_window_t{XCB_WINDOW_NONE};
    QWindow* handle = window.windowHandle();
    if (root == XCB_WINDOW_NONE || handle == nullptr) {
        PlaceInLogicalPixels(window, screen, rule);
        return;
    }
    const WindowManager manager = WindowManagerOf(connection.get(), root);
    std::optional<QMargins> frame;
    if (!manager.running)
        frame = QMargins();
    else if (manager.answersFrameRequests)
        frame = AskForFrame(connection.get(), root, id);

    const qreal ratio = handle->devicePixelRatio();
    const QWidget* owner = window.parentWidget();
    // Qt maps a logical size to device pixels by multiplying and rounding, as QSize does.
    const PlacementBasis basis{
        rule, DeviceWorkArea(connection.get(), root, screen), window.size() * ratio,
        owner != nullptr ? OuterRectOf(connection.get(), root,
                                       static_cast<xcb_window_t>(owner->window()->winId()))
                         : QRect()};
    const QPoint position = ClientPosition(basis, frame.value_or(QMargins()));
    // Through Qt, so that it knows where the window stands and tells the window manager that the
    // program placed it, as the client window's corner (static gravity). The native window
    // takes it at once, so that showing the widget finds nothing left to move. Qt reaches only
    // the device pixels its scale lands on: the server is then given the exact one.
    const QRect logical(DeviceToLogical(position, screen.geometry().topLeft(), ratio),
                        window.size());
    window.setGeometry(logical);
    handle->setGeometry(logical);
    MoveNativeWindow(qtConnection, id, position);
    if (!frame && manager.reportsFrames)
        new FrameAfterMapping(*handle, basis, position);
}

#endif

} // namespace

void PlaceBeforeFirstShow(QWidget& window, PlacementRule rule)
{
    if (window.isVisible())
        return;
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    window.winId();
    // A window manager that honours resize steps (KWin) counts them from the base size. At a
    // fractional scale Qt asks for steps of more than a pixel from a base below zero (2 from -2
    // at 1.5), which cuts an odd size by a pixel, and it hands a widget's base size to the
    // native window only if set once that exists. A window of fixed size counts from its own.
    if (window.minimumSize() == window.maximumSize() && window.windowHandle() != nullptr)
        window.windowHandle()->setBaseSize(window.size());
#ifdef TOVEL_HAVE_XCB
    if (xcb_connection_t* connection = QtX11Connection()) {
        PlaceOnX11(connection, window, *screen, rule);
        return;
    }
#endif
    PlaceInLogicalPixels(window, *screen, rule);
}

} // namespace tovel::ui::platform
