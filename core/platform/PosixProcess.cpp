#include "Platform.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tovel::platform {

bool IsLeadByte(unsigned char)
{
    return false;
} // UTF-8 never hides an ASCII byte in a character

void OpenClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is taken, which is fd itself: the ones below are open. Where
        // even the null device is missing (a bare chroot), a descriptor that can be neither
        // read nor written holds the number.
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0)
            opened = ::open("/", O_PATH);
        if (opened >= 0 && opened != fd) { // cannot happen, but never leave a stray descriptor
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

std::string ExecutablePath()
{
    // readlink neither ends the text with a NUL nor says that it was cut: a result that fills
    // the buffer may be longer, so it is read again into a larger one.
    for (std::size_t size = 256; size <= 64 * 1024; size *= 2) {
        std::string path(size, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
    }
    return {};
}

} // namespace tovel::platform
