#pragma once
// The form's text box on the system's edit control: the field's rules for incoming text
// (EntryLimit.h) applied after every edit, whatever made it (a typed character, a paste, an
// input method's text, a replaced selection), with a beep when the limit turns text away.

#include <windows.h>

namespace tovel::win32 {

// Subclasses the edit control; maxBytes -1 is no limit. The subclass goes with the control.
void AttachFieldRules(HWND edit);
void SetFieldByteLimit(HWND edit, int maxBytes);

} // namespace tovel::win32
