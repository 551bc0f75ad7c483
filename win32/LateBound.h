#pragma once
// A function of a system library that is loaded only when it is first needed: the save chooser's
// and the shell's libraries (and the many they load in turn) would otherwise be loaded, and their
// memory and time taken, at every start, where most runs never open the chooser, take a drop or
// follow a web link.

#include <windows.h>

namespace tovel::win32 {

// The function name in library, or nullptr where it cannot be had (the caller then fails as the
// function would). The library stays loaded for the rest of the run.
template <typename Function> Function LateBound(const wchar_t* library, const char* name)
{
    HMODULE module = GetModuleHandleW(library);
    if (module == nullptr)
        module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
}

} // namespace tovel::win32
