#include "HelpPages.h"

#include "AccessibleText.h"
#include "AppRun.h"
#include "DataExchange.h"
#include "FormTemplate.h"
#include "HelpStrings.h"
#include "MapSettings.h"
#include "MessageBox.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace tovel {
namespace {

constexpr std::string_view kTopicLinkScheme = "topic:";

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// "0x3F112" (either case) as a number; nothing for anything else, or a number beyond 32 bits.
std::optional<unsigned> ParseTopic(std::string_view text)
{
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

// Calls each(line, topic-it-starts) for every line of text, the line without its LF.
template <typename Each> void ForEachLine(std::string_view text, Each each)
{
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        each(line, TopicLine(line));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// How many list items a line can start: "- ", "* ", "+ ", or up to nine digits and "." or ")",
// each followed by a blank or the line's end, after blanks and quote marks. "- - x" starts two,
// one in the other.
std::uint64_t ListItemsStarted(std::string_view line)
{
    std::uint64_t items = 0;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t>", at)) != std::string_view::npos) {
        if (line[at] == '-' || line[at] == '*' || line[at] == '+') {
            ++at;
        } else {
            const std::size_t digits = line.find_first_not_of("0123456789", at);
            if (digits == at || digits == std::string_view::npos || digits - at > 9 ||
                (line[digits] != '.' && line[digits] != ')'))
                break;
            at = digits + 1;
        }
        if (at != line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
            break;
        ++items;
    }
    return items;
}

// A text as one Markdown table cell: characters with a meaning there are escaped.
std::string Cell(std::string_view text)
{
    std::string cell;
    for (const char c : text) {
        if (std::string_view("\\`*_{}[]<>()#+-.!|").find(c) != std::string_view::npos)
            cell += '\\';
        cell += c;
    }
    return cell;
}

// The texts the form opens with: the loading exchange's, recorded instead of shown.
class DefaultTexts final : public IExchangeFields, public IMessageRoutine
{
public:
    DefaultTexts()
    {
        CMapSettings defaults;
        UpdateData(*this, *this, false,
                   [&defaults](CDataExchange& dx) { ExchangeMapSettings(dx, defaults); });
    }

    const std::string& Of(int fieldId) const { return m_texts[form::FieldIndex(fieldId)]; }

private:
    std::string FieldText(int fieldId) const override { return Of(fieldId); }
    void SetFieldText(int fieldId, const std::string& text) override
    {
        m_texts[form::FieldIndex(fieldId)] = text;
    }
    void SetFieldEntryLimit(int, int) override {}
    void FocusFieldSelectAll(int) override {}
    int DoMessageBox(std::string_view, unsigned, unsigned) override { return kIdOk; }

    std::array<std::string, form::kFields.size() + 1> m_texts; // the last for an unknown id
};

std::string FileNote(const platform::SmallFileResult& helpFile, std::string_view path,
                     std::size_t maxBytes)
{
    if (path.empty())
        return std::string(strings::kHelpFileUnknown);
    switch (helpFile.status) {
    case platform::SmallFileStatus::Read:
        return FillMessage(strings::kHelpFromFile, path);
    case platform::SmallFileStatus::Missing:
        return FillMessage(strings::kHelpFileMissing, path);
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
    std::snprintf(text, sizeof text, "0x%05X", topic);
    return text;
}

std::optional<unsigned> TopicOfLink(std::string_view link)
{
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
    bool inPage = !anyTopicLine;
    bool found = !anyTopicLine;
    std::string page;
    std::string fields; // made on the first fields line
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
    if (!found)
        return std::nullopt;
    return page;
}

std::string FieldTable()
{
    const DefaultTexts defaults;
    std::string table = "\n" + std::string(strings::kHelpFieldColumns) + "\n|---|---|---|\n";
    for (const form::FieldTemplate& field : form::kFields) {
        const std::string& value = defaults.Of(field.id);
        table += "| " + Cell(field.label) + " | " + Cell(AccessibleDescription(field)) + " | " +
                 (value.empty() ? std::string(strings::kHelpEmptyDefault) : Cell(value)) + " |\n";
    }
    return table + "\n";
}

PageCost EstimatePageCost(std::string_view markdown)
{
    PageCost cost;
    cost.bytes = markdown.size();
    std::uint64_t structureLines = 0;
    // The paragraph being read: the lines since the last blank one. It holds every block the
    // import can make of them, so its pieces and its length bound theirs.
    std::uint64_t lines = 0;
    std::uint64_t pieces = 0;
    std::uint64_t length = 0;
    std::uint64_t listItems = 0;
    std::uint64_t widestRow = 0; // the most "|" in one of its lines
    const auto endParagraph = [&] {
        cost.pieceWork += pieces * length;
        // A table's rows need no "|" of their own once its head has one, and each row has as
        // many cells as the head.
        if (widestRow > 0) {
            structureLines += lines;
            cost.tableCells += lines * (widestRow + 1);
        } else {
            structureLines += listItems;
        }
        lines = pieces = length = listItems = widestRow = 0;
    };
    ForEachLine(markdown, [&](std::string_view line, std::optional<unsigned>) {
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
            endParagraph();
            return;
        }
        ++lines;
        ++pieces;
        length += line.size() + 1;
        std::uint64_t bars = 0;
        std::size_t word = 0;
        for (const char c : line) {
            word = c == ' ' || c == '\t' || c == '\r' ? 0 : word + 1;
            cost.longestWord = std::max(cost.longestWord, word);
            // Every character that can open or close a piece of its own: emphasis, code, links
            // and images, autolinks (":", "@", "."), escapes and entities, tables, a line break
            // (CR) and a NUL, which the import takes as a piece of its own.
            if (c == '\0' ||
                std::string_view("\\&*_`<>[]!()~|:@.\r").find(c) != std::string_view::npos)
                ++pieces;
            if (c == '|')
                ++bars;
            if (c == '\t')
                length += 3; // may become up to four spaces
        }
        widestRow = std::max(widestRow, bars);
        listItems += ListItemsStarted(line);
    });
    endParagraph();
    cost.structureWork = structureLines * markdown.size();
    return cost;
}

bool FitsPageBudget(const PageCost& cost)
{
    return cost.bytes <= kPageBudget.bytes && cost.longestWord <= kPageBudget.longestWord &&
           cost.pieceWork <= kPageBudget.pieceWork &&
           cost.structureWork <= kPageBudget.structureWork &&
           cost.tableCells <= kPageBudget.tableCells;
}

HelpPage ChooseHelpPage(const platform::SmallFileResult& helpFile, std::string_view helpFilePath,
                        std::size_t maxHelpFileBytes, std::string_view builtInPages, unsigned topic)
{
    HelpPage page;
    page.note = FileNote(helpFile, helpFilePath, maxHelpFileBytes);
    if (!helpFilePath.empty() && helpFile.status == platform::SmallFileStatus::Read) {
        std::optional<std::string> fromFile = FindHelpPage(helpFile.text, topic, kPageBudget.bytes);
        if (fromFile && FitsPageBudget(EstimatePageCost(*fromFile))) {
            page.markdown = std::move(*fromFile);
            return page;
        }
        page.note =
            FillMessage(fromFile ? strings::kHelpFilePageTooCostly : strings::kHelpFileLacksTopic,
                        helpFilePath, TopicName(topic));
    }
    if (std::optional<std::string> builtIn = FindHelpPage(builtInPages, topic)) {
        page.markdown = std::move(*builtIn);
        return page;
    }
    page.note += ' ' + FillMessage(strings::kHelpUnknownTopic, TopicName(topic));
    page.markdown = FindHelpPage(builtInPages, kFormHelpTopic).value_or(std::string());
    return page;
}

} // namespace tovel
