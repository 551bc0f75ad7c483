// The Windows start-up benchmark's yardstick: a plain dialog from the form's own template (the
// labels, fields, buttons, font and size the program's form is made from), run modally by the
// dialog manager and nothing else: no exchange, no icon, no centring, no message filter.
// Esc ends it. Like the program, it asks for the system's common controls, which its manifest
// (the program's own) names: without them its controls would not be the ones a user sees.

#include "DialogTemplate.h"

#include <windows.h>

#include <commctrl.h>

namespace {

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(window, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    const auto dialogTemplate = tovel::win32::BuildFormTemplate();
    return static_cast<int>(
        DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                nullptr, DialogProc, 0));
}
