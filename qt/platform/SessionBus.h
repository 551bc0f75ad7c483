#pragma once
// Keeping the process from starting a session bus that would outlive it.

namespace tovel::ui::platform {

// Where no session bus can be found by any means, points the bus address at one that cannot
// exist, so that nothing in the process autolaunches a bus daemon that would outlive it (and
// write into the home folder). A bus that serves the session is left to be found as libdbus
// finds it: named by DBUS_SESSION_BUS_ADDRESS, at $XDG_RUNTIME_DIR/bus, or published through
// the X display by an earlier autolaunch (which libdbus then reuses rather than starts anew).
// Call before the application object is constructed.
void KeepSessionBusFromStarting();

} // namespace tovel::ui::platform
