#pragma once
// The frame (title bar and borders) the window system will put around a top-level window, known
// before the window is first mapped, so that its first placement can centre the outer size.
// Everything here that names X11 stays in this file's implementation.

#include <QMargins>
#include <QWidget>

namespace tovel::ui::platform {

// The frame the window system will put around window: on X11 asked of the window manager,
// elsewhere read from the platform. Creates the native window whenever it returns a frame.
// Empty margins where nobody draws a frame or answers the question in time (X11 without a
// window manager, or with one that does not support it), and once the window shows.
QMargins ExpectedFrameMargins(QWidget& window);

} // namespace tovel::ui::platform
