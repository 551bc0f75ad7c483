#pragma once
// The lines of a Markdown text, as Markdown counts them: CR, LF and CR LF each end one. A help
// file saved with CR alone must find its topic lines and be costed line by line as the
// toolkit's import will read it.

#include <cstddef>
#include <string_view>

namespace tovel {

// Calls each(line) for every line of text, the line without its end. A text that ends with a
// line end has no empty line after it.
template <typename Each> void ForEachMarkdownLine(std::string_view text, Each each)
{
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        each(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crLf ? 2 : 1));
    }
}

} // namespace tovel
