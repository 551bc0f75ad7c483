// The help pages: which page and which note a topic gets from the help file or the built-in
// pages, the help file's format, the built-in pages themselves (every field with its range,
// every link leads somewhere), and how the help file is read and why it is refused.

#include "HelpPages.h"
#include "AppRun.h"
#include "FieldDescription.h"
#include "FormTemplate.h"
#include "HelpPageCost.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

#include <sys/stat.h>

namespace tovel {
namespace {

using platform::SmallFileResult;
using platform::SmallFileStatus;

constexpr std::size_t kLimit = 1024;
const std::string kPath = "/opt/x/tovel.HLP";

std::string BuiltInPages()
{
    return test::ReadWholeFile(TOVEL_HELP_PAGES);
}

// The table a fields line stands for, written out whole: the rows in the form's order, what
// each accepts with Markdown's own characters escaped in the cell, and the defaults the form
// opens with.
const std::string kExpectedFieldTable =
    "\n| Field | Accepts | Default |\n|---|---|---|\n"
    "| FILE NAME | path of the file to write | (empty) |\n"
    "| NAME | text of at most 12 letters; accented letters such as \u00e9 count as two, Japanese "
    "and Chinese as three | test course |\n"
    "| DESIGN | text of at most 16 letters; accented letters such as \u00e9 count as two, Japanese "
    "and Chinese as three | VARNE |\n"
    "| LEVEL | whole number from 1 to 5 | 3 |\n"
    "| LIMIT | whole number from 1 to 9999 | 3000 |\n"
    "| WIDTH | whole number from 1 to 250 | 30 |\n"
    "| HEIGHT | whole number from 1 to 250 | 30 |\n"
    "| SIZE | whole number from 1 to 5 | 3 |\n"
    "| TYPE | whole number from 0 to 6 | 0 |\n\n";

// The page's first line: its title.
std::string TitleOf(const std::string& markdown)
{
    return markdown.substr(0, markdown.find('\n'));
}

// A help file of a maintainer's: a page for the form only, with the field table in it.
const std::string kFileWithFormPage = "Before any topic line: belongs to no page.\n"
                                      "<!-- topic 0x20066 -->\n# From the file\n<!-- fields -->\n";

struct ChoiceCase
{
    const char* name;
    SmallFileResult file;
    unsigned topic;
    std::string title;
    std::string note;
    std::string path = kPath; // empty: the program's own path is not known
};

void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class HelpPageChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(HelpPageChoice, PageAndNote)
{
    const ChoiceCase& c = GetParam();
    const HelpPage page = ChooseHelpPage(c.file, c.path, kLimit, BuiltInPages(), c.topic);
    EXPECT_EQ(TitleOf(page.markdown), c.title);
    EXPECT_EQ(page.note, c.note);
}

const SmallFileResult kMissing{SmallFileStatus::Missing, {}, {}, {}};
// No help file there, the usual case: the built-in pages say nothing of help files.
const std::string kMissingNote;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Topics, HelpPageChoice, ::testing::Values(
    ChoiceCase{"form", kMissing, 0x20066, "# Making a map template", kMissingNote},
    ChoiceCase{"integer text message", kMissing, 0x3F110, "# Not a whole number", kMissingNote},
    ChoiceCase{"range message", kMissing, 0x3F112, "# A number out of range", kMissingNote},
    ChoiceCase{"length message", kMissing, 0x3F114, "# A text too long", kMissingNote},
    ChoiceCase{"help failure message", kMissing, 0x3F107, "# Help could not open", kMissingNote},
    ChoiceCase{"unknown topic: the form's page", kMissing, 0x3F999, "# Making a map template",
               "There is no help page for topic 0x3F999; this is the form's page."}));

INSTANTIATE_TEST_SUITE_P(HelpFile, HelpPageChoice, ::testing::Values(
    ChoiceCase{"its page", {SmallFileStatus::Read, kFileWithFormPage, {}, {}}, 0x20066,
               "# From the file", "Help from /opt/x/tovel.HLP."},
    ChoiceCase{"a topic it lacks", {SmallFileStatus::Read, kFileWithFormPage, {}, {}}, 0x3F112,
               "# A number out of range",
               "The help file /opt/x/tovel.HLP has no page for topic 0x3F112; this is the built-in page."},
    ChoiceCase{"no topic lines: one page for all", {SmallFileStatus::Read, "# Plain\ntext\n", {}, {}},
               0x3F110, "# Plain", "Help from /opt/x/tovel.HLP."},
    ChoiceCase{"its page, CR line ends", {SmallFileStatus::Read, "<!-- topic 0x20066 -->\r# From the file\r", {}, {}},
               0x20066, "# From the file", "Help from /opt/x/tovel.HLP."},
    ChoiceCase{"not a regular file", {SmallFileStatus::NotRegularFile, {}, {}, {}}, 0x20066,
               "# Making a map template",
               "The help file /opt/x/tovel.HLP is not used: it is not a regular file. These are the built-in pages."},
    ChoiceCase{"too large", {SmallFileStatus::TooLarge, {}, {}, {}}, 0x20066, "# Making a map template",
               "The help file /opt/x/tovel.HLP is not used: it is larger than 1024 bytes. These are the built-in pages."},
    ChoiceCase{"unreadable", {SmallFileStatus::Unreadable, {}, "Permission denied", {}}, 0x20066,
               "# Making a map template",
               "The help file /opt/x/tovel.HLP cannot be read (Permission denied). These are the built-in pages."},
    ChoiceCase{"its page, too costly to lay out",
               {SmallFileStatus::Read, "<!-- topic 0x20066 -->\n# Costly\n" + std::string(5000, '*'), {}, {}},
               0x20066, "# Making a map template",
               "The help file /opt/x/tovel.HLP has a page for topic 0x20066 that would take too long to lay out; this is the built-in page."},
    ChoiceCase{"no path: nothing read is used", {SmallFileStatus::Read, kFileWithFormPage, {}, {}},
               0x20066, "# Making a map template",
               "", ""}));
// clang-format on

TEST(HelpPageFormat, TopicLinesAndFieldsLine)
{
    const std::string text = "<!-- topic 0x20066 -->\nform\n"
                             "  <!--   topic   0x3f112   -->  \r\nrange\r\n"
                             "<!-- topic 3F114 -->\nwithout 0x: not a topic line\n"
                             "<!-- fields -->\n";
    EXPECT_EQ(FindHelpPage(text, 0x20066), "form\n");
    EXPECT_EQ(FindHelpPage(text, 0x3F112),
              "range\n<!-- topic 3F114 -->\nwithout 0x: not a topic line\n" + kExpectedFieldTable);
    EXPECT_EQ(FindHelpPage(text, 0x3F110), std::nullopt);
}

// CR, LF and CR LF each end a line, as in Markdown, also mixed in one file; the page comes out
// with LF. A CR alone is a line end an old editor writes.
TEST(HelpPageFormat, EveryLineEndEndsALine)
{
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        const std::string text = "<!-- topic 0x20066 -->" + end + "form" + end + "two" + end +
                                 "<!-- topic 0x3F112 -->" + end + "<!-- fields -->" + end;
        EXPECT_EQ(FindHelpPage(text, 0x20066), "form\ntwo\n") << testing::PrintToString(end);
        EXPECT_EQ(FindHelpPage(text, 0x3F112), kExpectedFieldTable) << testing::PrintToString(end);
    }
    const std::string mixed = "<!-- topic 0x20066 -->\ra\r\n\r\nb\n<!-- topic 0x3F112 -->\rc";
    EXPECT_EQ(FindHelpPage(mixed, 0x20066), "a\n\nb\n");
    EXPECT_EQ(FindHelpPage(mixed, 0x3F112), "c\n");
}

// A file saved by an editor that starts it with a byte-order mark.
TEST(HelpPageFormat, ByteOrderMarkBeforeTheFirstTopicLine)
{
    const std::string text =
        "\xEF\xBB\xBF<!-- topic 0x20066 -->\nform\n<!-- topic 0x3F112 -->\nrange\n";
    EXPECT_EQ(FindHelpPage(text, 0x20066), "form\n");
    EXPECT_EQ(FindHelpPage(text, 0x3F112), "range\n");
    EXPECT_EQ(FindHelpPage("\xEF\xBB\xBF# No topic lines\n", 0x3F112), "# No topic lines\n");
}

// A page stops growing past the length it may have, however many fields lines it holds.
TEST(HelpPageFormat, ExpansionStopsPastTheLimit)
{
    std::string text = "<!-- topic 0x20066 -->\n";
    for (int i = 0; i < 65536; ++i)
        text += "<!-- fields -->\n";
    const std::optional<std::string> page = FindHelpPage(text, 0x20066, 4096);
    ASSERT_TRUE(page);
    EXPECT_GT(page->size(), 4096u);
    EXPECT_LE(page->size(), 4096u + kExpectedFieldTable.size());
}

TEST(HelpPageFormat, Links)
{
    EXPECT_EQ(TopicOfLink("topic:0x3F112"), 0x3F112u);
    EXPECT_EQ(TopicOfLink("topic:0x20066"), kFormHelpTopic);
    EXPECT_EQ(TopicOfLink("topic:0X3f112"), 0x3F112u);
    EXPECT_EQ(TopicOfLink("topic:3F112"), std::nullopt);
    EXPECT_EQ(TopicOfLink("topic:0x"), std::nullopt);
    EXPECT_EQ(TopicOfLink("topic:0x123456789"), std::nullopt);
    EXPECT_EQ(TopicOfLink("https://example.invalid/"), std::nullopt);
    EXPECT_EQ(TopicName(0x20066), "0x20066");
}

// The ranges reach the pages from the field table, so that no number is written twice.
TEST(BuiltInHelpPages, FormPageNamesEveryFieldWithWhatItAccepts)
{
    const std::optional<std::string> page = FindHelpPage(BuiltInPages(), kFormHelpTopic);
    ASSERT_TRUE(page);
    // The cells as they read once Markdown's escapes are taken away.
    std::string unescaped;
    for (std::size_t i = 0; i < page->size(); ++i) {
        if ((*page)[i] == '\\' && i + 1 < page->size())
            ++i;
        unescaped += (*page)[i];
    }
    for (const form::FieldTemplate& field : form::kFields) {
        const std::string row =
            "| " + std::string(field.label) + " | " + DescribeField(field) + " | ";
        EXPECT_NE(unescaped.find(row), std::string::npos) << field.label << " has no row";
    }
    EXPECT_NE(page->find("| NAME | text of at most 12 letters; accented letters such as \u00e9 "
                         "count as two, Japanese and Chinese as three | test course |"),
              std::string::npos);
    EXPECT_NE(page->find("| LEVEL | whole number from 1 to 5 | 3 |"), std::string::npos);
    EXPECT_NE(page->find("| FILE NAME | path of the file to write | (empty) |"), std::string::npos);
}

TEST(BuiltInHelpPages, EveryLinkLeadsToAPage)
{
    const std::string pages = BuiltInPages();
    const std::regex link("\\]\\(([^)]*)\\)");
    int links = 0;
    for (auto it = std::sregex_iterator(pages.begin(), pages.end(), link);
         it != std::sregex_iterator(); ++it, ++links) {
        const std::optional<unsigned> topic = TopicOfLink((*it)[1].str());
        ASSERT_TRUE(topic) << (*it)[1] << " is not a topic link";
        EXPECT_TRUE(FindHelpPage(pages, *topic)) << (*it)[1] << " leads to no page";
    }
    EXPECT_GE(links, 5);
}

// F1 shows a check message's page while the message is open, when no field has the cursor: the
// page says so, and which field gets it once the message has closed, never "the field the cursor
// is in now".
TEST(BuiltInHelpPages, MessagePagesSayWhereTheCursorIsWhileTheyAreRead)
{
    for (const unsigned topic : {0x3F110u, 0x3F112u, 0x3F114u}) {
        std::optional<std::string> page = FindHelpPage(BuiltInPages(), topic);
        ASSERT_TRUE(page) << TopicName(topic);
        std::replace(page->begin(), page->end(), '\n', ' ');
        EXPECT_NE(page->find("While the message is open no field has the cursor"),
                  std::string::npos)
            << TopicName(topic);
        EXPECT_NE(page->find("press **OK** in the message, and the field to"), std::string::npos)
            << TopicName(topic);
        EXPECT_EQ(page->find("cursor is in now"), std::string::npos) << TopicName(topic);
    }
}

// The built-in pages leave most of the budget to a help file's pages.
TEST(BuiltInHelpPages, UseAQuarterOfThePageBudgetAtMost)
{
    for (const unsigned topic : {0x20066u, 0x3F110u, 0x3F112u, 0x3F114u, 0x3F107u}) {
        const std::optional<std::string> page = FindHelpPage(BuiltInPages(), topic);
        ASSERT_TRUE(page) << TopicName(topic);
        const PageCost cost = EstimatePageCost(*page);
        EXPECT_LE(cost.bytes, kPageBudget.bytes / 4) << TopicName(topic);
        EXPECT_LE(cost.longestWord, kPageBudget.longestWord / 4) << TopicName(topic);
        EXPECT_LE(cost.pieceWork, kPageBudget.pieceWork / 4) << TopicName(topic);
        EXPECT_LE(cost.structureWork, kPageBudget.structureWork / 4) << TopicName(topic);
        EXPECT_LE(cost.tableCells, kPageBudget.tableCells / 4) << TopicName(topic);
    }
}

// ---------------------------------------------------------------------------------------
// The page budget: what the estimate counts, each next to its limit.

std::string Repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A table with a head of columns + 1 bars and rows lines below it.
std::string Table(std::size_t columns, std::size_t rows, const std::string& row)
{
    return Repeated("| a ", columns) + "|\n" + Repeated("|---", columns) + "|\n" +
           Repeated(row, rows);
}

struct BudgetCase
{
    const char* name;
    std::string page;
    bool fits;
};

void PrintTo(const BudgetCase& c, std::ostream* out)
{
    *out << c.name;
}

class PageBudget : public ::testing::TestWithParam<BudgetCase>
{
};

TEST_P(PageBudget, LetsThroughOnlyPagesThatLayOutAtOnce)
{
    EXPECT_EQ(FitsPageBudget(EstimatePageCost(GetParam().page)), GetParam().fits);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pages, PageBudget, ::testing::Values(
    BudgetCase{"the form's built-in page", *FindHelpPage(BuiltInPages(), 0x20066), true},
    // Length: 64 KiB.
    BudgetCase{"paragraphs up to the length", Repeated("word word word\n\n", 4096), true},
    BudgetCase{"one byte longer", Repeated("word word word\n\n", 4096) + "x", false},
    // A word too long for a line: 4 KiB at most.
    BudgetCase{"the longest word", std::string(4096, 'a'), true},
    BudgetCase{"a byte longer", std::string(4097, 'a'), false},
    BudgetCase{"the same with a space in it", std::string(2000, 'a') + " " + std::string(2097, 'a'), true},
    // Pieces times length, paragraph by paragraph.
    BudgetCase{"emphases in one paragraph", Repeated("*a* ", 1000), false},
    BudgetCase{"the same, a paragraph each", Repeated("*a*\n\n", 1000), true},
    BudgetCase{"lines of one paragraph", Repeated("word word\n", 700), false},
    BudgetCase{"CR line ends: lines of one paragraph", Repeated("word word\r", 700), false},
    BudgetCase{"CR line ends: a paragraph each", Repeated("*a*\r\r", 1000), true},
    BudgetCase{"CR LF line ends: a paragraph each", Repeated("*a*\r\n\r\n", 1000), true},
    BudgetCase{"NULs, a piece each", Repeated(std::string("a\0", 2), 2000), false},
    BudgetCase{"blanks made of spaces, tabs and CRs end a paragraph", Repeated("*a*\n \t\r\n", 1000), true},
    // Table rows and list items times the length.
    BudgetCase{"a loose list", Repeated("- x\n\n", 2000), false},
    BudgetCase{"a shorter one", Repeated("- x\n\n", 500), true},
    BudgetCase{"list items in quotes", Repeated("> 1. x\n\n", 2000), false},
    BudgetCase{"lists nested on one line", Repeated("- ", 2000) + "x", false},
    BudgetCase{"dashes and numbers that start no list",
               Repeated("-x\n\n", 1000) + Repeated("2024 was\n\n", 600), true},
    // Table cells: as many as the widest line has columns, on every line.
    BudgetCase{"four lines of a hundred columns", Table(100, 2, Repeated("|", 101) + "\n"), true},
    BudgetCase{"six lines of a hundred columns", Table(100, 4, Repeated("|", 101) + "\n"), false},
    BudgetCase{"rows without a bar have cells too", Table(100, 4, "x\n"), false},
    BudgetCase{"a thousand field tables", Repeated(kExpectedFieldTable, 1000), false}));
// clang-format on

// ---------------------------------------------------------------------------------------
// Reading the help file

struct ReadCase
{
    const char* kind;
    SmallFileStatus status;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.kind;
}

class HelpFileRead : public ::testing::TestWithParam<ReadCase>
{
protected:
    test::TemporaryDirectory dir;
};

// Makes the kind of file the case names at path; returns what a read must give as text.
std::string Make(const std::string& kind, const std::string& path)
{
    const auto write = [&path](const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
        return content;
    };
    if (kind == "text")
        return write("<!-- topic 0x20066 -->\n# Form\n");
    if (kind == "empty")
        return write("");
    if (kind == "largest")
        return write(std::string(kLimit, 'h'));
    if (kind == "one byte too large")
        write(std::string(kLimit + 1, 'h'));
    else if (kind == "FIFO") // opening it without O_NONBLOCK would wait for a writer
        ::mkfifo(path.c_str(), 0600);
    else if (kind == "link to an endless device")
        std::filesystem::create_symlink("/dev/zero", path);
    else if (kind == "link to a kernel file") // regular to stat, but the kernel's, not a file
        std::filesystem::create_symlink("/proc/self/status", path);
    else if (kind == "folder")
        std::filesystem::create_directory(path);
    else if (kind == "dangling link")
        std::filesystem::create_symlink(path + ".gone", path);
    else if (kind == "link loop") // refused by the system, also for the superuser
        std::filesystem::create_symlink(path, path);
    return {};
}

TEST_P(HelpFileRead, StatusAndText)
{
    const ReadCase& c = GetParam();
    const std::string path = dir / "tovel.HLP";
    const std::string expected = Make(c.kind, path);
    const SmallFileResult result = platform::ReadSmallRegularFile(path, kLimit);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.text, expected);
    EXPECT_EQ(result.systemText.empty(), c.status != SmallFileStatus::Unreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HelpFileRead,
    ::testing::Values(ReadCase{"text", SmallFileStatus::Read},
                      ReadCase{"empty", SmallFileStatus::Read},
                      ReadCase{"largest", SmallFileStatus::Read},
                      ReadCase{"missing", SmallFileStatus::Missing},
                      ReadCase{"dangling link", SmallFileStatus::Missing},
                      ReadCase{"one byte too large", SmallFileStatus::TooLarge},
                      ReadCase{"FIFO", SmallFileStatus::NotRegularFile},
                      ReadCase{"link to an endless device", SmallFileStatus::NotRegularFile},
                      ReadCase{"link to a kernel file", SmallFileStatus::NotRegularFile},
                      ReadCase{"folder", SmallFileStatus::NotRegularFile},
                      ReadCase{"link loop", SmallFileStatus::Unreadable}));

} // namespace
} // namespace tovel
