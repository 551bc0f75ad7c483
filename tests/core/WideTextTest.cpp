// The core's texts against the window systems' UTF-16: the conversions both ways, the byte count
// the entry limits use, the chooser's path rule, and a help page read into the blocks a
// front-end without a Markdown engine shows.

#include "WideText.h"
#include "EntryLimit.h"
#include "HelpDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace tovel {
namespace {

struct Conversion
{
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class WideTextConversion : public ::testing::TestWithParam<Conversion>
{
};

TEST_P(WideTextConversion, GoesBothWaysWithTheBytesCounted)
{
    const Conversion& row = GetParam();
    EXPECT_EQ(Utf8ToUtf16(row.utf8), row.utf16);
    EXPECT_EQ(Utf16ToUtf8(row.utf16), row.utf8);
    EXPECT_EQ(Utf8Length(row.utf16), row.utf8.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WideTextConversion,
    ::testing::Values(Conversion{"ascii", "test course", u"test course"},
                      Conversion{"two_bytes", "caf\xC3\xA9", u"caf\u00e9"},
                      Conversion{"three_bytes", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65e5\u672c"},
                      Conversion{"surrogate_pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      Conversion{"empty", "", u""}),
    [](const auto& info) { return std::string(info.param.name); });

// What neither side can hold stands for U+FFFD, three bytes, and is counted so.
TEST(WideText, ReadsWhatIsNotValidAsTheReplacementCharacter)
{
    EXPECT_EQ(Utf8ToUtf16("a\xE9z"), u"a\uFFFDz");                 // Latin-1, not UTF-8
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");           // an overlong "/"
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD"); // a surrogate
    const std::u16string lone = {u'a', char16_t(0xD800), u'b'};
    EXPECT_EQ(Utf16ToUtf8(lone), "a\xEF\xBF\xBD"
                                 "b");
    EXPECT_EQ(Utf8Length(lone), 5u);
}

TEST(EntryLimit, CountsUtf8BytesOfUtf16Text)
{
    int cursor = -1;
    bool refused = false;
    // Seven two-byte letters pasted into a field of 12 bytes: six whole ones stay.
    EXPECT_EQ(
        LimitInsertion(u"", u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", cursor, 12, &refused),
        u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
    EXPECT_TRUE(refused);
    EXPECT_EQ(cursor, 6);
}

TEST(EntryLimit, TakesAChosenPathByItsText)
{
    EXPECT_TRUE(IsTakeablePathText(u"D:\\maps\\plan.txt"));
    EXPECT_FALSE(IsTakeablePathText(u""));
    EXPECT_FALSE(IsTakeablePathText(u"D:\\maps\nplan.txt"));
    // 259 bytes of UTF-8 is the most, whatever the count of UTF-16 units.
    EXPECT_TRUE(IsTakeablePathText(std::u16string(86, u'\u65e5') + u"a"));
    EXPECT_FALSE(IsTakeablePathText(std::u16string(87, u'\u65e5')));
}

TEST(HelpDocument, ReadsTheBlocksAPageUses)
{
    const std::vector<HelpBlock> blocks =
        ReadHelpMarkdown("<!-- a comment -->\n# Title\n\nSome **bold** and\n*leaning* text.\n\n"
                         "- [A link](topic:0x3F110)\n  going on\n\n| Key | Does |\n|---|---|\n| "
                         "Esc | ends \\| all |\n\n"
                         "```\nmap\r\n```\n");
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks[0].kind, HelpBlockKind::Heading);
    EXPECT_EQ(blocks[0].level, 1);
    EXPECT_EQ(blocks[0].runs.at(0).text, "Title");
    EXPECT_EQ(blocks[1].kind, HelpBlockKind::Paragraph);
    ASSERT_EQ(blocks[1].runs.size(), 5u);
    EXPECT_TRUE(blocks[1].runs[1].strong);
    EXPECT_EQ(blocks[1].runs[2].text, " and ");
    EXPECT_TRUE(blocks[1].runs[3].emphasis);
    EXPECT_EQ(blocks[2].kind, HelpBlockKind::ListItem);
    EXPECT_EQ(blocks[2].runs.at(0).link, "topic:0x3F110");
    EXPECT_EQ(blocks[2].runs.at(1).text, " going on");
    EXPECT_EQ(blocks[3].kind, HelpBlockKind::TableRow);
    EXPECT_EQ(blocks[3].level, 1);
    ASSERT_EQ(blocks[4].cells.size(), 2u);
    EXPECT_EQ(blocks[4].cells[1].at(0).text, "ends | all");
    EXPECT_EQ(blocks[5].kind, HelpBlockKind::Code);
    EXPECT_EQ(blocks[5].runs.at(0).text, "map\n");
}

} // namespace
} // namespace tovel
