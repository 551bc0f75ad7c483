#pragma once
// The program icon, read from the program's own resources.

#include <QIcon>

namespace tovel::ui {

// The program icon: a 32 x 32 and a 16 x 16 picture.
QIcon LoadProgramIcon();

} // namespace tovel::ui
