/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Each direction reads a code
 * point with a decoder that also reports how many units it used, then advances by that count.
 * Input that does not decode becomes U+FFFD. Utf8Length runs the same UTF-16 decoder but only adds
 * up byte counts, so it matches Utf16ToUtf8's output.
 */
#include "WideText.h"

namespace tovel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[i] and how many units it takes; a lone surrogate reads as U+FFFD.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& units)
{
    if (IsSurrogatePairAt(text, i)) {
        units = 2;
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        return 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) +
               (static_cast<char32_t>(text[i + 1]) - 0xDC00);
    }
    units = 1;
    const char16_t unit = text[i];
    return unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit;
}

std::size_t Utf8Bytes(char32_t c)
{
    // These limits match Utf16ToUtf8's branches, so Utf8Length agrees with the bytes it writes.
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The code point at text[i] and its length; a byte that does not start a valid sequence (an
// overlong form, a surrogate, past U+10FFFF, cut short) reads as U+FFFD and takes one byte.
char32_t DecodeAt(std::string_view text, std::size_t i, std::size_t& bytes)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    bytes = 1;
    if (lead < 0x80)
        return lead;
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    // The lead byte sets the sequence length and its payload bits. least is the smallest value
    // that needs this length, so anything below it is overlong.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    // A sequence cut off by the end of the text reads as U+FFFD.
    if (i + length > text.size())
        return kReplacement;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return kReplacement;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // For example, C0 80 decodes to 0, which is below 0x80. It reads as U+FFFD and uses one byte,
    // and the stray 80 then gives a second U+FFFD.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return kReplacement;
    bytes = length;
    return c;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // No code point needs more UTF-16 units than UTF-8 bytes, so this reservation is enough.
    out.reserve(text.size());
    // bytes is always at least 1, so the loop always advances.
    for (std::size_t i = 0, bytes = 0; i < text.size(); i += bytes) {
        const char32_t c = DecodeAt(text, i, bytes);
        if (c >= 0x10000) {
            // For U+1F600, 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0, units = 0; i < text.size(); i += units) {
        const char32_t c = CodePointAt(text, i, units);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::size_t Utf8Length(std::u16string_view text)
{
    std::size_t length = 0;
    // A lone surrogate counts as 3 bytes, the size of U+FFFD.
    for (std::size_t i = 0, units = 0; i < text.size(); i += units)
        length += Utf8Bytes(CodePointAt(text, i, units));
    return length;
}

} // namespace tovel
