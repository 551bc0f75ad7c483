#pragma once
// What a top-level window needs from the window system beyond what Qt offers before the window
// is mapped: the frame the window manager will draw around it, and notice when another program
// destroys it. Everything here that names X11 stays in this file's implementation.

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tovel::ui::platform {

// The frame (title bar and borders) the window system will put around window, known before the
// window is first shown, so that the first placement can centre the outer size: on X11 asked of
// the window manager, elsewhere read from the platform. Creates the native window whenever it
// returns a frame. Empty margins where nobody draws a frame or answers the question (X11
// without a window manager, or with one that does not support it), and once the window shows.
QMargins ExpectedFrameMargins(QWidget& window);

// While it lives, calls onDestroyed once if another program destroys window's native window,
// which would otherwise leave the process running without any window.
class ForeignDestroyWatch final : public QAbstractNativeEventFilter
{
public:
    ForeignDestroyWatch(QWidget& window, std::function<void()> onDestroyed);
    ~ForeignDestroyWatch() override;
    ForeignDestroyWatch(const ForeignDestroyWatch&) = delete;
    ForeignDestroyWatch& operator=(const ForeignDestroyWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> m_window;
    bool m_watching = false; // only where the window system tells of destroyed windows
    std::function<void()> m_onDestroyed;
};

} // namespace tovel::ui::platform
