#pragma once
// Reading a small regular file whole (the help file), with the reason when it is refused. One
// implementation per system, beside the other system calls (PosixSmallRegularFile.cpp,
// PlatformWin32.cpp).

#include <cstddef>
#include <cstdint>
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

// One state of the file a name leads to, told without opening it: which file it is (device and
// inode), its length, and when its content and its status last changed; or that the name leads
// to none. A file written, replaced or truncated since has another stamp. Where that cannot be
// told for sure, the stamp is not known, and it equals no other.
struct FileStamp
{
    bool known = false;
    int lookUpError = 0; // why the name leads to no file (the system's number); 0 when it does
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
};

// Whether two stamps are known and tell the same state of a file.
inline bool SameFileState(const FileStamp& a, const FileStamp& b)
{
    return a.known && b.known && a.lookUpError == b.lookUpError && a.device == b.device &&
           a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs &&
           a.changedNs == b.changedNs;
}

struct SmallFileResult
{
    SmallFileStatus status = SmallFileStatus::Missing;
    std::string text;       // the whole file, for SmallFileStatus::Read
    std::string systemText; // the system's own reason, for SmallFileStatus::Unreadable
    // The state the result was read from. Not known for an unreadable file (the reason may pass),
    // nor for one changed so shortly before it was read that a change right after would keep
    // its times: file systems keep time in steps of up to two seconds.
    FileStamp stamp;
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

// The stamp of the file name leads to now, looked up without opening anything (a symbolic link
// followed): equal to the stamp of a result read from that state.
FileStamp StampOfFile(const std::string& name);

} // namespace tovel::platform
