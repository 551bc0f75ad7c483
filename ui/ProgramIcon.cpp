#include "ProgramIcon.h"

// The resources live in this static library, so they must be registered by hand.
static void RegisterProgramResources() { Q_INIT_RESOURCE(tovel); }

namespace tovel::ui {

QIcon LoadProgramIcon()
{
    RegisterProgramResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/tovel-32.xpm"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/tovel-16.xpm"), QSize(16, 16));
    return icon;
}

} // namespace tovel::ui
