#pragma once
// The file-type filter of the save chooser: "Description|pattern|...||" split into pairs.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovel {

// The filter of the output file chooser, and its default extension.
inline constexpr std::string_view kMapFileFilter =
    "Map files(*.txt)|*.txt|Map files(*.kvt)|*.kvt|All (*.*)|*.*||";
inline constexpr std::string_view kMapFileDefaultExtension = "txt";

// The longest full path the chooser hands back, in bytes of the local encoding.
inline constexpr std::size_t kMaxChosenPathLength = 259;

struct FileType
{
    std::string description;
    std::string pattern;

    friend bool operator==(const FileType& a, const FileType& b)
    {
        return a.description == b.description && a.pattern == b.pattern;
    }
};

// Every "|" is a separator, read character by character so that the second byte of a two-byte
// character never counts as one; the list ends at the first empty description.
std::vector<FileType> ParseFileTypeFilter(std::string_view filter);

} // namespace tovel
