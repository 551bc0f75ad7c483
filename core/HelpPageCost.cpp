#include "HelpPageCost.h"

#include "MarkdownLines.h"

#include <algorithm>

namespace tovel {
namespace {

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
        if (at != line.size() && line[at] != ' ' && line[at] != '\t')
            break;
        ++items;
    }
    return items;
}

} // namespace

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
    const auto eachLine = [&](std::string_view line) {
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            endParagraph();
            return;
        }
        ++lines;
        ++pieces;
        length += line.size() + 1;
        std::uint64_t bars = 0;
        std::size_t word = 0;
        for (const char c : line) {
            word = c == ' ' || c == '\t' ? 0 : word + 1;
            cost.longestWord = std::max(cost.longestWord, word);
            // Every character that can open or close a piece of its own: emphasis, code, links
            // and images, autolinks (":", "@", "."), escapes and entities, tables, and a NUL,
            // which the import takes as a piece of its own.
            if (c == '\0' ||
                std::string_view("\\&*_`<>[]!()~|:@.").find(c) != std::string_view::npos)
                ++pieces;
            if (c == '|')
                ++bars;
            if (c == '\t')
                length += 3; // may become up to four spaces
        }
        widestRow = std::max(widestRow, bars);
        listItems += ListItemsStarted(line);
    };
    ForEachMarkdownLine(markdown, eachLine);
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

} // namespace tovel
