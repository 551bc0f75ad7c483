#include "Platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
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

// A write past the file-size limit raises SIGXFSZ, whose default action ends the process.
// While the writer runs the signal is ignored, so the write reports EFBIG instead and the user
// is told; the previous disposition comes back afterwards. Without a limit there is nothing to
// guard against, and the disposition is left alone.
class ScopedIgnoreFileSizeSignal final
{
public:
    ScopedIgnoreFileSizeSignal()
    {
        struct rlimit limit = {};
        if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY)
            return;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_installed = sigaction(SIGXFSZ, &ignore, &m_previous) == 0;
    }
    ~ScopedIgnoreFileSizeSignal()
    {
        if (m_installed)
            sigaction(SIGXFSZ, &m_previous, nullptr);
    }
    ScopedIgnoreFileSizeSignal(const ScopedIgnoreFileSizeSignal&) = delete;
    ScopedIgnoreFileSizeSignal& operator=(const ScopedIgnoreFileSizeSignal&) = delete;

private:
    struct sigaction m_previous = {};
    bool m_installed = false;
};

} // namespace

ExclusiveOutputFile::~ExclusiveOutputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ExclusiveOutputFile::IsOpen() const
{
    return m_fd >= 0;
}

void ExclusiveOutputFile::Fail(int systemError)
{
    m_failure.kind = KindOf(systemError);
    m_failure.systemText = std::strerror(systemError);
}

bool ExclusiveOutputFile::Open(const std::string& name)
{
    m_failure = {};
    auto openFailed = [this](int error) {
        m_failure = {FileError::OpenFailed, std::strerror(error)};
        return false;
    };
    if (name.empty())
        return openFailed(ENOENT);

    // Non-blocking so that a FIFO without a reader fails at once instead of hanging (on a
    // regular file the flag changes nothing, so it stays). No O_TRUNC: the file may only be
    // emptied once it is known to be ours alone. An existing file, the usual case on a rewrite,
    // is opened first; only a missing one is created, with O_EXCL so that we know to remove it
    // again should a later step refuse it.
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = false;
    int fd = ::open(name.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) // someone created it meanwhile: treat it as existing
            fd = ::open(name.c_str(), kFlags);
    }
    if (fd < 0)
        return openFailed(errno);

    auto reject = [&](int error) {
        ::close(fd);
        if (created)
            ::unlink(name.c_str());
        return openFailed(error);
    };

    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return reject(errno);
    if (!S_ISREG(info.st_mode))
        return reject(EINVAL);
    // The superuser may write anywhere; an existing file without any write permission bit is
    // still treated as read-only, as the user who made it so intended.
    if (!created && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return reject(EACCES);

    // Either kind of advisory lock held by another process means the file is in use.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return reject(errno);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0)
        return reject(errno);

    if (::ftruncate(fd, 0) != 0)
        return reject(errno);

    m_fd = fd;
    return true;
}

bool ExclusiveOutputFile::Write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return false;
    ScopedIgnoreFileSizeSignal ignoreFileSizeSignal;
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return false;
        }
        if (written == 0) {
            Fail(ENOSPC);
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ExclusiveOutputFile::Close()
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    m_fd = -1;
    // The locks go with the descriptor. close() is not retried on EINTR: on Linux the
    // descriptor is released either way.
    if (::close(fd) != 0 && errno != EINTR) {
        Fail(errno);
        return false;
    }
    return true;
}

bool IsLeadByte(unsigned char)
{
    return false;
} // UTF-8 never hides an ASCII byte in a character

bool ReadSmallRegularFile(const std::string& name, std::size_t maxBytes, std::string& text)
{
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one for ever.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status = {};
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
              static_cast<unsigned long long>(status.st_size) <= maxBytes;
    std::string read;
    if (ok) {
        // The file may grow while it is read: one byte more than allowed tells so.
        read.resize(maxBytes + 1);
        std::size_t used = 0;
        while (used < read.size()) {
            const ssize_t n = ::read(fd, &read[used], read.size() - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            used += static_cast<std::size_t>(n);
        }
        ok = ok && used <= maxBytes;
        read.resize(used);
    }
    ::close(fd);
    if (ok)
        text = std::move(read);
    return ok;
}

} // namespace tovel::platform
