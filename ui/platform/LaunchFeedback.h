#pragma once
// A launcher that starts the program from its desktop entry (StartupNotify=true) shows that it
// is starting until the program's window appears, and hands the program what ties that window
// to the launch: a startup id on X11 (DESKTOP_STARTUP_ID), an activation token on Wayland
// (XDG_ACTIVATION_TOKEN). On X11, Qt 6.4 completes the startup by itself: it takes the id when
// it connects and sends "remove: ID=..." on the root window when its first window shows. On
// Wayland it hands the token to the compositor only when a window asks to be activated, which a
// dialog that is merely shown never does, so the launch would stay open there.

class QWidget;

namespace tovel::ui::platform {

// Completes the launch with window, the program's first window, once it shows; call before
// showing it. Does nothing where no launch token was handed over or Qt completes it itself.
void CompleteLaunchWhenShown(QWidget& window);

} // namespace tovel::ui::platform
