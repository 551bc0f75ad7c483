#include "PosixLookUp.h"
#include "SmallRegularFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>

namespace tovel::platform {
namespace {

// File systems keep their times in steps: a jiffy on Linux's own, two seconds on FAT. A file
// changed within one step before it was read can change again and keep the same times.
constexpr std::int64_t kTimeStepNs = 2'000'000'000;

std::int64_t Nanoseconds(const struct timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp StampOf(const struct stat& info)
{
    FileStamp stamp;
    stamp.known = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs = Nanoseconds(info.st_mtim);
    stamp.changedNs = Nanoseconds(info.st_ctim);
    return stamp;
}

// A name that leads to no file stays so until the file is made.
FileStamp NoFileStamp(int error)
{
    FileStamp stamp;
    stamp.known = error == ENOENT || error == ENOTDIR;
    stamp.lookUpError = error;
    return stamp;
}

std::int64_t Now()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

} // namespace

SmallFileResult ReadSmallRegularFile(const std::string& name, std::size_t maxBytes)
{
    auto refused = [](SmallFileStatus status, int error = 0, FileStamp stamp = {}) {
        SmallFileResult result = Refused(status, error != 0 ? std::strerror(error) : "");
        result.stamp = stamp;
        return result;
    };
    const std::int64_t readFrom = Now();
    // Only a plain file is opened at all, and exactly the one checked: opening a FIFO or a
    // device has effects of its own (a waiting writer released, a serial line's signals
    // raised), also when one takes the name's place between the look and the open.
    LookedUpFile found;
    if (const int error = LookUp(name, found); error != 0) {
        return error == ENOENT || error == ENOTDIR
                   ? refused(SmallFileStatus::Missing, 0, NoFileStamp(error))
                   : refused(SmallFileStatus::Unreadable, error);
    }
    if (!found.IsPlainFile())
        return refused(SmallFileStatus::NotRegularFile, 0, StampOf(found.info));
    if (static_cast<unsigned long long>(found.info.st_size) > maxBytes)
        return refused(SmallFileStatus::TooLarge, 0, StampOf(found.info));
    Descriptor fd;
    if (const int error = OpenLookedUp(found, O_RDONLY, fd); error != 0)
        return refused(SmallFileStatus::Unreadable, error);
    // The file may grow while it is read: one byte more than allowed tells so.
    SmallFileResult result;
    std::string& read = result.text;
    read.resize(maxBytes + 1);
    std::size_t used = 0;
    while (used < read.size()) {
        const ssize_t n = ::read(fd.Get(), &read[used], read.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refused(SmallFileStatus::Unreadable, errno);
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    if (used > maxBytes)
        return refused(SmallFileStatus::TooLarge, 0, StampOf(found.info));
    read.resize(used);
    result.status = SmallFileStatus::Read;
    // The times from before the read: a change while it was read gives the file later ones.
    result.stamp = StampOf(found.info);
    result.stamp.known = result.stamp.changedNs < readFrom - kTimeStepNs;
    return result;
}

FileStamp StampOfFile(const std::string& name)
{
    struct stat info = {};
    if (::stat(name.c_str(), &info) != 0)
        return NoFileStamp(errno);
    return StampOf(info);
}

} // namespace tovel::platform
