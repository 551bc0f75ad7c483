#include "FileAddress.h"

#include <cctype>
#include <vector>

namespace tovel {
namespace {

bool SameLetters(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i])
            return false;
    }
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> LocalPathOfAddress(std::string_view address)
{
    constexpr std::string_view kScheme = "file:";
    if (address.size() < kScheme.size() || !SameLetters(address.substr(0, 5), kScheme))
        return std::nullopt;
    std::string_view rest = address.substr(kScheme.size());
    // A query or a fragment is no part of a file's name; one written as %3F or %23 is.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t pathStart = rest.find('/');
        const std::string_view host = rest.substr(0, pathStart);
        if (!host.empty() && !SameLetters(host, "localhost"))
            return std::nullopt;
        if (pathStart == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(pathStart);
    }
    // "file:relative.txt" names a file in whatever folder the reader happens to be in, and
    // "file:////server/share" a share on another machine.
    if (rest.empty() || rest[0] != '/' || rest.substr(0, 2) == "//")
        return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '\0')
            return std::nullopt;
        if (c != '%') {
            path += c;
            continue;
        }
        const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        // Within a name: decoded, it would split the name into folders, or end the path there.
        if (byte == '/' || byte == '\0')
            return std::nullopt;
        path += byte;
        i += 2;
    }
    return path;
}

std::optional<std::string> LocalPathOfUriList(std::string_view uriList)
{
    std::vector<std::string_view> addresses;
    while (!uriList.empty()) {
        const std::size_t end = uriList.find('\n');
        std::string_view line = uriList.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line[0] != '#')
            addresses.push_back(line);
        if (end == std::string_view::npos)
            break;
        uriList.remove_prefix(end + 1);
    }
    if (addresses.size() != 1)
        return std::nullopt;
    return LocalPathOfAddress(addresses.front());
}

} // namespace tovel
