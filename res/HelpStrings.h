#pragma once
// The help window's short texts: the one line that says where a page from a help file comes
// from or why the file was not used, the title of
// its window and its buttons. The pages themselves are the resource help/pages.md.

#include <string_view>

namespace tovel::strings {

inline constexpr std::string_view kHelpWindowTitle = "tovel Help";
inline constexpr std::string_view kHelpBack = "Back";
inline constexpr std::string_view kHelpForward = "Forward";

// Where the page shown comes from; "%1" is the help file's path. The built-in pages, with no
// help file there (none is shipped) or none looked for, carry no line: what a help file is
// tells a reader of the built-in pages nothing, and the manual page says where one goes.
inline constexpr std::string_view kHelpFromFile = "Help from %1.";
inline constexpr std::string_view kHelpFileNotRegular =
    "The help file %1 is not used: it is not a regular file. These are the built-in pages.";
inline constexpr std::string_view kHelpFileTooLarge =
    "The help file %1 is not used: it is larger than %2 bytes. These are the built-in pages.";
inline constexpr std::string_view kHelpFileUnreadable =
    "The help file %1 cannot be read (%2). These are the built-in pages.";
// "%2" is the topic number, as in "0x3F112".
inline constexpr std::string_view kHelpFileLacksTopic =
    "The help file %1 has no page for topic %2; this is the built-in page.";
inline constexpr std::string_view kHelpFilePageTooCostly =
    "The help file %1 has a page for topic %2 that would take too long to lay out; this is the "
    "built-in page.";
inline constexpr std::string_view kHelpUnknownTopic =
    "There is no help page for topic %1; this is the form's page.";

// An image in a help page without an alternative text; images are never loaded.
inline constexpr std::string_view kHelpImageWithoutText = "(image)";

// The form's field table in the help pages.
inline constexpr std::string_view kHelpFieldColumns = "| Field | Accepts | Default |";
inline constexpr std::string_view kHelpEmptyDefault = "(empty)";

} // namespace tovel::strings
