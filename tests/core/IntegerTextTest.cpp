#include "IntegerText.h"
#include "Printable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace tovel {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct IntegerTextCase
{
    std::string text;
    std::optional<std::int32_t> expected; // nothing: the text is rejected
};

void PrintTo(const IntegerTextCase& c, std::ostream* out)
{
    *out << test::Printable(c.text) << " -> ";
    if (c.expected)
        *out << *c.expected;
    else
        *out << "rejected";
}

std::string Blanks(std::size_t count)
{
    return std::string(count, ' ');
}

class IntegerTextRule : public ::testing::TestWithParam<IntegerTextCase>
{
};

TEST_P(IntegerTextRule, GivesTheValueOrRejects)
{
    EXPECT_EQ(ParseIntegerText(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    NotANumber, IntegerTextRule,
    ::testing::Values(IntegerTextCase{"abc", std::nullopt}, IntegerTextCase{"", std::nullopt},
                      IntegerTextCase{"   ", std::nullopt}, IntegerTextCase{"\t", std::nullopt},
                      IntegerTextCase{"4x", std::nullopt}, IntegerTextCase{"4 4", std::nullopt},
                      IntegerTextCase{"4.0", std::nullopt}, IntegerTextCase{"- 4", std::nullopt},
                      IntegerTextCase{"+ 4", std::nullopt}, IntegerTextCase{"0x4", std::nullopt},
                      IntegerTextCase{"+-4", std::nullopt}, IntegerTextCase{"4-", std::nullopt},
                      IntegerTextCase{"1,000", std::nullopt},
                      // After the digits only blanks may follow, not other white space.
                      IntegerTextCase{"4\n", std::nullopt}));

// A zero counts only when the text starts with the digit zero, so signed zeros are refused
// although "0" and "00" are not.
INSTANTIATE_TEST_SUITE_P(
    Zero, IntegerTextRule,
    ::testing::Values(IntegerTextCase{"0", 0}, IntegerTextCase{"00", 0}, IntegerTextCase{" 0 ", 0},
                      IntegerTextCase{"\t0\t", 0}, IntegerTextCase{"+", std::nullopt},
                      IntegerTextCase{"-", std::nullopt}, IntegerTextCase{"-0", std::nullopt},
                      IntegerTextCase{"+0", std::nullopt}, IntegerTextCase{"-00", std::nullopt},
                      // The first character is taken after blanks only, so a zero behind a
                      // line feed does not count.
                      IntegerTextCase{"\n0", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Accepted, IntegerTextRule,
    ::testing::Values(IntegerTextCase{"4", 4}, IntegerTextCase{" 4", 4}, IntegerTextCase{"4 ", 4},
                      IntegerTextCase{"+4", 4}, IntegerTextCase{"04", 4}, IntegerTextCase{"\t4", 4},
                      IntegerTextCase{"4\t", 4}, IntegerTextCase{" \t 4 \t ", 4},
                      IntegerTextCase{"-4", -4}, IntegerTextCase{"-250", -250},
                      // Other white space is skipped between the first character and the sign.
                      IntegerTextCase{"\n4", 4}, IntegerTextCase{" \r -4", -4}));

// Magnitudes beyond the 32-bit range stop at its ends instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Clamped, IntegerTextRule,
    ::testing::Values(IntegerTextCase{"2147483647", kMax}, IntegerTextCase{"2147483648", kMax},
                      IntegerTextCase{"4294967297", kMax},
                      IntegerTextCase{"99999999999999999999999999999", kMax},
                      IntegerTextCase{"-2147483648", kMin}, IntegerTextCase{"-2147483649", kMin},
                      IntegerTextCase{"-4294967297", kMin},
                      IntegerTextCase{"-99999999999999999999999999999", kMin}));

// Only the first 31 characters are examined.
INSTANTIATE_TEST_SUITE_P(
    Window, IntegerTextRule,
    ::testing::Values(IntegerTextCase{"5" + Blanks(30) + "x", 5},
                      IntegerTextCase{"5" + Blanks(29) + "x", std::nullopt},
                      IntegerTextCase{Blanks(31) + "5", std::nullopt},
                      IntegerTextCase{Blanks(30) + "5", 5},
                      // Digits that straddle the end of the window lose their tail.
                      IntegerTextCase{Blanks(27) + "12345", 1234},
                      IntegerTextCase{Blanks(28) + "-12345", -12},
                      IntegerTextCase{std::string(31, '0') + "7", 0},
                      IntegerTextCase{Blanks(30) + "-7", std::nullopt}));

struct FormatCase
{
    std::int32_t value;
    std::string text;
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.value << " -> " << c.text;
}

class IntegerFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(IntegerFormat, WritesPlainDecimalThatReadsBackTheSame)
{
    EXPECT_EQ(FormatInteger(GetParam().value), GetParam().text);
    EXPECT_EQ(ParseIntegerText(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Values, IntegerFormat,
                         ::testing::Values(FormatCase{0, "0"}, FormatCase{7, "7"},
                                           FormatCase{3000, "3000"}, FormatCase{-1, "-1"},
                                           FormatCase{-250, "-250"}, FormatCase{kMax, "2147483647"},
                                           FormatCase{kMin, "-2147483648"}));

} // namespace
} // namespace tovel
