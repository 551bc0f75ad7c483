#include "PosixLookUp.h"
#include "SmallRegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace tovel::platform {

SmallFileResult ReadSmallRegularFile(const std::string& name, std::size_t maxBytes)
{
    auto refused = [](SmallFileStatus status, int error = 0) {
        return Refused(status, error != 0 ? std::strerror(error) : "");
    };
    // Only a plain file is opened at all, and exactly the one checked: opening a FIFO or a
    // device has effects of its own (a waiting writer released, a serial line's signals
    // raised), also when one takes the name's place between the look and the open.
    LookedUpFile found;
    if (const int error = LookUp(name, found); error != 0) {
        return error == ENOENT || error == ENOTDIR ? refused(SmallFileStatus::Missing)
                                                   : refused(SmallFileStatus::Unreadable, error);
    }
    if (!found.IsPlainFile())
        return refused(SmallFileStatus::NotRegularFile);
    if (static_cast<unsigned long long>(found.info.st_size) > maxBytes)
        return refused(SmallFileStatus::TooLarge);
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
        return refused(SmallFileStatus::TooLarge);
    read.resize(used);
    result.status = SmallFileStatus::Read;
    return result;
}

} // namespace tovel::platform
