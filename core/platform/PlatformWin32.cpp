#include "Platform.h"
#include "SmallRegularFile.h"

#include <algorithm>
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

} // namespace

ExclusiveOutputFile::~ExclusiveOutputFile()
{
    if (m_handle != nullptr)
        CloseHandle(m_handle);
}

void ExclusiveOutputFile::Fail(int systemError)
{
    const auto error = static_cast<DWORD>(systemError);
    m_failure.kind = KindOf(error);
    m_failure.systemText = SystemText(error);
}

bool ExclusiveOutputFile::Open(const std::string& name)
{
    m_failure = {};
    if (name.empty()) {
        m_failure = {FileError::OpenFailed, SystemText(ERROR_FILE_NOT_FOUND)};
        return false;
    }
    // Share mode 0: no other opener while the writer holds the file, and a file someone
    // else has open is refused rather than emptied. CREATE_ALWAYS refuses read-only files.
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        m_failure = {FileError::OpenFailed, SystemText(GetLastError())};
        return false;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        m_failure = {FileError::OpenFailed, SystemText(ERROR_INVALID_NAME)};
        return false;
    }
    m_handle = handle;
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
    }
    return true;
}

bool ExclusiveOutputFile::Close()
{
    if (m_handle == nullptr)
        return true;
    HANDLE handle = m_handle;
    m_handle = nullptr;
    // "Written" means on the device: a write-back error shows here, while it can be reported.
    const bool flushed = FlushFileBuffers(handle) != FALSE;
    const DWORD flushError = flushed ? 0 : GetLastError();
    const bool closed = CloseHandle(handle) != FALSE;
    if (!flushed) {
        Fail(static_cast<int>(flushError));
        return false;
    }
    if (!closed) {
        Fail(static_cast<int>(GetLastError()));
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

void IgnoreBrokenPipes() {}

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
    SmallFileResult result;
    auto refused = [&result](SmallFileStatus status, DWORD error = 0) {
        result.status = status;
        result.text.clear();
        if (status == SmallFileStatus::Unreadable)
            result.systemText = SystemText(error);
        return result;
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
