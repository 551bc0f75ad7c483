#pragma once
// The core's UTF-8 texts as the system's wide strings, and back (see WideText.h).

#include "WideText.h"

#include <string>
#include <string_view>

namespace tovel::win32 {

inline std::wstring ToWide(std::string_view utf8)
{
    const std::u16string wide = Utf8ToUtf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

inline std::u16string_view AsUtf16(std::wstring_view text)
{
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

inline std::string FromWide(std::wstring_view text)
{
    return Utf16ToUtf8(AsUtf16(text));
}

} // namespace tovel::win32
