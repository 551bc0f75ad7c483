#include "WindowPlacement.h"

#include "FormGeometry.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef TOVEL_HAVE_XCB
#include "X11Desktop.h"

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <optional>
#include <xcb/xcb.h>
#endif

namespace tovel::ui::platform {
namespace {

// Outside X11 the platform knows its frame, in Qt's own pixels, once the native window exists.
void PlaceInLogicalPixels(QWidget& window, const QScreen& screen, PlacementRule rule)
{
    // Qt's placeholder screen, once the last output has gone (as on Wayland), has no room: the
    // window is left where Qt and the window manager put it.
    if (screen.availableGeometry().isEmpty())
        return;
    const QMargins frame =
        window.windowHandle() != nullptr ? window.windowHandle()->frameMargins() : QMargins();
    const QWidget* owner = window.parentWidget();
    const QRect outer = rule(screen.availableGeometry(), window.size().grownBy(frame),
                             window.minimumSize().grownBy(frame),
                             owner != nullptr ? owner->window()->frameGeometry() : QRect());
    // The client area goes inside the frame's top-left corner: a move() would take the position
    // as the frame's on some platforms and as the client area's on others until it is shown.
    window.setGeometry(outer.marginsRemoved(frame));
}

#ifdef TOVEL_HAVE_XCB

// What the rule places a window by, besides its frame, in device pixels.
struct PlacementBasis
{
    PlacementRule rule;
    QRect area;
    QSize client;
    QSize minimumClient;
    QRect owner;
    qreal ratio; // device pixels per logical one
};

// Where the rule puts the client window, inside frame, in device pixels. A size the rule
// changed is one that Qt's logical pixels reach (a whole number of them), no larger than the
// rule's; an edge that meets the owner's stays where the rule put it.
QRect ClientRect(const PlacementBasis& basis, const QMargins& frame)
{
    const QRect client = basis
                             .rule(basis.area, basis.client.grownBy(frame),
                                   basis.minimumClient.grownBy(frame), basis.owner)
                             .marginsRemoved(frame);
    if (client.size() == basis.client)
        return client;
    const QSize logical(static_cast<int>(client.width() / basis.ratio),
                        static_cast<int>(client.height() / basis.ratio));
    QRect fitted(client.topLeft(), logical * basis.ratio);
    if (client.left() + client.width() + frame.right() == basis.owner.left())
        fitted.moveRight(client.right());
    return fitted;
}

// Moves the client window to rect in device pixels, its size too where it differs from size.
// Sent on Qt's connection, after what Qt has sent for the window.
void MoveNativeWindow(xcb_connection_t* qtConnection, xcb_window_t window, const QRect& rect,
                      const QSize& size)
{
    const std::uint32_t values[] = {
        static_cast<std::uint32_t>(rect.x()), static_cast<std::uint32_t>(rect.y()),
        static_cast<std::uint32_t>(rect.width()), static_cast<std::uint32_t>(rect.height())};
    std::uint16_t mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
    if (rect.size() != size)
        mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    xcb_configure_window(qtConnection, window, mask, values);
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
    FrameAfterMapping(QWindow& window, const x11::Desktop& desktop, const PlacementBasis& basis,
                      const QRect& placed)
        : QObject(&window), m_window(window), m_opacity(window.opacity()), m_desktop(desktop),
          m_basis(basis), m_placed(placed)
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
        xcb_connection_t* qtConnection = x11::QtConnection();
        if (qtConnection == nullptr)
            return;
        const std::optional<QMargins> frame = x11::WaitForFrame(m_desktop, id, false);
        if (!frame)
            return;
        const QRect rect = ClientRect(m_basis, *frame);
        if (rect != m_placed)
            MoveNativeWindow(qtConnection, id, rect, m_placed.size());
    }

    QWindow& m_window;
    qreal m_opacity;
    x11::Desktop m_desktop;
    PlacementBasis m_basis;
    QRect m_placed;
};

void PlaceOnX11(xcb_connection_t* qtConnection, QWidget& window, const QScreen& screen,
                PlacementRule rule)
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    const QWidget* owner = window.parentWidget();
    // On Qt's connection, after its requests that made the window: once read, the window exists
    // at the server for the frame wait's own connection too.
    const std::optional<x11::Desktop> desktop =
        x11::ReadDesktop(qtConnection, screen,
                         owner != nullptr ? static_cast<xcb_window_t>(owner->window()->winId())
                                          : xcb_window_t{XCB_WINDOW_NONE});
    QWindow* handle = window.windowHandle();
    if (desktop && desktop->workArea.isEmpty())
        return; // a root window or monitor of no size: as above, left where Qt puts it
    if (!desktop || handle == nullptr) {
        PlaceInLogicalPixels(window, screen, rule);
        return;
    }
    const x11::WindowManager& manager = desktop->manager;
    std::optional<QMargins> frame;
    if (!manager.running)
        frame = QMargins();
    else if (manager.answersFrameRequests)
        frame = x11::WaitForFrame(*desktop, id, true);

    const qreal ratio = handle->devicePixelRatio();
    // Qt maps a logical size to device pixels by multiplying and rounding, as QSize does.
    const PlacementBasis basis{rule,
                               desktop->workArea,
                               window.size() * ratio,
                               window.minimumSize() * ratio,
                               desktop->owner,
                               ratio};
    const QRect placed = ClientRect(basis, frame.value_or(QMargins()));
    // Through Qt, so that it knows where the window stands and how large it is, and tells the
    // window manager that the program placed it, as the client window's corner (static gravity).
    // The native window takes it at once, so that showing the widget finds nothing left to move.
    // Qt reaches only the device pixels its scale lands on: the server is then given the exact
    // one.
    const QRect logical(DeviceToLogical(placed.topLeft(), screen.geometry().topLeft(), ratio),
                        placed.size() / ratio);
    window.setGeometry(logical);
    handle->setGeometry(logical);
    MoveNativeWindow(qtConnection, id, placed, placed.size());
    if (!frame && manager.reportsFrames)
        new FrameAfterMapping(*handle, *desktop, basis, placed);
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
    if (xcb_connection_t* connection = x11::QtConnection()) {
        PlaceOnX11(connection, window, *screen, rule);
        return;
    }
#endif
    PlaceInLogicalPixels(window, *screen, rule);
}

} // namespace tovel::ui::platform
