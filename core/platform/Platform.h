#pragma once
// Everything the core needs from the operating system, behind one small interface. There is
// one implementation per system (PlatformPosix.cpp, PlatformWin32.cpp); nothing else in the
// core includes a system header.

#include <cstddef>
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

struct FileFailure
{
    FileError kind = FileError::None;
    std::string systemText; // the system's own description, for FileError::Other
};

// An output file held for writing only and shared with no other opener. Opening creates the
// file or empties it in place, but only once no one else holds it, so a file in use is never
// emptied. Closing flushes the file to its device; it buffers nothing of its own: callers do.
class ExclusiveOutputFile final
{
public:
    ExclusiveOutputFile() = default;
    ~ExclusiveOutputFile();
    ExclusiveOutputFile(const ExclusiveOutputFile&) = delete;
    ExclusiveOutputFile& operator=(const ExclusiveOutputFile&) = delete;

    // Fails for an empty name, a missing folder, a folder, anything but a regular file (which
    // is refused before it is opened), a file of the system's own pseudo file systems, no
    // permission, a file without write permission (even for the superuser), and a file
    // another process holds open or locked. Nothing is changed on failure; a file this call
    // created is removed again only while no one else can have it open.
    bool Open(const std::string& name);

    // Writes all of data, retrying short writes; false at the first failure.
    bool Write(const char* data, std::size_t size);

    // Flushes the file to its device and releases it; false when either step reports that
    // data may not have reached the device.
    bool Close();

    const FileFailure& LastFailure() const { return m_failure; }

private:
    void Fail(int systemError);

#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    FileFailure m_failure;
};

// Reads a whole regular file of at most maxBytes into text. Opening never waits (a FIFO or a
// device opens at once and is then refused), and anything that is not a regular file, or is
// larger than maxBytes, is refused without reading it. False when the file cannot be read.
bool ReadSmallRegularFile(const std::string& name, std::size_t maxBytes, std::string& text);

// True when c starts a two-byte character of the local 8-bit encoding, so the byte after it
// is never taken for a separator.
bool IsLeadByte(unsigned char c);

} // namespace tovel::platform
