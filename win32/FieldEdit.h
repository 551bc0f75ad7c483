#pragma once
// The form's text box on the system's edit control: the field's rules for incoming text
// (EntryLimit.h) applied after every edit, whatever made it (a typed character, a paste, an
// input method's text, a replaced selection), with a beep when the limit turns text away.

#include <windows.h>

#include <string_view>

namespace tovel::win32 {

// Subclasses the edit control; the subclass goes with the control. A field that holds a path
// takes a file dropped on it from the system's file manager: its path replaces the field's text,
// under the same rule as a path chosen in the chooser.
void AttachFieldRules(HWND edit, bool takesDroppedFile);

// maxBytes -1 is no limit.
void SetFieldByteLimit(HWND edit, int maxBytes);

// Whether a path from outside (chosen, dropped) may replace FILE NAME's text: the rule of every
// system (IsTakeablePathText), and never a folder.
bool IsTakeablePath(std::wstring_view path);

} // namespace tovel::win32
