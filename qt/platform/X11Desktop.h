#pragma once
// What the X server and its window manager say about the desktop a window is placed on, in the
// server's own pixels: the window manager and what it does with frames, a screen's work area, a
// window's outer rectangle and the frame the manager puts around a window. Read on Qt's own
// connection, with the requests sent together so that they cost one round trip, not one each;
// only the wait for a frame, which needs events Qt must not take, uses a connection of its own.
// Included only where the build has xcb (TOVEL_HAVE_XCB).

#include <QMargins>
#include <QRect>

#include <optional>
#include <xcb/xcb.h>

class QScreen;

namespace tovel::ui::platform::x11 {

// Qt's connection to the X server; null on another platform.
xcb_connection_t* QtConnection();

// The atoms the placement names, interned together.
struct Atoms
{
    xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t workArea = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents = XCB_ATOM_NONE;
};

// What the running window manager, if any, says it does with frames.
struct WindowManager
{
    bool running = false;
    bool answersFrameRequests = false; // sets _NET_FRAME_EXTENTS on request before mapping
    bool reportsFrames = false;        // sets it, at the latest once it has mapped the window
};

// What a window is placed by, as the server has it.
struct Desktop
{
    xcb_window_t root = XCB_WINDOW_NONE;
    Atoms atoms;
    WindowManager manager;
    QRect workArea; // the screen's, in device pixels
    QRect owner;    // the owner's outer rectangle, frame included; null without one
};

// Reads the desktop of screen on connection, and the outer rectangle of owner unless it is
// XCB_WINDOW_NONE. Its replies also say that the server has taken every request sent on
// connection before, a window's creation included. Nothing where the server gives no root.
std::optional<Desktop> ReadDesktop(xcb_connection_t* connection, const QScreen& screen,
                                   xcb_window_t owner);

// The frame of window once the window manager has set _NET_FRAME_EXTENTS on it, waited for up to
// a bound, on a connection of this wait's own: Qt's is read by its event thread, which would take
// the events, or have them taken from it. With ask, first asks a manager that answers
// _NET_REQUEST_FRAME_EXTENTS for the frame it will draw around the unmapped window. window must
// exist at the server. Nothing where no frame comes in time.
std::optional<QMargins> WaitForFrame(const Desktop& desktop, xcb_window_t window, bool ask);

} // namespace tovel::ui::platform::x11
