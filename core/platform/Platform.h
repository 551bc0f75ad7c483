#pragma once
// The output file, the local encoding, and the process's standard descriptors and termination
// signals, as the core needs them from the operating system. There is one implementation per
// system: PlatformWin32.cpp, and the Posix*.cpp files, one for each of these concerns and one
// for the reader of SmallRegularFile.h; nothing else in the core includes a system header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovel::platform {

// Why an output step failed, in the terms the user is told.
enum class FileError
{
    None,
    OpenFailed,
    DiskFull,
    QuotaExceeded,
    FileTooLarge,
    IoError,
    Other,
};

// The failures that mean a content does not fit where it is to go.
inline bool IsNoRoom(FileError kind)
{
    return kind == FileError::DiskFull || kind == FileError::QuotaExceeded ||
           kind == FileError::FileTooLarge;
}

struct FileFailure
{
    FileError kind = FileError::None;
    std::string systemText; // the system's own description, for FileError::Other
};

// A file as the system's steps hold it: a descriptor or a handle, kNoHandle for none.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// What the writer holds of a file it rewrites.
struct OutputTarget
{
    Handle file = kNoHandle;    // the file itself, held alone until it is closed
    Handle folder = kNoHandle;  // the folder the look-up found it in, for a file beside it
    Handle staging = kNoHandle; // where the new content is written first, or kNoHandle when it
                                // is written over the old content in place
    Handle backup = kNoHandle;  // the old content, kept aside while the new one is moved in
    std::uint64_t oldLength = 0;
    bool created = false;   // this run made the file
    bool leased = false;    // no one else can have the file open
    bool readable = false;  // the file is open for reading too, so its old content can be kept
    bool estimated = false; // written in place after a count of room that is an estimate
};

// What a hold of the termination signals took, for its release.
struct SignalHold
{
    bool rewrite = false; // counted as a rewrite in progress (see EndStalledRunAfter)
    unsigned blocked = 0; // the signals it blocked, one bit each, for the release to unblock
};

// An output file shared with no other opener, given a new content whose length is known before
// it starts. Opening creates the file, or takes an existing one, but only once no one else holds
// it, so a file in use is never touched.
//
// Why not a new file renamed over the old one: the name would then stand for another file, with
// a new inode, the writer's owner and default permissions, no hard links to it and none of its
// extended attributes, and a name in a folder the user may not write could not be saved at all.
// So the file stays the same file, and its content is replaced within it, with one promise: it
// ends either holding the new content exactly, and Close() says so, or its old content byte for
// byte, and the failure says why. Where that cannot be made sure, Open() refuses before the first
// byte is written.
//
// Where the file system can clone a file's blocks (btrfs, XFS), the new content is written to an
// anonymous file beside it and then cloned over the old one whole, with the old content cloned
// aside to be put back should that step fail. Elsewhere it is written over the old content in
// place, once the room it needs has been allocated, or counted (see RoomRule.h), and the
// file-size limit checked; the old bytes the new content covers are kept in memory first, to be
// written back should the write stop. Where a rewritten block may need a new one that the count
// cannot promise (a layer such as FUSE over a file system that copies, or btrfs in a folder the
// user may not write), the count keeps a margin, and a file that cannot be read, which leaves no
// way back, is refused. After a step that fails, the file is looked at again: one that holds
// the complete new content is reported written; only where writing the old bytes back fails too
// (a failing device) does it hold the start of the new content, and NotRestored() says so.
// Closing cuts the file to the new length and flushes it to its device. It buffers nothing of
// its own: callers do.
// From the start of Open until the file is closed, the termination signals (see
// CatchTerminationSignals) are held and take effect right after, so the file ends either
// complete or reported as not; one caught before Open, or while it takes the file, makes Open
// fail with nothing changed (a file it created is removed again).
class ExclusiveOutputFile final
{
public:
    ExclusiveOutputFile() = default;
    ~ExclusiveOutputFile();
    ExclusiveOutputFile(const ExclusiveOutputFile&) = delete;
    ExclusiveOutputFile& operator=(const ExclusiveOutputFile&) = delete;

    // Takes the file for a new content of length bytes, first releasing (as a failed Close
    // would) a file an earlier Open still holds. Fails with FileError::OpenFailed for an
    // empty name, a missing folder, a folder, a symbolic link that leads nowhere, anything but
    // a regular file (which is refused before it is opened, even when it takes the name's
    // place at the last instant), a file or a new name on the system's own pseudo file
    // systems, no permission, a file without write permission (even for the superuser), a
    // file another process holds open or locked, and a file that would be written in place on an
    // estimate but cannot be read to be put back; a file this call created is then removed
    // again only while no one else can have it open. Fails with the reason of a write (the
    // disk full, the quota exceeded, the file too large, the file-size limit) when length bytes
    // cannot be written: an existing file then keeps its content byte for byte, a new one stays
    // empty.
    bool Open(const std::string& name, std::uint64_t length);

    // Writes all of data after what was written before; false at the first failure.
    bool Write(const char* data, std::size_t size);

    // Puts the new content in place, cut to what was written, flushes it to its device and
    // releases the file; false when a write failed before, or when a step reports that data
    // may not have reached the device, unless the file is found to hold the complete new
    // content after all.
    bool Close();

    const FileFailure& LastFailure() const { return m_failure; }

    // After a failure: the old content could not be put back, so the file holds the start of
    // the new content and nothing after it.
    bool NotRestored() const { return m_notRestored; }

private:
    void Fail(int systemError);
    // Releases a file whose rewrite did not complete, putting its old content back.
    void Abandon();
    // Whether the file, after a step that reported an error, holds the complete new content.
    bool HoldsNewContent();
    // Writes back the old content that the way back kept; false when it could not.
    bool PutBack();

    OutputTarget m_target;
    SignalHold m_heldSignals;     // what Open held, to release at Close
    std::uint64_t m_reserved = 0; // the length room was made for
    std::uint64_t m_written = 0;  // the new content written from its start
    std::string m_wayBack;        // the old bytes the new content covers, where kept
    bool m_notRestored = false;
    FileFailure m_failure;
};

// True when c starts a two-byte character of the local 8-bit encoding, so the byte after it
// is never taken for a separator.
bool IsLeadByte(unsigned char c);

// A process may start with descriptor 0, 1 or 2 closed (`prog 2>&-`, a careless launcher); the
// next file or connection it opens takes that number, and whatever a library writes to
// "standard error" then goes into it: into the display connection, which then waits forever
// for a reply. Opens the null device on each closed one. Call before anything opens a
// descriptor. Nothing where the system has no such numbers.
void OpenClosedStandardDescriptors();

// Two writes end a process by default instead of failing: one into a pipe whose reader has
// gone (SIGPIPE: standard error piped into `head -0`, whose first diagnostic would end the run
// before it has shown anything or cleaned up), and one past the file-size limit (SIGXFSZ:
// `ulimit -f`, which would end the run halfway through the file instead of telling that the
// file is too large). From now on both fail with an error that the caller reports. The
// program starts no other program, so no child inherits this. Call at start.
void IgnoreSignalsOfFailedWrites();

// The requests to end the run from outside: SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the
// terminal or the session closing). From this call on each is caught, except one ignored from
// the start (as under nohup): the first one caught is noted and wakes
// TerminationSignalDescriptor(), for an event loop to end the run in its own time. Once caught,
// they no longer end the process by themselves. On POSIX systems they are blocked in the calling
// thread and every thread started from it afterwards, and a thread of their own takes them, so
// call this before any other thread starts. False where they cannot be caught (and on systems
// without them).
bool CatchTerminationSignals();

// A descriptor that becomes readable once a termination signal has been caught; -1 before
// CatchTerminationSignals and where there is none. DrainTerminationSignalDescriptor() makes it
// wait for the next one.
int TerminationSignalDescriptor();
void DrainTerminationSignalDescriptor();

// The first termination signal caught, 0 for none.
int CaughtTerminationSignal();

// The running program's own file, as the system names it (symbolic links followed), byte for
// byte: never decoded, so a folder whose name is not UTF-8 keeps it. Empty where the system
// cannot tell (Linux without /proc); the path the program was started by, which anyone can
// choose, is never used in its place.
std::string ExecutablePath();

} // namespace tovel::platform
