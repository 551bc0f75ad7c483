// The documents that repeat a fact say what its source says. tovel(1)'s fields, each entry in
// the form's order opening with what the field accepts and the default the form opens with, in
// the words that the tooltip, the screen reader and the help pages' field table take from the
// same row; the README's field table, which is the help pages' own; the exit statuses that
// tovel(1) and the built-in help list, which are the run's; and the keys, which tovel(1) and the
// built-in help list alike. A range, a default or a status changed in the code and not in a
// document fails here. And tovel(1) is a user's page: the mechanisms behind its promises are in
// docs/design.md, not in it.

#include "AppRun.h"
#include "FieldDescription.h"
#include "FormTemplate.h"
#include "HelpPages.h"
#include "MapSettings.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace tovel {
namespace {

std::string ManPage()
{
    return test::ReadWholeFile(TOVEL_MAN_PAGE);
}

// The built-in help's form page.
std::string FormHelpPage()
{
    return FindHelpPage(test::ReadWholeFile(TOVEL_HELP_PAGES), kFormHelpTopic).value_or("");
}

// A document's part from its heading line up to the next heading of that level: in the manual
// page a ".SH NAME" section, in Markdown a "## Name" section.
std::string Part(const std::string& text, const std::string& heading, const std::string& next)
{
    const std::size_t start = text.find(heading + "\n");
    if (start == std::string::npos)
        return {};
    const std::size_t end = text.find("\n" + next, start + heading.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

std::string Section(const std::string& page, const std::string& name)
{
    return Part(page, ".SH " + name, ".SH ");
}

std::string MarkdownSection(const std::string& page, const std::string& name)
{
    return Part(page, "## " + name, "## ");
}

// The tags of a manual page section's ".TP" entries as they read: ".B 128 + n" reads
// "128 + n", its words kept apart; ".BR Tab \", \" Shift+Tab" reads "Tab, Shift+Tab", its
// arguments run together in alternating fonts.
std::vector<std::string> EntryTags(const std::string& section)
{
    static const std::regex kTag("\n\\.TP\n\\.(BR?) ([^\n]*)");
    static const std::regex kArgument("\"([^\"]*)\"|(\\S+)");
    std::vector<std::string> tags;
    for (auto tag = std::sregex_iterator(section.begin(), section.end(), kTag);
         tag != std::sregex_iterator(); ++tag) {
        const std::string arguments = (*tag)[2];
        const std::string between = (*tag)[1] == "B" ? " " : "";
        std::string text;
        for (auto argument = std::sregex_iterator(arguments.begin(), arguments.end(), kArgument);
             argument != std::sregex_iterator(); ++argument) {
            if (!text.empty())
                text += between;
            text += (*argument)[1].matched ? (*argument)[1].str() : (*argument)[2].str();
        }
        tags.push_back(text);
    }
    return tags;
}

// The first cells of a Markdown table's rows, its heading row and rule left out.
std::vector<std::string> FirstCells(const std::string& section)
{
    static const std::regex kRow("\n\\| ([^|\n]*[^| \n]) *\\|");
    std::vector<std::string> cells;
    for (auto row = std::sregex_iterator(section.begin(), section.end(), kRow);
         row != std::sregex_iterator(); ++row)
        cells.push_back((*row)[1]);
    if (!cells.empty())
        cells.erase(cells.begin()); // the heading row; the rule has no cell of this shape
    return cells;
}

// The statuses a run ends with, as the documents name them, in their order.
std::vector<std::string> ExitStatusNames()
{
    return {std::to_string(kExitWritten), std::to_string(kExitNotWritten),
            std::to_string(kExitWriteFailed), std::to_string(kExitSignalBase) + " + n"};
}

// The signals that end a run with a status of their own, as the documents spell them out.
std::string SignalStatuses()
{
    return "(" + std::to_string(kExitSignalBase + SIGHUP) + " SIGHUP, " +
           std::to_string(kExitSignalBase + SIGINT) + " SIGINT, " +
           std::to_string(kExitSignalBase + SIGTERM) + " SIGTERM)";
}

// Text as the page's source writes it: letters beyond ASCII as roff's escapes for them, which
// render on every output device.
std::string AsRoff(std::string text)
{
    static const std::pair<std::string, std::string> kEscapes[] = {{"\xC3\xA9", "\\('e"}};
    for (const auto& [letter, escape] : kEscapes) {
        for (std::size_t at = text.find(letter); at != std::string::npos;
             at = text.find(letter, at + escape.size()))
            text.replace(at, letter.size(), escape);
    }
    return text;
}

// A field's entry as the page writes it: its label as the tag, then what it accepts as a
// sentence, then its default.
std::string ExpectedEntry(const form::FieldTemplate& field, const std::string& defaultText)
{
    std::string accepts = AsRoff(DescribeField(field));
    accepts[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(accepts[0])));
    return ".TP\n.B " + std::string(field.label) + "\n" + accepts +
           ".\nDefault: " + (defaultText.empty() ? "empty" : defaultText) + ".\n";
}

TEST(ManPage, StatesEveryFieldAsTheFieldTableDoesInTheFormsOrder)
{
    const std::string fields = Section(ManPage(), "FIELDS");
    ASSERT_FALSE(fields.empty()) << "tovel.1 has no FIELDS section";
    const CMapSettings defaults;
    std::size_t previous = 0;
    for (const form::FieldTemplate& field : form::kFields) {
        const std::string entry = ExpectedEntry(field, FieldTextFor(defaults, field.id));
        const std::size_t at = fields.find(entry);
        EXPECT_NE(at, std::string::npos) << "tovel.1 lacks the entry\n" << entry;
        if (at != std::string::npos) {
            EXPECT_GE(at, previous) << field.label << " is out of the form's order";
            previous = at;
        }
    }
}

TEST(ManPage, ListsTheRunsExitStatuses)
{
    const std::string section = Section(ManPage(), "EXIT STATUS");
    EXPECT_EQ(EntryTags(section), ExitStatusNames());
    EXPECT_NE(section.find(SignalStatuses()), std::string::npos)
        << "tovel(1)'s EXIT STATUS lacks " << SignalStatuses();
}

TEST(BuiltInHelpPages, ListsTheRunsExitStatuses)
{
    const std::string section = MarkdownSection(FormHelpPage(), "Exit status");
    EXPECT_EQ(FirstCells(section), ExitStatusNames());
    EXPECT_NE(section.find(SignalStatuses()), std::string::npos)
        << "the help's exit status lacks " << SignalStatuses();
}

TEST(BuiltInHelpPages, ListsTheKeysOfTheManPage)
{
    const std::vector<std::string> keys = EntryTags(Section(ManPage(), "KEYS"));
    ASSERT_FALSE(keys.empty()) << "tovel.1 has no KEYS entries";
    EXPECT_EQ(FirstCells(MarkdownSection(FormHelpPage(), "Keys")), keys);
}

TEST(Readme, ShowsTheHelpPagesFieldTable)
{
    const std::string readme = test::ReadWholeFile(TOVEL_README);
    EXPECT_NE(readme.find(FieldTable()), std::string::npos) << "README.md lacks the field table\n"
                                                            << FieldTable();
}

// A user's page names no system call, lock, window manager's timing or console platform: those
// are how the program keeps its promises, and docs/design.md holds them.
TEST(ManPage, NamesNoneOfTheProgramsInternals)
{
    static const std::regex kInternal(
        "\\b(flock|fcntl|FICLONE|O_TMPFILE|FIEMAP|fallocate|leases?|NFS|KWin|linuxfb|eglfs|"
        "vkkhrdisplay|_NET_[A-Z_]+|/proc/self)\\b");
    const std::string page = ManPage();
    for (auto found = std::sregex_iterator(page.begin(), page.end(), kInternal);
         found != std::sregex_iterator(); ++found)
        ADD_FAILURE() << "tovel.1 names " << found->str();
}

} // namespace
} // namespace tovel
