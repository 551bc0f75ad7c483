#pragma once
// Reading a small regular file whole (the help file), with the reason when it is refused. One
// implementation per system, beside the other system calls (PosixSmallRegularFile.cpp,
// PlatformWin32.cpp).

#include <cstddef>
#include <string>
#include <utility>

namespace tovel::platform {

// Why a file was not read, told apart so that the user hears the true reason.
enum class SmallFileStatus
{
    Read,
    Missing,        // no such file (a dangling link included)
    NotRegularFile, // a folder, a FIFO, a device, a socket
    TooLarge,       // more than the allowed bytes, also when it grew while being read
    Unreadable,     // there, but the system refused to open or read it
};

struct SmallFileResult
{
    SmallFileStatus status = SmallFileStatus::Missing;
    std::string text;       // the whole file, for SmallFileStatus::Read
    std::string systemText; // the system's own reason, for SmallFileStatus::Unreadable
};

// A file not read, for status: no text, and the system's reason where it is Unreadable.
inline SmallFileResult Refused(SmallFileStatus status, std::string systemText = {})
{
    SmallFileResult result;
    result.status = status;
    if (status == SmallFileStatus::Unreadable)
        result.systemText = std::move(systemText);
    return result;
}

// Reads a whole regular file of at most maxBytes. Only the file that was looked at is opened,
// and only when it is a regular file: a FIFO or a device that takes its place after the look is
// never opened, nor waited for. Anything else (a file of the kernel's own interfaces, such as
// /proc or /sys, counts as not regular), or a file larger than maxBytes, is refused without
// being read. On Linux without /proc the looked-at file cannot be opened: Unreadable.
SmallFileResult ReadSmallRegularFile(const std::string& name, std::size_t maxBytes);

} // namespace tovel::platform
