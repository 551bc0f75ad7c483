/*
 * Checks the one-line description that DescribeField gives for what a field template accepts, and
 * the name SpokenName gives a button. The description follows the template's check. A length check
 * gives a text limit in bytes, with "letter" singular for 1. A range check gives both bounds in
 * full decimal. A field with no check and nothing of its own to say gives "any text". Extra limits
 * come from copies of FILE NAME's template with the check replaced, and buttons are looked up by
 * id in kButtons.
 */
#include "FieldDescription.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

namespace tovel {
namespace {

struct DescriptionCase
{
    form::FieldTemplate field;
    std::string expected;
};

// Names a failing row by its label and the expected description.
void PrintTo(const DescriptionCase& c, std::ostream* out)
{
    *out << c.field.label << " -> \"" << c.expected << '"';
}

// A row that differs from FILE NAME's only in its check, for limits the form does not use.
form::FieldTemplate Checked(form::FieldCheck check, int maxChars, std::int32_t minimum,
                            std::int32_t maximum)
{
    // Starts from FILE NAME's template so only the fields set below differ. Clearing accepts keeps
    // FILE NAME's own wording out of the description, so it rests on the check alone.
    form::FieldTemplate row = form::FieldOf(field::kFileName);
    row.id = 4000;
    row.label = "OTHER";
    row.check = check;
    row.maxChars = maxChars;
    row.minimum = minimum;
    row.maximum = maximum;
    row.accepts = {};
    return row;
}

class FieldDescription : public ::testing::TestWithParam<DescriptionCase>
{
};

TEST_P(FieldDescription, SaysWhatTheFieldAccepts)
{
    EXPECT_EQ(DescribeField(GetParam().field), GetParam().expected);
}

// Every field of the form, as FIELDS in tovel(1) states it.
INSTANTIATE_TEST_SUITE_P(
    TheForm, FieldDescription,
    ::testing::Values(DescriptionCase{form::FieldOf(field::kFileName), "path of the file to write"},
                      DescriptionCase{form::FieldOf(field::kName),
                                      "text of at most 12 letters; accented letters such as "
                                      "\u00e9 count as two, Japanese and Chinese as three"},
                      DescriptionCase{form::FieldOf(field::kDesign),
                                      "text of at most 16 letters; accented letters such as "
                                      "\u00e9 count as two, Japanese and Chinese as three"},
                      DescriptionCase{form::FieldOf(field::kLevel), "whole number from 1 to 5"},
                      DescriptionCase{form::FieldOf(field::kLimit), "whole number from 1 to 9999"},
                      DescriptionCase{form::FieldOf(field::kWidth), "whole number from 1 to 250"},
                      DescriptionCase{form::FieldOf(field::kHeight), "whole number from 1 to 250"},
                      DescriptionCase{form::FieldOf(field::kSize), "whole number from 1 to 5"},
                      DescriptionCase{form::FieldOf(field::kType), "whole number from 0 to 6"}));

// The int32 extremes check that both bounds print in full, sign included.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    OtherLimits, FieldDescription,
    ::testing::Values(DescriptionCase{Checked(form::FieldCheck::MaxChars, 1, 0, 0),
                                      "text of at most 1 letter; accented letters such as "
                                      "\u00e9 count as two, Japanese and Chinese as three"},
                      DescriptionCase{Checked(form::FieldCheck::MaxChars, 2, 0, 0),
                                      "text of at most 2 letters; accented letters such as "
                                      "\u00e9 count as two, Japanese and Chinese as three"},
                      DescriptionCase{Checked(form::FieldCheck::Range, 0, -5, -1),
                                      "whole number from -5 to -1"},
                      DescriptionCase{Checked(form::FieldCheck::Range, 0, kMin, kMax),
                                      "whole number from -2147483648 to 2147483647"},
                      // A field without a check that says nothing of its own takes any text.
                      DescriptionCase{Checked(form::FieldCheck::None, 0, 0, 0), "any text"}));

// Searches kButtons for the id. An unknown id throws, which fails the test instead of returning a
// reference to nothing.
const form::ButtonTemplate& Button(int id)
{
    for (const form::ButtonTemplate& button : form::kButtons) {
        if (button.id == id)
            return button;
    }
    throw std::out_of_range("no such button");
}

TEST(ButtonName, BrowseIsReadAsAWordAndTheOthersAsTheirText)
{
    // The button's text is "Brows...", yet SpokenName must still give the plain word "Browse".
    EXPECT_EQ(Button(field::kBrowse).text, "Brows...");
    EXPECT_EQ(SpokenName(Button(field::kBrowse)), "Browse");
    EXPECT_EQ(SpokenName(Button(1)), "OK");
    EXPECT_EQ(SpokenName(Button(2)), "Cancel");
}

} // namespace
} // namespace tovel
