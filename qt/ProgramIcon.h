#pragma once
// The program icon, compiled into the program.

#include <QIcon>

namespace tovel::ui {

// The program icon: 32 and 16 px pictures, and 48, 64 and 128 px ones of the same design. All
// are read as the program starts and the window carries each: 128 px serves a 64 px place at
// twice the scale. A 256 px one would add about a twentieth to the start-up's work; a dock that
// shows the icon that large takes the launcher's own, installed up to 256 px and scalable.
QIcon LoadProgramIcon();

} // namespace tovel::ui
