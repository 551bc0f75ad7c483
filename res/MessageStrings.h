#pragma once
// The program's string table: every text the system shows, with its string number.
// Kept as plain data so that the core can use it without any toolkit.

#include <string_view>

namespace tovel::strings {

// String numbers; each doubles as the help id of its message box.
inline constexpr unsigned kParseIntId = 0xF110;
inline constexpr unsigned kParseIntRangeId = 0xF112;
inline constexpr unsigned kParseStringSizeId = 0xF114;
inline constexpr unsigned kFailedToLaunchHelpId = 0xF107;

inline constexpr std::string_view kParseInt = "Please enter an integer.";
inline constexpr std::string_view kParseIntRange = "Please enter an integer between %1 and %2.";
inline constexpr std::string_view kParseStringSize = "Please enter no more than %1 characters.";
inline constexpr std::string_view kFailedToLaunchHelp = "Failed to launch help.";
inline constexpr std::string_view kOutOfMemory = "Out of memory.";
inline constexpr std::string_view kInternalError = "Internal application error.";

inline constexpr std::string_view kFileCannotOpen = "File cannot Open!";
// Shown when the file was opened but could not be written completely; the reason follows
// on a second line so the first reads like the open failure the user already knows.
inline constexpr std::string_view kFileCannotWrite = "File cannot Write!";
inline constexpr std::string_view kReasonDiskFull = "The disk is full.";
inline constexpr std::string_view kReasonIoError = "An input/output error occurred.";
inline constexpr std::string_view kReasonFileTooLarge = "The file is too large.";
inline constexpr std::string_view kReasonQuotaExceeded = "The disk quota is exceeded.";
// A last line after the reason, when a write in place stopped and the old content could not be
// written back either: the file then holds neither content whole.
inline constexpr std::string_view kNotRestored = "The old content could not be put back.";

// Looks a string up by its number; empty for an unknown number.
constexpr std::string_view LoadString(unsigned id)
{
    switch (id) {
    case kParseIntId:
        return kParseInt;
    case kParseIntRangeId:
        return kParseIntRange;
    case kParseStringSizeId:
        return kParseStringSize;
    case kFailedToLaunchHelpId:
        return kFailedToLaunchHelp;
    default:
        return {};
    }
}

} // namespace tovel::strings
