#pragma once
// The core's texts are UTF-8 bytes; the window systems' text boxes hold UTF-16. These convert
// between the two and count a UTF-16 text's bytes as the core will hold it, so that an entry
// limit counted in bytes and the file's bytes agree on every front-end. A lone surrogate (which
// UTF-16 boxes can hold) and a byte that is not UTF-8 each stand for U+FFFD.

#include <string>
#include <string_view>

namespace tovel {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The length of Utf16ToUtf8(text), without making it.
std::size_t Utf8Length(std::u16string_view text);

// Whether the UTF-16 unit at i starts a surrogate pair that is whole.
inline bool IsSurrogatePairAt(std::u16string_view text, std::size_t i)
{
    return i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

} // namespace tovel
