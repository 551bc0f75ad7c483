#include "ProgramIcon.h"

#include <QPixmap>

// The pictures as XPM, which is C source: compiled into the program and read by Qt's own XPM
// reader, so that no image plug-in is looked for, no PNG decoded and no resource decompressed
// while the form starts.
#include "icons/tovel-128.xpm"
#include "icons/tovel-16.xpm"
#include "icons/tovel-32.xpm"
#include "icons/tovel-48.xpm"
#include "icons/tovel-64.xpm"

namespace tovel::ui {

QIcon LoadProgramIcon()
{
    QIcon icon;
    for (const char* const* picture : {tovel_32, tovel_16, tovel_48, tovel_64, tovel_128})
        icon.addPixmap(QPixmap(picture));
    return icon;
}

} // namespace tovel::ui
