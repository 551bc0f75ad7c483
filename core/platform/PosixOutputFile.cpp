// The output file's small POSIX steps: writing and reading at an offset, the length, the cut,
// the flush and the close, what an error means, and the hold of the termination signals. Taking
// the file is in PosixTakeFile.cpp, the room in PosixRoom.cpp, the staging in PosixStaging.cpp.
#include "OutputFileSteps.h"
#include "PosixSignals.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tovel::platform {
namespace {

FileError KindOf(int error)
{
    switch (error) {
    case ENOSPC:
        return FileError::DiskFull;
    case EDQUOT:
        return FileError::QuotaExceeded;
    case EFBIG:
        return FileError::FileTooLarge;
    case EIO:
        return FileError::IoError;
    default:
        return FileError::Other;
    }
}

} // namespace

namespace steps {

int WriteAt(Handle file, std::uint64_t offset, const char* data, std::size_t size,
            std::size_t& written)
{
    for (;;) {
        const ssize_t result =
            ::pwrite(static_cast<int>(file), data, size, static_cast<off_t>(offset));
        if (result >= 0) {
            written = static_cast<std::size_t>(result);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int ReadAt(Handle file, std::uint64_t offset, char* data, std::size_t size, std::size_t& read)
{
    for (;;) {
        const ssize_t result =
            ::pread(static_cast<int>(file), data, size, static_cast<off_t>(offset));
        if (result >= 0) {
            read = static_cast<std::size_t>(result);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

int LengthOf(Handle file, std::uint64_t& length)
{
    struct stat info = {};
    if (::fstat(static_cast<int>(file), &info) != 0)
        return errno;
    length = static_cast<std::uint64_t>(info.st_size);
    return 0;
}

int CutTo(Handle file, std::uint64_t length)
{
    return ::ftruncate(static_cast<int>(file), static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int FlushToDevice(Handle file)
{
    while (::fsync(static_cast<int>(file)) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int CloseFile(Handle& file)
{
    if (file == kNoHandle)
        return 0;
    // close() is not retried on EINTR: on Linux the descriptor is released either way, and
    // after a good fsync nothing is pending.
    const int result = ::close(static_cast<int>(std::exchange(file, kNoHandle)));
    return result != 0 && errno != EINTR ? errno : 0;
}

int NoRoomError()
{
    return ENOSPC;
}

int InterruptedError()
{
    return EINTR;
}

FileFailure Describe(int error)
{
    return {KindOf(error), std::strerror(error)};
}

SignalHold HoldSignals()
{
    return HoldTerminationSignals();
}

void ReleaseSignals(const SignalHold& held)
{
    ReleaseTerminationSignals(held);
}

bool SignalCaught()
{
    return CaughtTerminationSignal() != 0;
}

} // namespace steps
} // namespace tovel::platform
