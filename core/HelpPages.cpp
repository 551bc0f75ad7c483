/*
 * Finds a topic's page in a help text by its topic comment lines and expands each fields line into
 * a table built from the form's fields and the defaults of a fresh CMapSettings. ChooseHelpPage
 * tries the help file first, accepts its page only within the page budget, then falls back to the
 * built-in pages and finally to the form's page, building a note that says where the page came
 * from or why the file was passed over. FindHelpPage reads the text twice: once to learn whether
 * it has any topic lines, once to collect the page.
 */
#include "HelpPages.h"

#include "AppRun.h"
#include "FieldDescription.h"
#include "FormTemplate.h"
#include "HelpPageCost.h"
#include "HelpStrings.h"
#include "MapSettings.h"
#include "MarkdownLines.h"
#include "MessageBox.h"

#include <charconv>
#include <cstdio>

namespace tovel {
namespace {

constexpr std::string_view kTopicLinkScheme = "topic:";

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// "0x3F112" (either case) as a number; nothing for anything else, or a number beyond 32 bits.
std::optional<unsigned> ParseTopic(std::string_view text)
{
    // "0x" alone is too short; from_chars fails on a number beyond unsigned, and stop != end
    // rejects anything after the digits.
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    const char* const end = text.data() + text.size();
    unsigned value = 0;
    const auto [stop, error] = std::from_chars(text.data() + 2, end, value, 16);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The content of a line "<!-- WORDS -->", without the comment marks; nothing for other lines.
std::optional<std::string_view> CommentLine(std::string_view line)
{
    line = Trimmed(line);
    constexpr std::string_view kOpen = "<!--";
    constexpr std::string_view kClose = "-->";
    // The line must hold both marks without their overlapping, at least "<!---->"; anything before
    // or after them makes it no comment line.
    if (line.size() < kOpen.size() + kClose.size() || line.substr(0, kOpen.size()) != kOpen ||
        line.substr(line.size() - kClose.size()) != kClose)
        return std::nullopt;
    return Trimmed(line.substr(kOpen.size(), line.size() - kOpen.size() - kClose.size()));
}

// The topic a line starts, if it is a topic line.
std::optional<unsigned> TopicLine(std::string_view line)
{
    const std::optional<std::string_view> comment = CommentLine(line);
    constexpr std::string_view kWord = "topic";
    // "topic" must be followed by a space: "topics 0x1" and "topic0x1" start no page.
    if (!comment || comment->substr(0, kWord.size()) != kWord || comment->size() == kWord.size() ||
        (*comment)[kWord.size()] != ' ')
        return std::nullopt;
    return ParseTopic(Trimmed(comment->substr(kWord.size())));
}

bool IsFieldsLine(std::string_view line)
{
    const std::optional<std::string_view> comment = CommentLine(line);
    return comment && *comment == "fields";
}

// Calls each(line, topic-it-starts) for every line of text, the line without its line end.
template <typename Each> void ForEachLine(std::string_view text, Each each)
{
    ForEachMarkdownLine(text, [&](std::string_view line) { each(line, TopicLine(line)); });
}

// A text as one Markdown table cell: characters with a meaning there are escaped.
std::string Cell(std::string_view text)
{
    std::string cell;
    for (const char c : text) {
        // Each character with a meaning in Markdown gets a backslash: "1-9" becomes "1\-9".
        if (std::string_view("\\`*_{}[]<>()#+-.!|").find(c) != std::string_view::npos)
            cell += '\\';
        cell += c;
    }
    return cell;
}

// No path or a missing file gives no note; a read file names itself, and each failure says why,
// with the size limit or the system's text.
std::string FileNote(const platform::SmallFileResult& helpFile, std::string_view path,
                     std::size_t maxBytes)
{
    if (path.empty())
        return {};
    switch (helpFile.status) {
    case platform::SmallFileStatus::Read:
        return FillMessage(strings::kHelpFromFile, path);
    case platform::SmallFileStatus::Missing:
        return {};
    case platform::SmallFileStatus::NotRegularFile:
        return FillMessage(strings::kHelpFileNotRegular, path);
    case platform::SmallFileStatus::TooLarge:
        return FillMessage(strings::kHelpFileTooLarge, path, std::to_string(maxBytes));
    case platform::SmallFileStatus::Unreadable:
        return FillMessage(strings::kHelpFileUnreadable, path, helpFile.systemText);
    }
    return {};
}

} // namespace

std::string TopicName(unsigned topic)
{
    char text[16];
    // At least five uppercase hex digits, so 0x20066 reads as the pages write it; 16 bytes hold
    // any 32-bit value.
    std::snprintf(text, sizeof text, "0x%05X", topic);
    return text;
}

std::optional<unsigned> TopicOfLink(std::string_view link)
{
    // The scheme is matched exactly, unlike the "x" of the number, which may be either case.
    if (link.substr(0, kTopicLinkScheme.size()) != kTopicLinkScheme)
        return std::nullopt;
    return ParseTopic(link.substr(kTopicLinkScheme.size()));
}

std::optional<std::string> FindHelpPage(std::string_view helpText, unsigned topic,
                                        std::size_t maxBytes)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (helpText.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        helpText.remove_prefix(kByteOrderMark.size());
    bool anyTopicLine = false;
    ForEachLine(helpText, [&](std::string_view, std::optional<unsigned> starts) {
        anyTopicLine = anyTopicLine || starts.has_value();
    });
    // With no topic line, the whole text is the page and counts as found for every topic.
    bool inPage = !anyTopicLine;
    bool found = !anyTopicLine;
    std::string page;
    std::string fields; // made on the first fields line
    // Topic lines are never copied; a topic that appears twice gets both sections, one after the
    // other. The size is checked before each line, so the page may end up to one line longer than
    // maxBytes. The field table is built once and reused for each fields line.
    ForEachLine(helpText, [&](std::string_view line, std::optional<unsigned> starts) {
        if (starts) {
            inPage = *starts == topic;
            found = found || inPage;
        } else if (inPage && page.size() <= maxBytes) {
            if (!IsFieldsLine(line)) {
                page.append(line).append(1, '\n');
                return;
            }
            if (fields.empty())
                fields = FieldTable();
            page += fields;
        }
    });
    // A topic line with nothing under it still counts as found and gives an empty page.
    if (!found)
        return std::nullopt;
    return page;
}

std::string FieldTable()
{
    const CMapSettings defaults;
    // The head comes from the strings, then a separator for three columns; an empty default is
    // shown as kHelpEmptyDefault.
    std::string table = "\n" + std::string(strings::kHelpFieldColumns) + "\n|---|---|---|\n";
    for (const form::FieldTemplate& field : form::kFields) {
        const std::string value = FieldTextFor(defaults, field.id);
        table += "| " + Cell(field.label) + " | " + Cell(DescribeField(field)) + " | " +
                 (value.empty() ? std::string(strings::kHelpEmptyDefault) : Cell(value)) + " |\n";
    }
    return table + "\n";
}

HelpPage ChooseHelpPage(const platform::SmallFileResult& helpFile, std::string_view helpFilePath,
                        std::size_t maxHelpFileBytes, std::string_view builtInPages, unsigned topic)
{
    HelpPage page;
    page.note = FileNote(helpFile, helpFilePath, maxHelpFileBytes);
    if (!helpFilePath.empty() && helpFile.status == platform::SmallFileStatus::Read) {
        // Read only up to the budget's bytes: a longer page stops growing there and then fails
        // FitsPageBudget, since its size is past that limit.
        std::optional<std::string> fromFile = FindHelpPage(helpFile.text, topic, kPageBudget.bytes);
        if (fromFile && FitsPageBudget(EstimatePageCost(*fromFile))) {
            page.markdown = std::move(*fromFile);
            return page;
        }
        // A file that was read but not used replaces the note: too costly where the topic was
        // there, else lacking the topic.
        page.note =
            FillMessage(fromFile ? strings::kHelpFilePageTooCostly : strings::kHelpFileLacksTopic,
                        helpFilePath, TopicName(topic));
    }
    // Built-in pages are read without a size limit.
    if (std::optional<std::string> builtIn = FindHelpPage(builtInPages, topic)) {
        page.markdown = std::move(*builtIn);
        return page;
    }
    // The unknown topic is added after any note about the file; the form's page is shown instead,
    // or nothing where the built-in pages lack it.
    if (!page.note.empty())
        page.note += ' ';
    page.note += FillMessage(strings::kHelpUnknownTopic, TopicName(topic));
    page.markdown = FindHelpPage(builtInPages, kFormHelpTopic).value_or(std::string());
    return page;
}

} // namespace tovel
