#pragma once
// Looking a name up once and opening exactly the file it named, for the POSIX implementation of
// the platform's file steps; with the descriptor that closes itself, which they share.

#include <algorithm>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace tovel::platform {

// A descriptor that is closed when it goes out of scope, so that no step has to remember to.
class Descriptor final
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Whether a file system is of one of the given types (statfs's f_type).
template <std::size_t N>
bool IsOneOf(const struct statfs& fileSystem, const unsigned long (&types)[N])
{
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// The kernel's own interfaces: writing there changes the system, not a file (a process
// renames itself through /proc/self/comm, a sysfs attribute rejects the text after it has been
// emptied, a new name on an mqueue mount is a message queue), so they are never taken for
// files, nor is a new name made in them.
bool IsKernelInterface(const struct statfs& fileSystem);

// A name looked up once with O_PATH, which opens nothing (no device acts, no FIFO's reader
// wakes), and what it found: that file can be checked and then opened itself, so a FIFO or a
// device that takes the name's place at any instant is either the file checked, and refused,
// or not reached at all. A symbolic link is followed; one that leads nowhere names nothing.
struct LookedUpFile
{
    Descriptor path;
    struct stat info = {};
    struct statfs fileSystem = {};

    // The only kind of file the program opens: a regular one outside the kernel's interfaces.
    bool IsPlainFile() const { return S_ISREG(info.st_mode) && !IsKernelInterface(fileSystem); }
};

// 0, or why the name could not be looked up; a relative name from folder (the working
// folder unless told).
int LookUp(const std::string& name, LookedUpFile& found, int folder = -100 /* AT_FDCWD */);

// The folder part of name ("." for a bare name) and what follows its last slash.
struct SplitName
{
    std::string folder;
    std::string leaf;
    explicit SplitName(const std::string& name);
};

// Opens exactly the file that was looked up, through /proc/self/fd. O_NONBLOCK and O_NOCTTY
// keep anything but a regular file from being waited for or becoming our terminal, should one
// ever get here; on a regular file they change nothing. Without /proc the checked file cannot
// be reopened, and opening the name again could reach another: it is refused.
int OpenLookedUp(const LookedUpFile& found, int access, Descriptor& fd);

} // namespace tovel::platform
