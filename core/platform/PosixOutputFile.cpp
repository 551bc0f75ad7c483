#include "Platform.h"
#include "PosixLookUp.h"
#include "PosixSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <sys/file.h>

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

// Network file systems whose client refuses a write lease with EAGAIN, "in use", whenever the
// server has not delegated the file to it (NFS version 4, SMB without an oplock), which
// says nothing about other openers; and the server cannot tell the client of opens elsewhere.
constexpr unsigned long kNetworkFileSystems[] = {NFS_SUPER_MAGIC, CIFS_SUPER_MAGIC,
                                                 SMB2_SUPER_MAGIC};

// Opens an existing name for writing only when it names a plain file, and then exactly the
// file that was checked. No O_TRUNC: the old content stays until the new one is written over.
int OpenExistingPlainFile(const std::string& name, Descriptor& fd)
{
    LookedUpFile found;
    if (const int error = LookUp(name, found); error != 0)
        return error;
    return found.IsPlainFile() ? OpenLookedUp(found, O_WRONLY, fd) : EINVAL;
}

// Creates name as a new file (O_EXCL: never through a link, never one that exists), in its
// folder as looked up once, and only where that folder is not a kernel interface: a new name
// on an mqueue mount, say, would be a message queue, made before anything could refuse it.
int CreateNewFile(const std::string& name, Descriptor& fd)
{
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : name.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    const Descriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct statfs fileSystem = {};
    if (!folderFd || ::fstatfs(folderFd.Get(), &fileSystem) != 0)
        return errno;
    if (IsKernelInterface(fileSystem))
        return EINVAL;
    fd =
        Descriptor(::openat(folderFd.Get(), leaf.c_str(),
                            O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_CREAT | O_EXCL, 0666));
    return fd ? 0 : errno;
}

// Looking the name up: opening a device can act on it (a serial line's control lines, a
// tape's rewind) and opening a FIFO wakes its reader, so only a plain file or a new name is
// opened at all. An existing file, the usual case on a rewrite, is tried first; only a missing
// one is created, and created tells whether this call made it.
int LookUpForWriting(const std::string& name, Descriptor& fd, bool& created)
{
    int error = OpenExistingPlainFile(name, fd);
    if (error == ENOENT) {
        error = CreateNewFile(name, fd);
        created = error == 0;
        // Someone created it meanwhile, or the name is a link that leads nowhere (which O_EXCL
        // never follows): as an existing name it is opened, or refused, as any other.
        if (error == EEXIST)
            error = OpenExistingPlainFile(name, fd);
    }
    return error;
}

// Ignores a signal whose default action would end the process while a step that may raise it
// runs; the previous disposition comes back afterwards.
class ScopedIgnoredSignal final
{
public:
    explicit ScopedIgnoredSignal(int signal) : m_signal(signal)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_installed = ::sigaction(m_signal, &ignore, &m_previous) == 0;
    }
    ~ScopedIgnoredSignal()
    {
        if (m_installed)
            ::sigaction(m_signal, &m_previous, nullptr);
    }
    ScopedIgnoredSignal(const ScopedIgnoredSignal&) = delete;
    ScopedIgnoredSignal& operator=(const ScopedIgnoredSignal&) = delete;

private:
    int m_signal;
    struct sigaction m_previous = {};
    bool m_installed = false;
};

// What taking the file alone found out: the file as opened, and whether this run holds its
// lease, which alone shows that no one else has it open.
struct TakenFile
{
    struct stat info = {};
    bool leased = false;
};

// Taking the file alone: 0, or why it is not this run's to write. What kind of file this is,
// and where, was checked before it was opened; its identity, permissions and file system
// still decide how it is taken.
int TakeExclusively(int fd, const std::string& name, bool created, TakenFile& taken)
{
    struct statfs fileSystem = {};
    if (::fstat(fd, &taken.info) != 0 || ::fstatfs(fd, &fileSystem) != 0)
        return errno;
    // The superuser may write anywhere; an existing file without any write permission bit is
    // still treated as read-only, as the user who made it so intended.
    if (!created && (taken.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;

    // Either kind of advisory lock held by another process means the file is in use. The NFS
    // client sends a flock lock to the server as a whole-file lock owned by the open file,
    // while an fcntl lock is owned by the process: the server would see two owners, and our
    // own flock would refuse our own fcntl lock. There every lock of either kind, from any
    // client, is a server-side whole-file or range lock, which the fcntl lock alone meets.
    const bool onNfs = static_cast<unsigned long>(fileSystem.f_type) == NFS_SUPER_MAGIC;
    if (!onNfs && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno;
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &whole) != 0)
        return errno;

    // A write lease is granted only while no other descriptor for the file is open anywhere,
    // so it also finds a program that holds the file open without a lock. Where none can be
    // had (not the owner and no CAP_LEASE, a file system without leases, or a network file
    // system, where a refusal would not mean "in use"), the locks alone decide.
    if (!IsOneOf(fileSystem, kNetworkFileSystems)) {
        // Another opener breaks the lease and then waits until it is released; the kernel
        // signals the break to the lease's owner, this process, with SIGIO, whose default
        // action would end it. Ignored until the lease has no owner, a break goes unsignalled,
        // and the file is released within the write anyway.
        const ScopedIgnoredSignal ignoreLeaseBreak(SIGIO);
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
            taken.leased = true;
            ::fcntl(fd, F_SETOWN, 0);
        } else if (errno == EAGAIN || errno == EBUSY) {
            return errno;
        }
    }

    // The name may have been removed or replaced while the file was being locked; writing the
    // file it used to name would report a success no one can see. Whatever the name stands for
    // now is not this run's to remove.
    struct stat again = {};
    if (::stat(name.c_str(), &again) != 0 || again.st_dev != taken.info.st_dev ||
        again.st_ino != taken.info.st_ino) {
        taken.leased = false;
        return ENOENT;
    }
    return 0;
}

// Where the file system cannot allocate ahead: 0 when its free space holds the blocks that
// length bytes need beyond those the old file has where the new content goes, else ENOSPC.
int FitsInFreeSpace(int fd, std::uint64_t length, const struct stat& old)
{
    struct statfs space = {};
    if (::fstatfs(fd, &space) != 0)
        return errno;
    const std::uint64_t unit = space.f_frsize > 0 ? space.f_frsize : space.f_bsize;
    // A file system that reports no size (some FUSE and network ones) tells nothing either way.
    if (unit == 0 || space.f_blocks == 0)
        return 0;
    const auto blocksFor = [unit](std::uint64_t bytes) {
        return bytes / unit + (bytes % unit != 0);
    };
    // Files that map their blocks through blocks of pointers (those of ext2 and ext3, which
    // cannot allocate ahead) need one more block per so many data blocks.
    const std::uint64_t data = blocksFor(length);
    const std::uint64_t needed = data + blocksFor(data * sizeof(std::uint32_t));
    // The old file's blocks are written over in place, as far as the new content reaches.
    const std::uint64_t reused =
        std::min(static_cast<std::uint64_t>(old.st_blocks) * 512 / unit,
                 blocksFor(std::min(static_cast<std::uint64_t>(old.st_size), length)));
    // What any user may take (f_bavail), without the superuser's reserve: whether this process
    // may use that depends on capabilities and the mount's options, and counting too little
    // only refuses the save, where counting too much could cost the old content.
    return needed - std::min(needed, reused) <= space.f_bavail ? 0 : ENOSPC;
}

// Makes sure the file system has room for length bytes from the file's start before any of
// the old content is written over, so that a full disk or quota is met here, with the old file
// whole, and not halfway through it. The room is allocated without changing the file's length
// or content (FALLOC_FL_KEEP_SIZE), and blocks the file has already count; emptying the file
// first would free them again. Where the file system cannot allocate ahead, its free space is
// compared instead.
int Reserve(int fd, std::uint64_t length, const struct stat& old)
{
    if (length == 0)
        return 0;
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return EFBIG;
    int error = 0;
    do {
        error =
            ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0 ? 0 : errno;
    } while (error == EINTR);
    if (error == EOPNOTSUPP || error == ENOSYS)
        return FitsInFreeSpace(fd, length, old);
    return error;
}

// Cuts the file to length where anything lies past it: the old content's end, or room that
// was reserved for more.
int CutTo(int fd, std::uint64_t length, std::uint64_t oldLength, std::uint64_t reserved)
{
    if (oldLength <= length && reserved <= length)
        return 0;
    return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

} // namespace

ExclusiveOutputFile::~ExclusiveOutputFile()
{
    Abandon();
}

void ExclusiveOutputFile::Fail(int systemError)
{
    m_failure.kind = KindOf(systemError);
    m_failure.systemText = std::strerror(systemError);
}

bool ExclusiveOutputFile::Open(const std::string& name, std::uint64_t length)
{
    m_failure = {};
    Descriptor fd;
    bool created = false;
    TakenFile taken;
    int error = name.empty() ? ENOENT : LookUpForWriting(name, fd, created);
    if (error == 0)
        error = TakeExclusively(fd.Get(), name, created, taken);
    const auto oldLength = static_cast<std::uint64_t>(taken.info.st_size);
    bool noRoom = false;
    // From here until Close the file may change: the termination signals wait until it is
    // closed (another thread's catcher notes them meanwhile). One caught before this point
    // ends the run with nothing changed.
    if (error == 0) {
        m_heldSignals = HoldTerminationSignals();
        if (CaughtTerminationSignal() != 0) {
            error = EINTR;
        } else if ((error = Reserve(fd.Get(), length, taken.info)) != 0) {
            // The old content stays; what a reservation that failed took past its end goes
            // back, so that a full disk is not left fuller.
            (void)CutTo(fd.Get(), oldLength, oldLength, length);
            noRoom = IsNoRoom(KindOf(error));
        }
    }
    if (error != 0) {
        ReleaseTerminationSignals(std::exchange(m_heldSignals, 0));
        // No room for the new content is told as a failed write; a new file stays, empty.
        if (noRoom) {
            Fail(error);
            return false;
        }
        // A file this run created is removed again only while the lease shows that no one else
        // has it open; otherwise another run may be writing it, and it is left as it is.
        if (created && taken.leased)
            ::unlink(name.c_str());
        m_failure = {FileError::OpenFailed, std::strerror(error)};
        return false;
    }

    m_fd = fd.Release();
    m_oldLength = oldLength;
    m_reserved = length;
    m_written = 0;
    return true;
}

bool ExclusiveOutputFile::Write(const char* data, std::size_t size)
{
    if (m_fd < 0)
        return false;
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
        m_written += static_cast<std::uint64_t>(written);
    }
    return true;
}

void ExclusiveOutputFile::Abandon()
{
    if (m_fd < 0)
        return;
    // With nothing written the old content stays, and only the room reserved past its end is
    // given back: a full disk is not left fuller by a save that failed.
    (void)CutTo(m_fd, m_written > 0 ? m_written : m_oldLength, m_oldLength, m_reserved);
    ::close(std::exchange(m_fd, -1)); // the lease and the locks go with the descriptor
    ReleaseTerminationSignals(std::exchange(m_heldSignals, 0));
}

bool ExclusiveOutputFile::Close()
{
    if (m_fd < 0)
        return m_failure.kind == FileError::None;
    if (m_failure.kind != FileError::None) {
        Abandon();
        return false;
    }
    int error = CutTo(m_fd, m_written, m_oldLength, m_reserved);
    // "Written" means on the device: a write-back error shows here, while it can still be
    // reported, and not after the user has been told the file is safe.
    while (error == 0 && ::fsync(m_fd) != 0) {
        if (errno != EINTR)
            error = errno;
    }
    // The lease and the locks go with the descriptor. close() is not retried on EINTR: on
    // Linux the descriptor is released either way, and after a good fsync nothing is pending.
    if (::close(std::exchange(m_fd, -1)) != 0 && error == 0 && errno != EINTR)
        error = errno;
    ReleaseTerminationSignals(std::exchange(m_heldSignals, 0));
    if (error != 0) {
        Fail(error);
        return false;
    }
    return true;
}

} // namespace tovel::platform
