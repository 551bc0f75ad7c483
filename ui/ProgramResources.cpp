#include "ProgramResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function of the global namespace, so it is called from there.
static void InitProgramResources()
{
    Q_INIT_RESOURCE(tovel);
}

namespace tovel::ui {

void RegisterProgramResources()
{
    InitProgramResources();
}

} // namespace tovel::ui
