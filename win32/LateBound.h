#pragma once
// A function of a system library that is loaded only when it is first needed: the save chooser's
// library (and the many it loads in turn) would otherwise be loaded, and its memory taken, at
// every start, where most runs never open the chooser.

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
