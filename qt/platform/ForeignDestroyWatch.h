#pragma once
// Notice that another program destroyed one of the program's windows (a window manager's kill,
// xdotool windowclose), which would otherwise leave the process running without any window.
// Everything here that names X11 stays in this file's implementation.

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tovel::ui::platform {

// While it lives, calls onDestroyed once if another program destroys window's native window.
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
