#pragma once
// The help pages: the format of the help file and of the built-in pages, the page shown for a
// topic, and the line that says where it comes from.
//
// Format: Markdown in UTF-8. A line "<!-- topic 0x20066 -->" starts the page of that topic
// (the number in hexadecimal), which runs up to the next such line; a text without any topic
// line is one page for every topic. A line "<!-- fields -->" stands for the table of the form's
// fields (label, what it accepts, default), made from the field table so that no range is
// written twice. A link to "topic:0x3F112" leads to that topic's page.

#include "platform/SmallRegularFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovel {

// "0x20066": a topic number as the pages and the user see it.
std::string TopicName(unsigned topic);

// The topic a link leads to ("topic:0x3F112"), or nothing for any other link.
std::optional<unsigned> TopicOfLink(std::string_view link);

// The page of a topic in a help text, with its fields lines expanded; nothing when the text
// has topic lines but none for this topic. A byte-order mark before the text is skipped. The
// page stops growing once it is longer than maxBytes, since it is then not shown anyway.
std::optional<std::string> FindHelpPage(std::string_view helpText, unsigned topic,
                                        std::size_t maxBytes = std::string::npos);

// The form's fields as a Markdown table: label, what it accepts, the default it opens with.
std::string FieldTable();

// What laying out a page costs the toolkit, estimated from its Markdown before the toolkit sees
// it. Its import re-reads a paragraph's whole text for every piece it adds to it (a line, an
// emphasis, a link, an escape, even a mark that ends up as plain text), and the whole page for
// every table row and every list item; its layout of a table takes long for every cell. None of
// that has a bound of its own: a page of 20 KB can take a minute. Nor has the layout of a word
// too long for a line, which is broken anywhere only after a search that grows with the word
// and its paragraph. The estimate errs on the high side, so that a page within the budget
// below is shown in well under a second.
struct PageCost
{
    std::size_t bytes = 0;           // the page's length
    std::size_t longestWord = 0;     // the longest run of bytes without a space or line end
    std::uint64_t pieceWork = 0;     // for every paragraph: its pieces times its length
    std::uint64_t structureWork = 0; // the lines that can be table rows or list items, times
                                     // the page's length
    std::uint64_t tableCells = 0;    // the cells its tables can have
};

PageCost EstimatePageCost(std::string_view markdown);

// The most a page from a help file may cost; the built-in pages use a small part of it.
inline constexpr PageCost kPageBudget{64 * 1024, 4096, 4'000'000, 6'000'000, 500};

bool FitsPageBudget(const PageCost& cost);

struct HelpPage
{
    std::string markdown;
    std::string note; // one quiet line: where the page comes from, or why not from the file
};

// The page for a topic: from the help file where it was read and has that topic within the page
// budget, else from the built-in pages; a topic that neither knows gets the form's page. The
// note names the file looked for and, where it was not used, says why. An empty path means
// that there is no help file, since the program's own path is not known.
HelpPage ChooseHelpPage(const platform::SmallFileResult& helpFile, std::string_view helpFilePath,
                        std::size_t maxHelpFileBytes, std::string_view builtInPages,
                        unsigned topic);

} // namespace tovel
