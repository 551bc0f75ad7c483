#pragma once
// What the save chooser is asked for: the file types of a map file with the default extension,
// and the longest path it hands back.

#include <array>
#include <cstddef>
#include <string_view>

namespace tovel {

// One entry of a chooser's type list: the description it shows and the pattern it matches.
struct FileType
{
    std::string_view description;
    std::string_view pattern;

    friend constexpr bool operator==(const FileType& a, const FileType& b)
    {
        return a.description == b.description && a.pattern == b.pattern;
    }
};

// The output file chooser's types, in the order it lists them, and its default extension.
inline constexpr std::array<FileType, 3> kMapFileTypes = {{
    {"Map files(*.txt)", "*.txt"},
    {"Map files(*.kvt)", "*.kvt"},
    {"All (*.*)", "*.*"},
}};
inline constexpr std::string_view kMapFileDefaultExtension = "txt";

// The same types as the one filter text they are known by: every description and pattern
// followed by "|", and one "|" more at the end.
inline constexpr std::string_view kMapFileFilter =
    "Map files(*.txt)|*.txt|Map files(*.kvt)|*.kvt|All (*.*)|*.*||";

template <std::size_t N>
constexpr bool IsFilterTextOf(std::string_view text, const std::array<FileType, N>& types)
{
    for (const FileType& type : types) {
        for (const std::string_view piece : {type.description, type.pattern}) {
            if (text.substr(0, piece.size()) != piece || text.substr(piece.size(), 1) != "|")
                return false;
            text.remove_prefix(piece.size() + 1);
        }
    }
    return text == "|";
}
static_assert(IsFilterTextOf(kMapFileFilter, kMapFileTypes));

// The longest full path the chooser hands back, in bytes of the local encoding.
inline constexpr std::size_t kMaxChosenPathLength = 259;

} // namespace tovel
