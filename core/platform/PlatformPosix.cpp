#include "Platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// Ignores a signal whose default action would end the process while a step that may raise it
// runs, so that the step reports a failure instead; the previous disposition comes back
// afterwards.
class ScopedIgnoredSignal final
{
public:
    explicit ScopedIgnoredSignal(int signal, bool needed = true) : m_signal(signal)
    {
        if (!needed)
            return;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_installed = sigaction(m_signal, &ignore, &m_previous) == 0;
    }
    ~ScopedIgnoredSignal()
    {
        if (m_installed)
            sigaction(m_signal, &m_previous, nullptr);
    }
    ScopedIgnoredSignal(const ScopedIgnoredSignal&) = delete;
    ScopedIgnoredSignal& operator=(const ScopedIgnoredSignal&) = delete;

private:
    int m_signal;
    struct sigaction m_previous = {};
    bool m_installed = false;
};

// A write past the file-size limit raises SIGXFSZ; without a limit there is nothing to guard
// against, and the disposition is left alone.
bool FileSizeLimited()
{
    struct rlimit limit = {};
    return getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY;
}

// The kernel's own interfaces: writing there changes the system, not a file (a process
// renames itself through /proc/self/comm, a sysfs attribute rejects the text after it has been
// emptied), so they are never taken for output files.
bool IsKernelInterface(const struct statfs& fileSystem)
{
    switch (static_cast<unsigned long>(fileSystem.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
        return true;
    default:
        return false;
    }
}

// Network file systems whose client refuses a write lease with EAGAIN, "in use", whenever the
// server has not delegated the file to it (NFS version 4, SMB without an oplock), which
// says nothing about other openers; and the server cannot tell the client of opens elsewhere.
bool IsNetworkFileSystem(const struct statfs& fileSystem)
{
    switch (static_cast<unsigned long>(fileSystem.f_type)) {
    case NFS_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

ExclusiveOutputFile::~ExclusiveOutputFile()
{
    if (m_fd >= 0)
        ::close(m_fd); // the lease and the locks go with the descriptor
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

    // Look before opening: opening a device can act on it (a serial line's control lines, a
    // tape's rewind) and opening a FIFO wakes its reader, so only a regular file or a new name
    // is opened at all.
    struct stat named = {};
    const bool exists = ::stat(name.c_str(), &named) == 0;
    if (!exists && errno != ENOENT)
        return openFailed(errno);
    if (exists && !S_ISREG(named.st_mode))
        return openFailed(EINVAL);

    // O_NONBLOCK and O_NOCTTY keep a device or FIFO that replaces the name after the look
    // from being waited for or becoming our terminal (on a regular file they change nothing).
    // No O_TRUNC: the file may only be emptied once it is known to be ours alone. An existing
    // file, the usual case on a rewrite, is opened first; only a missing one is created, with
    // O_EXCL so that we know whether we made it.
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

    // A file this run created is removed again only while the lease shows that no one else
    // has it open; otherwise another run may be writing it, and it is left as it is.
    bool leased = false;
    auto reject = [&](int error) {
        if (created && leased)
            ::unlink(name.c_str());
        ::close(fd);
        return openFailed(error);
    };

    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return reject(errno);
    if (!S_ISREG(info.st_mode))
        return reject(EINVAL);
    struct statfs fileSystem = {};
    if (::fstatfs(fd, &fileSystem) != 0)
        return reject(errno);
    if (IsKernelInterface(fileSystem))
        return reject(EINVAL);
    // The superuser may write anywhere; an existing file without any write permission bit is
    // still treated as read-only, as the user who made it so intended.
    if (!created && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return reject(EACCES);

    // Either kind of advisory lock held by another process means the file is in use. The NFS
    // client sends a flock lock to the server as a whole-file lock owned by the open file,
    // while an fcntl lock is owned by the process: the server would see two owners, and our
    // own flock would refuse our own fcntl lock. There every lock of either kind, from any
    // client, is a server-side whole-file or range lock, which the fcntl lock alone meets.
    const bool onNfs = static_cast<unsigned long>(fileSystem.f_type) == NFS_SUPER_MAGIC;
    if (!onNfs && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return reject(errno);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0)
        return reject(errno);

    // A write lease is granted only while no other descriptor for the file is open anywhere,
    // so it also finds a program that holds the file open without a lock. Where none can be
    // had (not the owner and no CAP_LEASE, a file system without leases, or a network file
    // system, where a refusal would not mean "in use"), the locks alone decide.
    const bool mayLease = !IsNetworkFileSystem(fileSystem);
    if (mayLease) {
        // Another opener breaks the lease and then waits until it is released; the kernel
        // signals the break to the lease's owner, this process, with SIGIO, whose default
        // action would end it. Ignored until the lease has no owner, a break goes unsignalled,
        // and the file is released within the write anyway.
        const ScopedIgnoredSignal ignoreLeaseBreak(SIGIO);
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
            leased = true;
            ::fcntl(fd, F_SETOWN, 0);
        } else if (errno == EAGAIN || errno == EBUSY) {
            return reject(errno);
        }
    }

    // The name may have been removed or replaced while the file was being locked; writing the
    // file it used to name would report a success no one can see.
    // Whatever the name stands for now is not this run's to remove.
    struct stat again = {};
    if (::stat(name.c_str(), &again) != 0 || !SameFile(again, info)) {
        leased = false;
        return reject(ENOENT);
    }

    if (::ftruncate(fd, 0) != 0)
        return reject(errno);

    m_fd = fd;
    return true;
}

bool ExclusiveOutputFile::Write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return false;
    const ScopedIgnoredSignal ignoreFileSizeSignal(SIGXFSZ, FileSizeLimited());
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
    // "Written" means on the device: a write-back error shows here, while it can still be
    // reported, and not after the user has been told the file is safe.
    int synced = 0;
    do {
        synced = ::fsync(fd);
    } while (synced != 0 && errno == EINTR);
    const int syncError = synced != 0 ? errno : 0;
    // The lease and the locks go with the descriptor. close() is not retried on EINTR: on
    // Linux the descriptor is released either way, and after a good fsync nothing is pending.
    const int closed = ::close(fd);
    const int closeError = closed != 0 ? errno : 0;
    if (syncError != 0) {
        Fail(syncError);
        return false;
    }
    if (closeError != 0 && closeError != EINTR) {
        Fail(closeError);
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
    // Only a regular file is opened at all: opening a FIFO or a device has effects of its own
    // (a waiting writer released, a serial line's signals raised). O_NONBLOCK and the second
    // look cover one that appears in its place between the look and the open.
    struct stat looked = {};
    if (::stat(name.c_str(), &looked) != 0 || !S_ISREG(looked.st_mode))
        return false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status = {};
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && SameFile(status, looked) &&
              status.st_size >= 0 && static_cast<unsigned long long>(status.st_size) <= maxBytes;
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
