// Entry point of the Windows program: one pass from the form to the file, then the process ends
// with the run's status.

#include "MapApp.h"
#include "platform/Platform.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // Failures of a drive that is not ready, or of a file not found, come back to the program
    // as failed calls ("File cannot Open!") instead of as boxes of the system's own; the modes
    // already in force stay.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    // The command line carries no meaning for the tool; the program's name comes from its own
    // file, as the system names it.
    tovel::win32::CMapApp app(tovel::platform::ExecutablePath());
    return app.InitInstance();
}
