// A field holding a pasted text of one megabyte: the saving exchange still answers with the
// outcome the rules give, and a megabyte file name fails to open instead of breaking anything.

#include "DataExchange.h"
#include "MapSettings.h"
#include "MapTemplate.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tovel {
namespace {

// Each pasted text is exactly 1048576 bytes, which the test asserts before exchanging.
constexpr std::size_t kMegabyte = 1024 * 1024;

// Every field starts with a value that passes its row, so only the one field a case replaces can
// stop the exchange. A saving exchange that writes a field or sets an entry limit fails the test,
// and each focus request is kept for checking.
class ValidForm final : public IExchangeFields
{
public:
    // An id that is not in the table throws from at rather than reading as empty.
    std::string FieldText(int fieldId) const override { return texts.at(fieldId); }
    void SetFieldText(int, const std::string&) override { ADD_FAILURE() << "field written"; }
    void SetFieldEntryLimit(int, int) override { ADD_FAILURE() << "entry limit set"; }
    void FocusFieldSelectAll(int fieldId) override { focused.push_back(fieldId); }

    std::map<int, std::string> texts = {
        {field::kDesign, "Plan B"}, {field::kHeight, "20"}, {field::kLevel, "4"},
        {field::kLimit, "1234"},    {field::kName, "hill"}, {field::kWidth, "40"},
        {field::kSize, "2"},        {field::kType, "5"},    {field::kFileName, "out.txt"},
    };
    std::vector<int> focused;
};

// Keeps each shown text in order and answers every message with OK.
class RecordingMessages final : public IMessageRoutine
{
public:
    int DoMessageBox(std::string_view text, unsigned, unsigned) override
    {
        shown.emplace_back(text);
        return kIdOk;
    }
    std::vector<std::string> shown;
};

struct LargeFieldCase
{
    const char* label;
    int fieldId;
    std::string text;
    std::string message; // empty: the exchange passes
    std::function<void(const CMapSettings&, const std::string& text)> checkRecord;
};

// Lets gtest name a failing case by its label instead of printing its megabyte of text.
void PrintTo(const LargeFieldCase& c, std::ostream* out)
{
    *out << c.label;
}

// Fills between head and tail so that the total is kMegabyte; head and tail together must stay
// shorter than that, or the count underflows. Example: Pasted("7", ' ', "x") is "7", 1048574
// spaces, then "x".
std::string Pasted(std::string_view head, char filler, std::string_view tail = {})
{
    std::string text(head);
    text.append(kMegabyte - head.size() - tail.size(), filler);
    text.append(tail);
    return text;
}

class LargeField : public ::testing::TestWithParam<LargeFieldCase>
{
};

TEST_P(LargeField, GetsTheOutcomeOfTheRules)
{
    const LargeFieldCase& c = GetParam();
    ValidForm form;
    form.texts[c.fieldId] = c.text;
    ASSERT_EQ(c.text.size(), kMegabyte);
    RecordingMessages messages;
    CMapSettings settings;

    const bool passed = UpdateData(form, messages, true,
                                   [&](CDataExchange& dx) { ExchangeMapSettings(dx, settings); });

    // The exchange passes exactly when the case expects no message.
    EXPECT_EQ(passed, c.message.empty());
    if (c.message.empty()) {
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(form.focused.empty());
    } else {
        // A failing case shows one message only, and the focus goes to the field that was pasted
        // into.
        EXPECT_EQ(messages.shown, std::vector<std::string>{c.message});
        EXPECT_EQ(form.focused, std::vector<int>{c.fieldId});
    }
    // Runs for passing and failing cases alike: a too-long text is still stored whole, while a
    // rejected integer leaves the earlier value.
    c.checkRecord(settings, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    PastedMegabyte, LargeField,
    ::testing::Values(
        LargeFieldCase{
            "DesignTooLongIsKeptWhole", field::kDesign, Pasted("", 'x'),
            "Please enter no more than 16 characters.",
            [](const CMapSettings& s, const std::string& text) { EXPECT_EQ(s.m_design, text); }},
        LargeFieldCase{
            "NameTooLongIsKeptWhole", field::kName, Pasted("", 'n'),
            "Please enter no more than 12 characters.",
            [](const CMapSettings& s, const std::string& text) { EXPECT_EQ(s.m_name, text); }},
        LargeFieldCase{
            "FileNamePasses", field::kFileName, Pasted("", 'f'), "",
            [](const CMapSettings& s, const std::string& text) { EXPECT_EQ(s.m_fileName, text); }},
        // Only the first 31 characters are examined, whatever follows them.
        LargeFieldCase{"DigitThenBlanksIsAccepted", field::kHeight, Pasted("7", ' ', "x"), "",
                       [](const CMapSettings& s, const std::string&) { EXPECT_EQ(s.m_height, 7); }},
        LargeFieldCase{
            "DigitsClampInsteadOfWrapping", field::kLimit, Pasted("", '9'),
            "Please enter an integer between 1 and 9999.",
            [](const CMapSettings& s, const std::string&) { EXPECT_EQ(s.m_limit, 2147483647); }},
        LargeFieldCase{"NegativeDigitsClamp", field::kWidth, Pasted("-", '1'),
                       "Please enter an integer between 1 and 250.",
                       [](const CMapSettings& s, const std::string&) {
                           // Written as -2147483647 - 1 because 2147483648 alone does not fit an
                           // int; the clamped value is still stored although it is out of range.
                           EXPECT_EQ(s.m_width, -2147483647 - 1);
                       }},
        LargeFieldCase{"BlanksBeforeTheDigitIsRejected", field::kLevel, Pasted("", ' ', "4"),
                       "Please enter an integer.",
                       [](const CMapSettings& s, const std::string&) {
                           // The text is rejected before any value is taken from it.
                           EXPECT_EQ(s.m_level, 3); // the previous value stays
                       }},
        LargeFieldCase{"LineBreaksAndZeroBytesAreRejected", field::kType, Pasted("1\r\n", '\0'),
                       "Please enter an integer.",
                       [](const CMapSettings& s, const std::string&) { EXPECT_EQ(s.m_type, 0); }}),
    [](const ::testing::TestParamInfo<LargeFieldCase>& testInfo) { return testInfo.param.label; });

// A megabyte name goes straight to the writer, without the form; the open fails and its message is
// the one the user would read.
TEST(LargeFileName, FailsToOpenAndCreatesNothing)
{
    CMapSettings settings;
    settings.m_fileName = Pasted("", 'f');
    const WriteResult result = WriteMapTemplateFile(settings);
    EXPECT_EQ(result.status, WriteStatus::OpenFailed);
    EXPECT_EQ(WriteFailureMessage(result), "File cannot Open!");
}

} // namespace
} // namespace tovel
