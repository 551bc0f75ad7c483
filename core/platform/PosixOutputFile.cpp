#include "OutputFileSteps.h"
#include "PosixLookUp.h"
#include "PosixSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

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

// Opens an existing name for writing when it names a plain file, and then exactly the file that
// was checked. No O_TRUNC: the old content stays until the new one is in place. For reading too
// where the file allows it, since its blocks can then be cloned aside (see Prepare).
int OpenExistingPlainFile(const std::string& name, Descriptor& fd)
{
    LookedUpFile found;
    if (const int error = LookUp(name, found); error != 0)
        return error;
    if (!found.IsPlainFile())
        return EINVAL;
    const int error = OpenLookedUp(found, O_RDWR, fd);
    return error == EACCES || error == EPERM ? OpenLookedUp(found, O_WRONLY, fd) : error;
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

// Blocks of the file system: what length bytes take, and what it has free for this user.
struct Space
{
    std::uint64_t unit = 0;      // 0 when the file system tells nothing of its size
    std::uint64_t available = 0; // blocks any user may take (f_bavail)

    std::uint64_t BlocksFor(std::uint64_t bytes) const
    {
        return bytes / unit + (bytes % unit != 0);
    }
};

int SpaceOf(int fd, Space& space)
{
    struct statfs fileSystem = {};
    if (::fstatfs(fd, &fileSystem) != 0)
        return errno;
    space.unit = fileSystem.f_frsize > 0 ? fileSystem.f_frsize : fileSystem.f_bsize;
    // A file system that reports no size (some FUSE and network ones) tells nothing either way.
    if (fileSystem.f_blocks == 0)
        space.unit = 0;
    // What any user may take, without the superuser's reserve: whether this process may use
    // that depends on capabilities and the mount's options, and counting too little only
    // refuses the save, where counting too much could cost the old content.
    space.available = fileSystem.f_bavail;
    return 0;
}

// The bytes of the file's first length bytes that have data on the device, as SEEK_DATA and
// SEEK_HOLE tell them (tmpfs and others without a block map). A file system without its own
// answer tells "all data up to the end" even for a file with fewer blocks than bytes; that
// answer counts nothing.
std::uint64_t DataBytesWithin(int fd, std::uint64_t length)
{
    struct stat info = {};
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0 || ::fstat(fd, &info) != 0)
        return 0;
    // Seeking moves the offset that the writes then start from: it goes back however this
    // returns.
    struct OffsetRestorer
    {
        int fd;
        off_t offset;
        ~OffsetRestorer() { (void)::lseek(fd, offset, SEEK_SET); }
    } const restore{fd, offset};
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t allocated = static_cast<std::uint64_t>(info.st_blocks) * 512;
    const off_t firstHole = ::lseek(fd, 0, SEEK_HOLE);
    if (firstHole < 0 || (static_cast<std::uint64_t>(firstHole) >= size && allocated < size))
        return 0;
    std::uint64_t data = 0;
    off_t position = 0;
    while (static_cast<std::uint64_t>(position) < std::min(length, size)) {
        const off_t start = ::lseek(fd, position, SEEK_DATA);
        if (start < 0 || static_cast<std::uint64_t>(start) >= length)
            break;
        const off_t end = ::lseek(fd, start, SEEK_HOLE);
        if (end <= start)
            break;
        data += std::min<std::uint64_t>(static_cast<std::uint64_t>(end), length) -
                static_cast<std::uint64_t>(start);
        position = end;
    }
    return std::min(data, allocated);
}

// The bytes of the file's first length bytes that have blocks of their own on the device, which
// a rewrite in place reuses: holes, and blocks shared with other files (a clone's, which a write
// copies first), do not count. Asked with FIEMAP, which the local disk file systems answer
// exactly; SEEK_DATA is asked only where FIEMAP is not known, as some file systems (ext2) answer
// it with "all data".
std::uint64_t OwnBytesWithin(int fd, std::uint64_t length)
{
    constexpr unsigned kExtents = 64;
    const std::size_t size = sizeof(struct fiemap) + kExtents * sizeof(struct fiemap_extent);
    const auto buffer = std::make_unique<std::uint64_t[]>(size / sizeof(std::uint64_t) + 1);
    auto* map = reinterpret_cast<struct fiemap*>(buffer.get());
    std::uint64_t own = 0;
    std::uint64_t start = 0;
    while (start < length) {
        std::memset(map, 0, size);
        map->fm_start = start;
        map->fm_length = length - start;
        map->fm_flags = FIEMAP_FLAG_SYNC; // delayed allocations are mapped first
        map->fm_extent_count = kExtents;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return errno == EOPNOTSUPP || errno == ENOTTY ? DataBytesWithin(fd, length) : 0;
        if (map->fm_mapped_extents == 0)
            break;
        bool last = false;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            const std::uint64_t from = std::max<std::uint64_t>(extent.fe_logical, start);
            const std::uint64_t to =
                std::min<std::uint64_t>(extent.fe_logical + extent.fe_length, length);
            constexpr unsigned kNotOwn = FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_UNKNOWN |
                                         FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_NOT_ALIGNED |
                                         FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL;
            if (to > from && (extent.fe_flags & kNotOwn) == 0)
                own += to - from;
            start = std::max<std::uint64_t>(start, extent.fe_logical + extent.fe_length);
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
        if (last)
            break;
    }
    return own;
}

// Where the file system cannot allocate ahead, or cannot be trusted to keep what it allocated
// (one that clones blocks writes every rewritten block to a new one): 0 when its free space
// holds every block that length bytes need beyond those of the file's own that lie where they
// go (reused, only when reusable), else ENOSPC.
int FitsInFreeSpace(int fd, std::uint64_t length, bool reusable)
{
    Space space;
    if (const int error = SpaceOf(fd, space); error != 0)
        return error;
    if (space.unit == 0)
        return 0;
    // Files that map their blocks through blocks of pointers (those of ext2 and ext3, which
    // cannot allocate ahead) need one more block per so many data blocks.
    const std::uint64_t data = space.BlocksFor(length);
    const std::uint64_t needed = data + space.BlocksFor(data * sizeof(std::uint32_t));
    // The blocks of the file's own that the new content's blocks fall on are written over in
    // place, the last one too where the content ends inside it.
    const std::uint64_t reused = reusable ? OwnBytesWithin(fd, data * space.unit) / space.unit : 0;
    return needed - std::min(needed, reused) <= space.available ? 0 : ENOSPC;
}

// An error that says the system offers no such step here, as opposed to a failure of it.
bool IsUnsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == ENOSYS || error == EINVAL ||
           error == EXDEV || error == EBADF || error == EISDIR || error == ENOENT ||
           error == EACCES || error == EPERM || error == EROFS || error == EMFILE ||
           error == ENFILE;
}

// Whether the file system may clone the file's blocks into another file, so that a write over
// a block may need a new one. Asked of the file itself: cloning a file onto itself is refused as
// an overlap by a file system that can clone (EINVAL), and as unsupported by one that cannot,
// without anything changing either way. A file open for writing only cannot be a clone's
// source (EBADF) and leaves the question open: it is answered yes, which only counts room more
// strictly.
bool MayClone(int fd)
{
    const int result = ::ioctl(fd, FICLONE, fd);
    return result == 0 || errno == EINVAL || errno == EBADF;
}

// The folder the open file lies in, as the system names it now, for files beside it.
Descriptor FolderOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string path(4096, '\0');
    const ssize_t length = ::readlink(link, path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size() || path[0] != '/')
        return Descriptor();
    path.resize(static_cast<std::size_t>(length));
    path.resize(std::max<std::size_t>(path.rfind('/'), 1));
    return Descriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// A file with no name in folder, which goes when it is closed and is never seen by anyone.
int AnonymousFile(const Descriptor& folder, Descriptor& file)
{
    file = Descriptor(::openat(folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    return file ? 0 : errno;
}

// The way that can fail whole, where the file system clones blocks: the old content is cloned
// aside (which costs no data blocks), and the new one is written to an anonymous file beside
// it, to be cloned over the old content at the end. Any shortage of room or quota then shows
// while the old file is untouched. A file open for writing only cannot be cloned aside; once two
// anonymous files show that the file system clones, the new content still goes this way, only
// without the copy aside. 0 with the files open; ENOTSUP where this way is not open here (the
// caller writes in place); or the failure that says the content will not fit.
int PrepareStaging(OutputTarget& target)
{
    const auto file = static_cast<int>(target.file);
    const Descriptor folder = FolderOf(file);
    if (!folder)
        return ENOTSUP;
    Descriptor backup;
    Descriptor staging;
    int error = AnonymousFile(folder, backup);
    bool unreadable = false;
    if (error == 0 && ::ioctl(backup.Get(), FICLONE, file) != 0) {
        error = errno;
        unreadable = error == EBADF;
    }
    if (error == 0 || unreadable)
        error = AnonymousFile(folder, staging);
    if (error == 0 && unreadable) {
        // Cloning one empty anonymous file into the other changes nothing, and succeeds only
        // where the file system clones.
        if (::ioctl(backup.Get(), FICLONE, staging.Get()) != 0)
            error = errno;
        backup = Descriptor();
    }
    if (error != 0)
        return IsUnsupported(error) ? ENOTSUP : error;
    target.backup = backup.Release();
    target.staging = staging.Release();
    return 0;
}

// The way in place: the room for length bytes from the file's start is allocated before any
// old byte is written over (FALLOC_FL_KEEP_SIZE: neither length nor content changes, and
// blocks the file has already count), so that a full disk or quota is met here. Emptying the
// file first would free them again. Where the file system cannot allocate ahead, or can clone
// (so that an allocation over blocks it has reserves nothing), its free space is counted.
int ReserveInPlace(int fd, std::uint64_t length, bool clones)
{
    if (length == 0)
        return 0;
    int error = 0;
    do {
        error =
            ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0 ? 0 : errno;
    } while (error == EINTR);
    if (error == 0 && clones)
        return FitsInFreeSpace(fd, length, false);
    if (error == EOPNOTSUPP || error == ENOSYS)
        return FitsInFreeSpace(fd, length, !clones);
    return error;
}

// The file-size limit (ulimit -f) refuses a write past it; it is known before the first byte.
bool ExceedsFileSizeLimit(std::uint64_t length)
{
    struct rlimit limit = {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           length > limit.rlim_cur;
}

} // namespace

namespace steps {

int Take(const std::string& name, OutputTarget& target)
{
    Descriptor fd;
    bool created = false;
    TakenFile taken;
    int error = name.empty() ? ENOENT : LookUpForWriting(name, fd, created);
    if (error == 0)
        error = TakeExclusively(fd.Get(), name, created, taken);
    if (error != 0) {
        // A file this run created is removed again only while the lease shows that no one else
        // has it open; otherwise another run may be writing it, and it is left as it is.
        if (created && taken.leased)
            ::unlink(name.c_str());
        return error;
    }
    target.file = fd.Release();
    target.oldLength = static_cast<std::uint64_t>(taken.info.st_size);
    target.created = created;
    target.leased = taken.leased;
    return 0;
}

int Prepare(const std::string&, OutputTarget& target, std::uint64_t length)
{
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ExceedsFileSizeLimit(length))
        return EFBIG;
    const auto fd = static_cast<int>(target.file);
    // An empty file has nothing to lose: it is written in place.
    const bool clones = target.oldLength > 0 && MayClone(fd);
    if (clones) {
        if (const int error = PrepareStaging(target); error != ENOTSUP)
            return error;
    }
    return ReserveInPlace(fd, length, clones);
}

int WriteSome(Handle file, const char* data, std::size_t size, std::size_t& written)
{
    for (;;) {
        const ssize_t result = ::write(static_cast<int>(file), data, size);
        if (result >= 0) {
            written = static_cast<std::size_t>(result);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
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

int MoveStagedIn(OutputTarget& target, std::uint64_t length)
{
    const auto file = static_cast<int>(target.file);
    // No flush of the new content first: the clone itself writes its source back and waits
    // for it, failing on a write-back error before anything is swapped, and the flush of the
    // file that follows makes the swap lasting.
    int error = 0;
    // A clone's source must end where the destination does, or beyond: a longer old content
    // is cut first, and the clone of its blocks set aside brings it back should the new one
    // not go in.
    if (length < target.oldLength && (error = CutTo(target.file, length)) != 0)
        return error;
    if (length == 0)
        return 0;
    if (::ioctl(file, FICLONE, static_cast<int>(target.staging)) == 0)
        return 0;
    error = errno;
    if (target.backup != kNoHandle)
        (void)::ioctl(file, FICLONE, static_cast<int>(target.backup));
    return error;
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

void RemoveCreated(const std::string& name, const OutputTarget& target)
{
    // Only while the lease shows that no one else has it open; otherwise another run may be
    // writing it, and it is left as it is.
    if (target.created && target.leased)
        ::unlink(name.c_str());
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

int HoldSignals()
{
    return HoldTerminationSignals();
}

void ReleaseSignals(int held)
{
    ReleaseTerminationSignals(held);
}

bool SignalCaught()
{
    return CaughtTerminationSignal() != 0;
}

} // namespace steps
} // namespace tovel::platform
