#include "OutputFileSteps.h"
#include "Platform.h"
#include "SmallRegularFile.h"
#include "WideText.h"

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

// The core's paths are UTF-8, as on every system; the system takes them as UTF-16, whatever
// its ANSI code page, so a folder named with letters of any script works.
std::wstring Wide(const std::string& path)
{
    const std::u16string wide = Utf8ToUtf16(path);
    return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(const wchar_t* text, std::size_t length)
{
    return Utf16ToUtf8(std::u16string(text, text + length));
}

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
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length != 0 && buffer != nullptr ? Narrow(buffer, length) : "";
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
    // The name's folder as the system reads the name.
    const std::wstring wideName = Wide(name);
    std::wstring folder(MAX_PATH, L'\0');
    wchar_t* leaf = nullptr;
    DWORD length =
        GetFullPathNameW(wideName.c_str(), static_cast<DWORD>(folder.size()), folder.data(), &leaf);
    if (length >= folder.size()) {
        folder.resize(length);
        length = GetFullPathNameW(wideName.c_str(), length, folder.data(), &leaf);
    }
    if (length == 0 || length >= folder.size() || leaf == nullptr)
        return 0;
    *leaf = L'\0';
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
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

} // namespace

namespace steps {

int Take(const std::string& name, OutputTarget& target)
{
    if (name.empty())
        return ERROR_FILE_NOT_FOUND;
    // Share mode 0: no other opener while the writer holds the file, and a file someone
    // else has open is refused rather than touched. OPEN_ALWAYS keeps an existing file's
    // content until it is written over, refuses read-only files, and gives a new file the
    // ordinary attributes.
    HANDLE handle = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return static_cast<int>(GetLastError());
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
        return static_cast<int>(error);
    }
    target.file = reinterpret_cast<Handle>(handle);
    target.oldLength = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    target.created = !existed;
    return 0;
}

int Prepare(const std::string& name, OutputTarget& target, std::uint64_t length)
{
    return static_cast<int>(
        Reserve(reinterpret_cast<HANDLE>(target.file), name, length, target.oldLength));
}

// With an offset of its own (OVERLAPPED on a handle opened for synchronous use), so no file
// pointer has to stay where the last write left it.
int WriteAt(Handle file, std::uint64_t offset, const char* data, std::size_t size,
            std::size_t& written)
{
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(file), data, chunk, &done, &at))
        return static_cast<int>(GetLastError());
    written = done;
    return 0;
}

// The file is opened for writing only (share mode 0 admits no second handle to read it with):
// nothing is read back here, and no old content is kept, which only a file system that copies
// rewritten blocks would need.
int ReadAt(Handle, std::uint64_t, char*, std::size_t, std::size_t&)
{
    return ERROR_NOT_SUPPORTED;
}

int LengthOf(Handle file, std::uint64_t& length)
{
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &size))
        return static_cast<int>(GetLastError());
    length = static_cast<std::uint64_t>(size.QuadPart);
    return 0;
}

int CutTo(Handle file, std::uint64_t length)
{
    LARGE_INTEGER end = {};
    end.QuadPart = static_cast<LONGLONG>(length);
    const auto handle = reinterpret_cast<HANDLE>(file);
    return SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle)
               ? 0
               : static_cast<int>(GetLastError());
}

// Nothing is ever staged here: Prepare always makes room in place.
int MoveStagedIn(OutputTarget&, std::uint64_t, int& restoreError)
{
    restoreError = ERROR_NOT_SUPPORTED;
    return ERROR_NOT_SUPPORTED;
}

int FlushToDevice(Handle file)
{
    return FlushFileBuffers(reinterpret_cast<HANDLE>(file)) ? 0 : static_cast<int>(GetLastError());
}

int CloseFile(Handle& file)
{
    if (file == kNoHandle)
        return 0;
    return CloseHandle(reinterpret_cast<HANDLE>(std::exchange(file, kNoHandle)))
               ? 0
               : static_cast<int>(GetLastError());
}

// A new file stays: with share mode 0 no one else can have opened it, but the name cannot be
// removed while this handle holds it, and after it closes the name may be another's.
void RemoveCreated(const std::string&, const OutputTarget&) {}

int NoRoomError()
{
    return ERROR_DISK_FULL;
}

int InterruptedError()
{
    return ERROR_OPERATION_ABORTED;
}

FileFailure Describe(int error)
{
    const auto code = static_cast<DWORD>(error);
    return {KindOf(code), SystemText(code)};
}

// A windowed program has no termination signals: a request to end it is a window message.
SignalHold HoldSignals()
{
    return {};
}

void ReleaseSignals(const SignalHold&) {}

bool SignalCaught()
{
    return false;
}

} // namespace steps

// The core's texts are UTF-8 here too, whatever the system's ANSI code page: UTF-8 never hides
// an ASCII byte in a character.
bool IsLeadByte(unsigned char)
{
    return false;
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
    const std::wstring wideName = Wide(name);
    const DWORD attributes = GetFileAttributesW(wideName.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return openFailed(GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return refused(SmallFileStatus::NotRegularFile);
    HANDLE file = CreateFileW(wideName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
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
    // As UTF-16, whatever the ANSI code page could spell. A result that fills the buffer may
    // have been cut, so it is read again into a larger one.
    for (DWORD size = 256; size <= 64 * 1024; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0)
            return {};
        if (length < size)
            return Narrow(path.data(), length);
    }
    return {};
}

} // namespace tovel::platform
