#pragma once
// Short, single-line renderings of test texts. Parameter values become part of the test names
// that CTest lists, so control characters must not reach them and long runs are abbreviated.

#include <cstdio>
#include <string>
#include <string_view>

namespace tovel::test {

// Quoted text with control and non-ASCII bytes as escapes and runs of six or more equal
// bytes as {c*N}, e.g. "{ *31}5".
inline std::string Printable(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        std::size_t run = 1;
        while (i + run < text.size() && text[i + run] == c)
            ++run;
        std::string piece;
        if (c == '\t')
            piece = "\\t";
        else if (c == '\n')
            piece = "\\n";
        else if (c == '\r')
            piece = "\\r";
        else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            piece = hex;
        } else {
            piece = std::string(1, c);
        }
        if (run >= 6) {
            out += "{" + piece + "*" + std::to_string(run) + "}";
        } else {
            for (std::size_t k = 0; k < run; ++k)
                out += piece;
        }
        i += run;
    }
    return out + "\"";
}

} // namespace tovel::test
