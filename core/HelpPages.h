#pragma once
// The help pages: the format of the help file and of the built-in pages, the page shown for a
// topic, and the line that says where it comes from.
//
// Format: Markdown in UTF-8, whose lines end in CR, LF or CR LF, as in Markdown itself. A line
// "<!-- topic 0x20066 -->" starts the page of that topic (the number in hexadecimal), which
// runs up to the next such line; a text without any topic line is one page for every topic. A
// line "<!-- fields -->" stands for the table of the form's fields (label, what it accepts,
// default), made from the field table so that no range is written twice. A link to
// "topic:0x3F112" leads to that topic's page.

#include "platform/SmallRegularFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovel {

// A help file larger than this is not shown: help text is short, and a file of any size (a link
// to an endless device among them) must not exhaust memory.
inline constexpr std::size_t kMaxHelpFileBytes = 1024 * 1024;

// The fewest average characters a line of the help holds when the room beside the form makes it
// narrower than it would be: below that, lines of two or three words read badly, and the help
// goes over the form instead.
inline constexpr int kReadableColumns = 40;

// "0x20066": a topic number as the pages and the user see it.
std::string TopicName(unsigned topic);

// The topic a link leads to ("topic:0x3F112"), or nothing for any other link.
std::optional<unsigned> TopicOfLink(std::string_view link);

// The page of a topic in a help text, with its fields lines expanded; nothing when the text
// has topic lines but none for this topic. The page's lines end in LF, whatever ended them in
// the text. A byte-order mark before the text is skipped. The page stops growing once it is
// longer than maxBytes, since it is then not shown anyway.
std::optional<std::string> FindHelpPage(std::string_view helpText, unsigned topic,
                                        std::size_t maxBytes = std::string::npos);

// The form's fields as a Markdown table: label, what it accepts, the default it opens with.
std::string FieldTable();

struct HelpPage
{
    std::string markdown;
    // One quiet line: where a page from the help file comes from, or why the file was not
    // used; empty for a built-in page with no help file there.
    std::string note;
};

// The page for a topic: from the help file where it was read and has that topic within the page
// budget, else from the built-in pages; a topic that neither knows gets the form's page. The
// note names the file a page comes from or, where one is there but not used, says why. An empty
// path means that there is no help file, since the program's own path is not known.
HelpPage ChooseHelpPage(const platform::SmallFileResult& helpFile, std::string_view helpFilePath,
                        std::size_t maxHelpFileBytes, std::string_view builtInPages,
                        unsigned topic);

} // namespace tovel
