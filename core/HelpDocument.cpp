/*
 * Reads help Markdown line by line into blocks, keeping state across lines: an open HTML comment,
 * an open code fence, the paragraph or list item being gathered, and the row count of the current
 * table. A paragraph or list item becomes a block only when a blank line, another kind of line or
 * the end of the text closes it. InlineReader turns the text of a block, a heading or a cell into
 * runs, toggling strong and emphasis as it meets their marks and reading link text again with the
 * link's target set.
 */
#include "HelpDocument.h"

#include "MarkdownLines.h"

#include <cctype>

namespace tovel {
namespace {

// Only spaces and tabs are trimmed; a line of nothing else gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A tab counts as four columns, so "\t  - x" has indent 6 and, at list level 3, is nested three
// deep.
std::size_t Indent(std::string_view line)
{
    std::size_t indent = 0;
    for (const char c : line) {
        if (c == ' ')
            ++indent;
        else if (c == '\t')
            indent += 4;
        else
            break;
    }
    return indent;
}

// The heading level of a line ("## Keys" is 2), 0 for none.
int HeadingLevel(std::string_view line)
{
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#')
        ++hashes;
    // The hashes must be followed by a space or the line's end: "#x" and seven hashes are no
    // heading, while "#" alone is a level 1 heading.
    if (hashes == 0 || hashes > 6 || (hashes < line.size() && line[hashes] != ' '))
        return 0;
    return static_cast<int>(hashes);
}

// Where a list item's text starts in a line that starts one ("- x", "2. x"), else npos.
std::size_t ListItemText(std::string_view trimmed)
{
    if (trimmed.size() >= 2 && (trimmed[0] == '-' || trimmed[0] == '*' || trimmed[0] == '+') &&
        trimmed[1] == ' ')
        return 2;
    // An ordered item takes up to nine digits, then "." or ")" and a space: "10. x" gives 4, "1.x"
    // gives npos.
    std::size_t digits = 0;
    while (digits < trimmed.size() && digits < 9 &&
           std::isdigit(static_cast<unsigned char>(trimmed[digits])))
        ++digits;
    if (digits > 0 && digits + 1 < trimmed.size() &&
        (trimmed[digits] == '.' || trimmed[digits] == ')') && trimmed[digits + 1] == ' ')
        return digits + 2;
    return std::string_view::npos;
}

// A row of nothing but bars, dashes, colons and blanks with at least one dash, such as
// "|---|:-:|".
bool IsTableSeparator(std::string_view trimmed)
{
    return trimmed.find_first_not_of("|-: \t") == std::string_view::npos &&
           trimmed.find('-') != std::string_view::npos;
}

// The cells of a table row, split at "|" that no backslash escapes.
std::vector<std::vector<HelpRun>> Cells(std::string_view row)
{
    if (!row.empty() && row.front() == '|')
        row.remove_prefix(1);
    // A closing "|" escaped as "\|" belongs to the last cell and stays.
    if (!row.empty() && row.back() == '|' && (row.size() < 2 || row[row.size() - 2] != '\\'))
        row.remove_suffix(1);
    std::vector<std::vector<HelpRun>> cells;
    std::size_t start = 0;
    // The loop runs one past the end so that the last cell is pushed; a backslash skips the
    // character after it, so "\|" does not split, and the escape is left in the text for
    // ReadInline to resolve.
    for (std::size_t i = 0; i <= row.size(); ++i) {
        if (i < row.size() && row[i] == '\\') {
            ++i;
            continue;
        }
        if (i == row.size() || row[i] == '|') {
            cells.push_back(ReadInline(Trimmed(row.substr(start, i - start))));
            start = i + 1;
        }
    }
    return cells;
}

bool IsPunctuation(char c)
{
    return std::ispunct(static_cast<unsigned char>(c)) != 0;
}

// Appends to the caller's vector; strong and emphasis persist for the reader's whole life, through
// link text as well, so an unclosed "**" stays on to the end of the text.
class InlineReader final
{
public:
    explicit InlineReader(std::vector<HelpRun>& runs) : m_runs(runs) {}

    void Read(std::string_view text, const std::string& link)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // Only punctuation can be escaped; "\a" stays as both characters.
            if (c == '\\' && i + 1 < text.size() && IsPunctuation(text[i + 1])) {
                Put(text[++i], link);
            } else if (c == '`') {
                // A backtick without a closing one is plain text; a code run keeps the current
                // style and link, and Put never extends it.
                const std::size_t close = text.find('`', i + 1);
                if (close == std::string_view::npos) {
                    Put(c, link);
                    continue;
                }
                HelpRun run = Style(link);
                run.code = true;
                run.text = std::string(text.substr(i + 1, close - i - 1));
                m_runs.push_back(std::move(run));
                i = close;
            } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
                m_strong = !m_strong;
                ++i;
            } else if (c == '*') {
                m_emphasis = !m_emphasis;
            } else if (c == '[' && link.empty() && ReadLink(text, i)) {
                continue;
            } else {
                Put(c, link);
            }
        }
    }

private:
    // A link "[text](target)" at text[i]; moves i to its last character.
    bool ReadLink(std::string_view text, std::size_t& i)
    {
        // Brackets are counted, so "[a [b] c](x)" closes at the "]" after c; a backslash skips the
        // character after it.
        int depth = 0;
        std::size_t close = std::string_view::npos;
        for (std::size_t k = i; k < text.size(); ++k) {
            if (text[k] == '\\') {
                ++k;
            } else if (text[k] == '[') {
                ++depth;
            } else if (text[k] == ']' && --depth == 0) {
                close = k;
                break;
            }
        }
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != '(')
            return false;
        // The target ends at the first ")": "[a](b(c))" leads to "b(c" and leaves the last ")" as
        // text.
        const std::size_t end = text.find(')', close + 2);
        if (end == std::string_view::npos)
            return false;
        std::string target(Trimmed(text.substr(close + 2, end - close - 2)));
        // An empty link means plain text, so an empty target still gets a value to keep the run a
        // link.
        if (target.empty())
            target = "#";
        Read(text.substr(i + 1, close - i - 1), target);
        i = end;
        return true;
    }

    HelpRun Style(const std::string& link) const
    {
        HelpRun run;
        run.strong = m_strong;
        run.emphasis = m_emphasis;
        run.link = link;
        return run;
    }

    void Put(char c, const std::string& link)
    {
        // A run is extended only while its style and link match and it is not code; otherwise a
        // new run starts.
        if (m_runs.empty() || m_runs.back().code || m_runs.back().strong != m_strong ||
            m_runs.back().emphasis != m_emphasis || m_runs.back().link != link)
            m_runs.push_back(Style(link));
        m_runs.back().text += c;
    }

    std::vector<HelpRun>& m_runs;
    bool m_strong = false;
    bool m_emphasis = false;
};

} // namespace

// A fresh reader per call, so an unclosed style never carries from one block or cell into the
// next.
std::vector<HelpRun> ReadInline(std::string_view text)
{
    std::vector<HelpRun> runs;
    InlineReader(runs).Read(text, {});
    return runs;
}

std::vector<HelpBlock> ReadHelpMarkdown(std::string_view markdown)
{
    std::vector<HelpBlock> blocks;
    std::string paragraph; // the lines of the paragraph or list item being read
    HelpBlockKind paragraphKind = HelpBlockKind::Paragraph;
    int listLevel = 0;
    bool inCode = false;
    bool inComment = false;
    std::string code;
    // Reset at each blank line, so the first row after one is a table head again.
    std::size_t tableRow = 0; // rows of the table being read
    // Makes nothing of an empty paragraph, and always sets the kind back to Paragraph so that the
    // next lines start a paragraph.
    const auto endParagraph = [&] {
        if (!paragraph.empty()) {
            HelpBlock block;
            block.kind = paragraphKind;
            block.level = paragraphKind == HelpBlockKind::ListItem ? listLevel : 0;
            block.runs = ReadInline(paragraph);
            blocks.push_back(std::move(block));
        }
        paragraph.clear();
        paragraphKind = HelpBlockKind::Paragraph;
    };
    ForEachMarkdownLine(markdown, [&](std::string_view line) {
        const std::string_view trimmed = Trimmed(line);
        // The lines of a comment are skipped up to and including the one holding "-->"; any text
        // after it on that line is dropped.
        if (inComment) {
            inComment = trimmed.find("-->") == std::string_view::npos;
            return;
        }
        // Code lines are kept untrimmed, each ended by LF; any line starting with ``` after blanks
        // closes the block, and an opening fence's info text is ignored.
        if (inCode) {
            if (StartsWith(trimmed, "```")) {
                HelpBlock block;
                block.kind = HelpBlockKind::Code;
                block.runs.push_back({code, false, false, true, {}});
                blocks.push_back(std::move(block));
                code.clear();
                inCode = false;
            } else {
                code.append(line).append(1, '\n');
            }
            return;
        }
        if (trimmed.empty()) {
            endParagraph();
            tableRow = 0;
            return;
        }
        if (StartsWith(trimmed, "<!--")) {
            endParagraph();
            // A comment closed on its own line ends there; the search starts after "<!--" so that
            // "<!-->" does not count as closed.
            inComment = trimmed.find("-->", 4) == std::string_view::npos;
            return;
        }
        if (StartsWith(trimmed, "```")) {
            endParagraph();
            inCode = true;
            return;
        }
        if (const int level = HeadingLevel(trimmed)) {
            endParagraph();
            HelpBlock block;
            block.kind = HelpBlockKind::Heading;
            block.level = level;
            block.runs = ReadInline(Trimmed(trimmed.substr(static_cast<std::size_t>(level))));
            blocks.push_back(std::move(block));
            return;
        }
        // Any line starting with "|" is a table row; the separator row is skipped without being
        // counted, so the row before it stays the head.
        if (trimmed.front() == '|') {
            endParagraph();
            if (IsTableSeparator(trimmed))
                return;
            HelpBlock block;
            block.kind = HelpBlockKind::TableRow;
            block.level = tableRow++ == 0 ? 1 : 0;
            block.cells = Cells(trimmed);
            blocks.push_back(std::move(block));
            return;
        }
        if (const std::size_t text = ListItemText(trimmed); text != std::string_view::npos) {
            endParagraph();
            paragraphKind = HelpBlockKind::ListItem;
            // Two columns of indent make one level: "    - x" is at level 2.
            listLevel = static_cast<int>(Indent(line) / 2);
            paragraph = std::string(trimmed.substr(text));
            return;
        }
        // Any other line continues the open paragraph or list item, joined with a space.
        if (!paragraph.empty())
            paragraph += ' ';
        paragraph += trimmed;
    });
    // A code block left open at the end is kept only if it holds any lines.
    endParagraph();
    if (inCode && !code.empty())
        blocks.push_back({HelpBlockKind::Code, 0, {{code, false, false, true, {}}}, {}});
    return blocks;
}

} // namespace tovel
