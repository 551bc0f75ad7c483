#pragma once
// The local file a dropped address names, where it names one for sure. A drag source offers
// text/uri-list: addresses, one a line. Only an address that can name nothing but one absolute
// path on this machine gives a path; anything else (a relative path, another host, a query, a
// fragment, a "/" or NUL written as %2F or %00 inside a name) is no file, since reading it as
// one would write a file nobody chose.

#include <optional>
#include <string>
#include <string_view>

namespace tovel {

// The path of a "file:" address as the bytes it spells ("drop%20me.txt" gives "drop me.txt",
// "caf%E9.txt" the byte E9): only for an address with an empty or "localhost" host (or none),
// an absolute path that does not start with "//" (a share on another machine), no query or
// fragment, well-formed %XX escapes, and neither "/" nor NUL escaped. The scheme and "localhost"
// count in any case. Nothing for any other address.
std::optional<std::string> LocalPathOfAddress(std::string_view address);

// The path of a text/uri-list that holds exactly one address, where that address gives one.
// Lines end in CR LF (or LF alone); lines starting with "#" are comments.
std::optional<std::string> LocalPathOfUriList(std::string_view uriList);

} // namespace tovel
