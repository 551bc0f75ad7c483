// The message routine's helpers: filling in message templates, the icon rule, the help context
// of an open box, and the two forms of AfxMessageBox.

#include "FakeMessageRoutine.h"
#include "MessageBox.h"
#include "Printable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tovel {
namespace {

using test::FakeMessageRoutine;
using test::ShownMessage;

// One row of the template table: the template, the values for %1 and %2, and the text FillMessage
// must return.
struct FillCase
{
    std::string messageTemplate;
    std::string arg1;
    std::string arg2;
    std::string expected;
};

// Lets gtest name a failing row by its template and arguments; the expected text is left out of
// the label.
void PrintTo(const FillCase& c, std::ostream* out)
{
    *out << test::Printable(c.messageTemplate) << " with " << test::Printable(c.arg1) << ", "
         << test::Printable(c.arg2);
}

class FillMessageCases : public ::testing::TestWithParam<FillCase>
{
};

TEST_P(FillMessageCases, ReplacesThePlaceholders)
{
    const FillCase& c = GetParam();
    EXPECT_EQ(FillMessage(c.messageTemplate, c.arg1, c.arg2), c.expected);
}

// The rows cover placeholders out of order ("%2 before %1" gives "b before a"), a repeated one
// ("%1%1" gives "xx"), text without placeholders, and a lone "%" at the end, which is kept as it
// is.
INSTANTIATE_TEST_SUITE_P(
    Templates, FillMessageCases,
    ::testing::Values(
        FillCase{"Please enter an integer between %1 and %2.", "1", "250",
                 "Please enter an integer between 1 and 250."},
        FillCase{"Please enter no more than %1 characters.", "12", "",
                 "Please enter no more than 12 characters."},
        FillCase{"%2 before %1", "a", "b", "b before a"}, FillCase{"%1%1", "x", "", "xx"},
        FillCase{"no placeholder", "a", "b", "no placeholder"}, FillCase{"100%", "a", "b", "100%"},
        // An argument is put in as it stands; a placeholder inside it is not replaced again.
        FillCase{"%1 and %2", "%2", "b", "%2 and b"}));

// Called with one argument, so %2 is filled with the default empty string and "[%1|%2]" becomes
// "[a|]".
TEST(FillMessage, SecondArgumentDefaultsToEmpty)
{
    EXPECT_EQ(FillMessage("[%1|%2]", "a"), "[a|]");
}

// The style flags passed to WithDefaultIcon and the flags it must return.
struct IconCase
{
    unsigned requested;
    unsigned shown;
};

void PrintTo(const IconCase& c, std::ostream* out)
{
    *out << std::hex << "0x" << c.requested << " -> 0x" << c.shown << std::dec;
}

class IconRule : public ::testing::TestWithParam<IconCase>
{
};

TEST_P(IconRule, AddsTheExclamationIconOnlyWhereItBelongs)
{
    EXPECT_EQ(WithDefaultIcon(GetParam().requested), GetParam().shown);
}

// 0x30 is what kMbIconExclamation alone gives in the next suite, so OK, OK/Cancel, Yes/No/Cancel
// and Yes/No get that icon added. Abort/Retry/Ignore and Retry/Cancel come back unchanged, as 0x02
// and 0x05.
INSTANTIATE_TEST_SUITE_P(ButtonSets, IconRule,
                         ::testing::Values(IconCase{kMbOk, 0x30}, IconCase{kMbOkCancel, 0x31},
                                           IconCase{kMbAbortRetryIgnore, 0x02},
                                           IconCase{kMbYesNoCancel, 0x33}, IconCase{kMbYesNo, 0x34},
                                           IconCase{kMbRetryCancel, 0x05}));

// An icon already present is kept and no exclamation is added; for example, kMbIconQuestion with
// kMbYesNo stays 0x24.
INSTANTIATE_TEST_SUITE_P(
    IconAlreadyChosen, IconRule,
    ::testing::Values(IconCase{kMbIconExclamation, 0x30}, IconCase{kMbIconHand, 0x10},
                      IconCase{kMbIconQuestion | kMbYesNo, 0x24},
                      IconCase{kMbIconAsterisk | kMbOkCancel, 0x41},
                      // Flags outside the button and icon bits pass through untouched.
                      IconCase{0x1000 | kMbOk, 0x1030}, IconCase{0x1000 | kMbRetryCancel, 0x1005}));

// With a help id, the result is that id plus 0x30000, whatever context was current: 0x3F110 and
// 0xF112 give 0x3F112.
TEST(HelpContextWhileOpen, BoxWithHelpIdSetsItsOwnContext)
{
    EXPECT_EQ(HelpContextWhileOpen(0, 0xF110), 0x3F110u);
    EXPECT_EQ(HelpContextWhileOpen(0x3F110, 0xF112), 0x3F112u);
}

// A help id of 0 returns the current context unchanged, even when that context is 0 too.
TEST(HelpContextWhileOpen, BoxWithoutHelpIdKeepsTheCurrentContext)
{
    EXPECT_EQ(HelpContextWhileOpen(0x20066, 0), 0x20066u);
    EXPECT_EQ(HelpContextWhileOpen(0, 0), 0u);
}

TEST(AfxMessageBox, TextFormPassesEverythingThroughAndReturnsTheButton)
{
    FakeMessageRoutine routine;
    routine.buttonToReturn = kIdCancel;

    // The default style is kMbOk and the default help id is 0, and the fake's chosen button is
    // what comes back.
    EXPECT_EQ(AfxMessageBox(routine, "File cannot Open!"), kIdCancel);
    AfxMessageBox(routine, "with icon", kMbIconExclamation, 0xF112);

    const std::vector<ShownMessage> expected = {{"File cannot Open!", kMbOk, 0},
                                                {"with icon", 0x30, 0xF112}};
    EXPECT_EQ(routine.shown, expected);
}

// The text is looked up by string number, and that number becomes the help id unless one is given.
// 0 means no help id, and 0x1234 is used as given.
TEST(AfxMessageBoxById, LoadsTheTextAndUsesTheStringNumberAsHelpId)
{
    FakeMessageRoutine routine;

    AfxMessageBoxById(routine, 0xF110);
    AfxMessageBoxById(routine, 0xF107, kMbOk, kHelpIdFromString);
    AfxMessageBoxById(routine, 0xF110, kMbIconExclamation, 0);
    AfxMessageBoxById(routine, 0xF114, kMbOk, 0x1234);

    // The last entry still holds "%1": the by-number form shows the loaded template without
    // filling it.
    const std::vector<ShownMessage> expected = {
        {"Please enter an integer.", kMbOk, 0xF110},
        {"Failed to launch help.", kMbOk, 0xF107},
        {"Please enter an integer.", kMbIconExclamation, 0},
        {"Please enter no more than %1 characters.", kMbOk, 0x1234},
    };
    EXPECT_EQ(routine.shown, expected);
}

} // namespace
} // namespace tovel
