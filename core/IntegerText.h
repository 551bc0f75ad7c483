#pragma once
// The integer text rule: how a field's text becomes a signed 32-bit number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovel {

// Only this many leading characters of a field are examined.
inline constexpr std::size_t kIntegerTextWindow = 31;

// The value of an accepted text, or nothing for a rejected one. Magnitudes beyond the 32-bit
// range clamp to its ends instead of wrapping.
std::optional<std::int32_t> ParseIntegerText(std::string_view text);

// Plain decimal: "-" for negatives, no sign otherwise, no leading zeros, no grouping.
std::string FormatInteger(std::int32_t value);

} // namespace tovel
