#pragma once
// A help page's Markdown read into what a front-end without a Markdown engine of its own shows:
// headings, paragraphs, list items, code blocks and table rows, each a run of texts with their
// emphasis and links. What the pages use, read the way Markdown reads it; HTML comments are left
// out and any other HTML stays text, as the Qt front-end shows it.

#include <string>
#include <string_view>
#include <vector>

namespace tovel {

struct HelpRun
{
    std::string text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    std::string link; // where it leads ("topic:0x3F110"); empty for plain text
};

enum class HelpBlockKind
{
    Heading,   // level 1 to 6
    Paragraph, // its lines joined by spaces
    ListItem,  // level: how deeply nested, from 0
    Code,      // one run, its lines as written, ended by LF
    TableRow,  // cells; level 1 for the table's head
};

struct HelpBlock
{
    HelpBlockKind kind = HelpBlockKind::Paragraph;
    int level = 0;
    std::vector<HelpRun> runs;               // all but table rows
    std::vector<std::vector<HelpRun>> cells; // table rows
};

std::vector<HelpBlock> ReadHelpMarkdown(std::string_view markdown);

// The runs of one line of inline Markdown: emphasis, code, links and escapes.
std::vector<HelpRun> ReadInline(std::string_view text);

} // namespace tovel
