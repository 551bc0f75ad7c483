#pragma once
// What the form needs from the application around it.

#include <windows.h>

namespace tovel::win32 {

// Receives the help command that F1 issues in the form and in its message boxes.
class IHelpCommand
{
public:
    virtual ~IHelpCommand() = default;
    virtual void OnHelp() = 0;
};

} // namespace tovel::win32
