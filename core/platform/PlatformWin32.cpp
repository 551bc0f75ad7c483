#include "Platform.h"
#include "SmallRegularFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX // the C++ library of mingw-w64 defines it already
#define NOMINMAX
#endif
#include <windows.h>

// The quota error code, for system headers that lack it (those of mingw-w64 among them).
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace tovel::platform {
namespace {

FileError KindOf(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FileError::DiskFull;
    case ERROR_DISK_QUOTA_EXCEEDED:
        return FileError::QuotaExceeded;
    case ERROR_FILE_TOO_LARGE:
        return FileError::FileTooLarge;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
        return FileError::IoError;
    default:
        return FileError::Other;
    }
}

std::string SystemText(DWORD error)
{
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = length != 0 && buffer != nullptr ? std::string(buffer, length) : "";
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Where the file system cannot allocate ahead: 0 when the space the volume gives this user
// (its quota included) holds more bytes beyond what the old file has, else ERROR_DISK_FULL.
// Where that space cannot be told, the file is written as before.
DWORD FitsInFreeSpace(const std::string& name, std::uint64_t more)
{
    // The name's folder as the system reads the name, two-byte characters included.
    std::string folder(MAX_PATH, '\0');
    char* leaf = nullptr;
    DWORD length =
        GetFullPathNameA(name.c_str(), static_cast<DWORD>(folder.size()), folder.data(), &leaf);
    if (length >= folder.size()) {
        folder.resize(length);
        length = GetFullPathNameA(name.c_str(), length, folder.data(), &leaf);
    }
    if (length == 0 || length >= folder.size() || leaf == nullptr)
        return 0;
    *leaf = '\0';
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr))
        return 0;
    return more <= available.QuadPart ? 0 : ERROR_DISK_FULL;
}

// Makes sure the volume has room for length bytes before any of the old content is written
// over, so that a full disk or quota is met here, with the old file whole: the file's allocation
// grows without changing its length or content, and what it has already counts. Only past its
// end: an allocation below the file's end would cut it. Where the file system cannot allocate
// ahead, its free space is compared instead.
DWORD Reserve(HANDLE file, const std::string& name, std::uint64_t length, std::uint64_t oldLength)
{
    if (length <= oldLength)
        return 0;
    if (length > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max()))
        return ERROR_FILE_TOO_LARGE;
    FILE_ALLOCATION_INFO allocation = {};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
    if (SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation))
        return 0;
    switch (const DWORD error = GetLastError()) {
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return FitsInFreeSpace(name, length - oldLength);
    default:
        return error;
    }
}

// Cuts the file to length where anything lies past it: the old content's end, or room that
// was reserved for more.
DWORD CutTo(HANDLE file, std::uint64_t length, std::uint64_t oldLength, std::uint64_t reserved)
{
    if (oldLength <= length && reserved <= length)
        return 0;
    LARGE_INTEGER end = {};
    end.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file) ? 0
                                                                                  : GetLastError();
}

} // namespace

ExclusiveOutputFile::~ExclusiveOutputFile()
{
    Abandon();
}

void ExclusiveOutputFile::Fail(int systemError)
{
    const auto error = static_cast<DWORD>(systemError);
    m_failure.kind = KindOf(error);
    m_failure.systemText = SystemText(error);
}

bool ExclusiveOutputFile::Open(const std::string& name, std::uint64_t length)
{
    m_failure = {};
    auto openFailed = [this](DWORD error) {
        m_failure = {FileError::OpenFailed, SystemText(error)};
        return false;
    };
    if (name.empty())
        return openFailed(ERROR_FILE_NOT_FOUND);
    // Share mode 0: no other opener while the writer holds the file, and a file someone
    // else has open is refused rather than touched. OPEN_ALWAYS keeps an existing file's
    // content until it is written over, refuses read-only files, and gives a new file the
    // ordinary attributes.
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return openFailed(GetLastError());
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    BY_HANDLE_FILE_INFORMATION info = {};
    DWORD error = 0;
    if (GetFileType(handle) != FILE_TYPE_DISK)
        error = ERROR_INVALID_NAME;
    else if (!GetFileInformationByHandle(handle, &info))
        error = GetLastError();
    // As creating the file over it would: a hidden or system file is not replaced.
    else if (existed && (info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        error = ERROR_ACCESS_DENIED;
    if (error != 0) {
        CloseHandle(handle);
        return openFailed(error);
    }

    const std::uint64_t oldLength =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (const DWORD reserveError = Reserve(handle, name, length, oldLength); reserveError != 0) {
        // The old content stays; what a reservation that failed took past its end goes back.
        CutTo(handle, oldLength, oldLength, length);
        CloseHandle(handle);
        // No room for the new content is told as a failed write; a new file stays, empty.
        if (!IsNoRoom(KindOf(reserveError)))
            return openFailed(reserveError);
        Fail(static_cast<int>(reserveError));
        return false;
    }
    m_handle = handle;
    m_oldLength = oldLength;
    m_reserved = length;
    m_written = 0;
    return true;
}

bool ExclusiveOutputFile::Write(const char* data, std::size_t size)
{
    if (m_handle == nullptr)
        return false;
    while (size > 0) {
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(m_handle, data, chunk, &written, nullptr)) {
            Fail(static_cast<int>(GetLastError()));
            return false;
        }
        if (written == 0) {
            Fail(ERROR_DISK_FULL);
            return false;
        }
        data += written;
        size -= written;
        m_written += written;
    }
    return true;
}

void ExclusiveOutputFile::Abandon()
{
    if (m_handle == nullptr)
        return;
    // With nothing written the old content stays, and only the room reserved past its end is
    // given back.
    CutTo(m_handle, m_written > 0 ? m_written : m_oldLength, m_oldLength, m_reserved);
    CloseHandle(std::exchange(m_handle, nullptr));
}

bool ExclusiveOutputFile::Close()
{
    if (m_handle == nullptr)
        return m_failure.kind == FileError::None;
    if (m_failure.kind != FileError::None) {
        Abandon();
        return false;
    }
    HANDLE handle = std::exchange(m_handle, nullptr);
    DWORD error = CutTo(handle, m_written, m_oldLength, m_reserved);
    // "Written" means on the device: a write-back error shows here, while it can be reported.
    if (error == 0 && !FlushFileBuffers(handle))
        error = GetLastError();
    if (!CloseHandle(handle) && error == 0)
        error = GetLastError();
    if (error != 0) {
        Fail(static_cast<int>(error));
        return false;
    }
    return true;
}

bool IsLeadByte(unsigned char c)
{
    return IsDBCSLeadByte(c) != FALSE;
}

// A windowed program has no standard descriptors to be mistaken for its own files, nor pipes
// that end it, nor termination signals: a request to end it arrives as a window message.
void OpenClosedStandardDescriptors() {}

void IgnoreSignalsOfFailedWrites() {}

bool CatchTerminationSignals()
{
    return false;
}

int TerminationSignalDescriptor()
{
    return -1;
}

void DrainTerminationSignalDescriptor() {}

int CaughtTerminationSignal()
{
    return 0;
}

SmallFileResult ReadSmallRegularFile(const std::string& name, std::size_t maxBytes)
{
    auto refused = [](SmallFileStatus status, DWORD error = 0) {
        return Refused(status, error != 0 ? SystemText(error) : std::string());
    };
    auto openFailed = [&refused](DWORD error) {
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? refused(SmallFileStatus::Missing)
                   : refused(SmallFileStatus::Unreadable, error);
    };
    // A folder cannot be opened as a file at all (access denied): tell it apart first.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return openFailed(GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refused(SmallFileStatus::NotRegularFile);
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return openFailed(GetLastError());
    SmallFileResult result;
    LARGE_INTEGER size = {};
    DWORD error = 0;
    if (GetFileType(file) != FILE_TYPE_DISK)
        result.status = SmallFileStatus::NotRegularFile;
    else if (!GetFileSizeEx(file, &size))
        error = GetLastError();
    else if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        result.status = SmallFileStatus::TooLarge;
    else
        result.status = SmallFileStatus::Read;
    if (error == 0 && result.status == SmallFileStatus::Read) {
        // The file may grow while it is read: one byte more than allowed tells so.
        std::string& read = result.text;
        read.resize(maxBytes + 1);
        std::size_t used = 0;
        while (used < read.size()) {
            DWORD chunk = 0;
            const DWORD want =
                static_cast<DWORD>(std::min<std::size_t>(read.size() - used, 1u << 20));
            if (ReadFile(file, &read[used], want, &chunk, nullptr) == 0) {
                error = GetLastError();
                break;
            }
            if (chunk == 0)
                break;
            used += chunk;
        }
        read.resize(used);
        if (used > maxBytes)
            result.status = SmallFileStatus::TooLarge;
    }
    CloseHandle(file);
    if (error != 0)
        return refused(SmallFileStatus::Unreadable, error);
    return result.status == SmallFileStatus::Read ? result : refused(result.status);
}

// Not told here: every request reads the file again, and a page is laid out again only where
// what was read differs.
FileStamp StampOfFile(const std::string&)
{
    return {};
}

std::string ExecutablePath()
{
    // In the ANSI code page, as every other path here is (CreateFileA). A result that fills the
    // buffer may have been cut, so it is read again into a larger one.
    for (DWORD size = 256; size <= 64 * 1024; size *= 2) {
        std::string path(size, '\0');
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
        if (length == 0)
            return {};
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return {};
}

} // namespace tovel::platform
