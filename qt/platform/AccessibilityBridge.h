#pragma once
// One accessible application per process: the program's own.

namespace tovel::ui::platform {

// GNOME's platform theme loads GTK, whose own accessibility bridge would register a second,
// empty "tovel" application with the screen reader; no GTK window is ever shown, so that
// bridge stays off. Call before the application object is constructed.
void KeepGtkAccessibilityBridgeOff();

} // namespace tovel::ui::platform
