/*
 * Splits a chooser filter text at each "|" into alternating descriptions and patterns and pairs
 * them into file types, stopping at the first empty description, such as the one the closing "||"
 * leaves.
 */
#include "FileTypeFilter.h"

#include "platform/Platform.h"

namespace tovel {

std::vector<FileType> ParseFileTypeFilter(std::string_view filter)
{
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < filter.size(); ++i) {
        const char c = filter[i];
        if (c == '|') {
            pieces.emplace_back();
            continue;
        }
        pieces.back() += c;
        // The byte after a lead byte always joins the same piece, even when it is a "|".
        if (platform::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < filter.size())
            pieces.back() += filter[++i];
    }
    std::vector<FileType> types;
    for (std::size_t i = 0; i + 1 < pieces.size() && !pieces[i].empty(); i += 2)
        types.push_back({pieces[i], pieces[i + 1]});
    return types;
}

} // namespace tovel
