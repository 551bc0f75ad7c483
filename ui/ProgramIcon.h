#pragma once
// The program icon, read from the program's own resources.

#include <QIcon>

namespace tovel::ui {

// The program icon: 32 and 16 px pictures, and 48, 64, 128 and 256 px ones of the same design.
QIcon LoadProgramIcon();

} // namespace tovel::ui
