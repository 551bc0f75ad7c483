#pragma once
// A launcher that starts the program from its desktop entry (StartupNotify=true) shows that it
// is starting until the program's window appears, and hands the program what ties that window
// to the launch: a startup id on X11 (DESKTOP_STARTUP_ID), an activation token on Wayland
// (XDG_ACTIVATION_TOKEN). On X11 the program completes the startup itself: Qt 6.4 would do it,
// but it sends the id in the "remove" message as it is, and an id that holds a space, a double
// quote or a backslash then reads as another one (the protocol quotes such a value). On
// Wayland Qt hands the token to the compositor only when a window asks to be activated, which a
// dialog that is merely shown never does, so the launch would stay open there.

class QWidget;

namespace tovel::ui::platform {

// Takes the X11 startup id out of the environment, for CompleteLaunchWhenShown, so that Qt
// neither sends its own "remove" message nor hands the id to a program started later. Call
// before the application object is constructed.
void TakeStartupId();

// Completes the launch with window, the program's first window, once it shows; call before
// showing it. On X11 the window carries the startup id as it was handed over (_NET_STARTUP_ID,
// by which a window manager ties the window to the launch) before it is mapped, and the
// "remove" message is sent once it is. Does nothing where no launch id or token was handed over.
void CompleteLaunchWhenShown(QWidget& window);

} // namespace tovel::ui::platform
