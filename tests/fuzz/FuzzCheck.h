#pragma once
// Disagreement with the reference model is a finding: print both sides and abort, so that
// libFuzzer keeps the input and the corpus replay fails.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tovel::fuzz {

// Quoted, with every byte outside printable ASCII as \xNN, cut after 200 bytes.
inline std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < 200; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    if (text.size() > 200)
        out += "...(" + std::to_string(text.size()) + " bytes)";
    return out + "\"";
}

[[noreturn]] inline void Disagree(const std::string& what)
{
    std::fprintf(stderr, "\nDISAGREEMENT WITH THE REFERENCE MODEL: %s\n", what.c_str());
    std::abort();
}

} // namespace tovel::fuzz
