#include "IntegerText.h"

#include <limits>

namespace tovel {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<std::int32_t> ParseIntegerText(std::string_view text)
{
    text = text.substr(0, kIntegerTextWindow);
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const bool firstIsZeroDigit = pos < text.size() && text[pos] == '0';

    while (pos < text.size() && IsWhiteSpace(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate in 64 bits and stop growing once past the 32-bit range, so the value
    // saturates instead of wrapping however many digits follow.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    bool anyDigit = false;
    while (pos < text.size() && IsDigit(text[pos])) {
        anyDigit = true;
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (text[pos] - '0');
        ++pos;
    }
    if (!anyDigit)
        magnitude = 0;

    std::int32_t value = 0;
    if (negative)
        value = magnitude >= kLimit ? std::numeric_limits<std::int32_t>::min()
                                    : static_cast<std::int32_t>(-magnitude);
    else
        value = magnitude >= kLimit ? std::numeric_limits<std::int32_t>::max()
                                    : static_cast<std::int32_t>(magnitude);

    // A zero counts only when the text really starts with the digit zero; this is what keeps
    // an empty or digit-less text (and "-0", "+0") from passing as 0.
    if (value == 0 && !firstIsZeroDigit)
        return std::nullopt;

    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos != text.size())
        return std::nullopt;
    return value;
}

std::string FormatInteger(std::int32_t value)
{
    return std::to_string(value);
}

} // namespace tovel
