// Taking the output file: looking its name up once, opening only a plain file or a new name,
// and holding it alone (locks, lease) before anything of it changes. The steps Take and
// RemoveCreated of OutputFileSteps.h.
#include "OutputFileSteps.h"
#include "PosixLookUp.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>

namespace tovel::platform {
namespace {

// Network file systems whose client refuses a write lease with EAGAIN, "in use", whenever the
// server has not delegated the file to it (NFS version 4, SMB without an oplock), which
// says nothing about other openers; and the server cannot tell the client of opens elsewhere.
constexpr unsigned long kNetworkFileSystems[] = {NFS_SUPER_MAGIC, CIFS_SUPER_MAGIC,
                                                 SMB2_SUPER_MAGIC};

// Opens an existing name in folder for writing when it names a plain file, and then exactly
// the file that was checked. No O_TRUNC: the old content stays until the new one is in place.
// For reading too where the file allows it (readable), since its blocks can then be cloned
// aside, or its old bytes kept to be put back.
int OpenExistingPlainFile(const Descriptor& folder, const std::string& leaf, Descriptor& fd,
                          bool& readable)
{
    LookedUpFile found;
    if (const int error = LookUp(leaf, found, folder.Get()); error != 0)
        return error;
    if (!found.IsPlainFile())
        return EINVAL;
    int error = OpenLookedUp(found, O_RDWR, fd);
    readable = error == 0;
    if (error == EACCES || error == EPERM)
        error = OpenLookedUp(found, O_WRONLY, fd);
    return error;
}

// Creates leaf as a new file in folder (O_EXCL: never through a link, never one that exists),
// and only where that folder is not a kernel interface: a new name on an mqueue mount, say,
// would be a message queue, made before anything could refuse it.
int CreateNewFile(const Descriptor& folder, const std::string& leaf, Descriptor& fd)
{
    struct statfs fileSystem = {};
    if (::fstatfs(folder.Get(), &fileSystem) != 0)
        return errno;
    if (IsKernelInterface(fileSystem))
        return EINVAL;
    fd = Descriptor(::openat(folder.Get(), leaf.c_str(),
                             O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_CREAT | O_EXCL, 0666));
    return fd ? 0 : errno;
}

// Looking the name up: opening a device can act on it (a serial line's control lines, a
// tape's rewind) and opening a FIFO wakes its reader, so only a plain file or a new name is
// opened at all. The folder is looked up once, and the name within it: the file, a new one, and
// later a file beside it (see PosixStaging.cpp) are all found where the one look-up found them.
// An existing file, the usual case on a rewrite, is tried first; only a missing one is
// created, and created tells whether this call made it.
int LookUpForWriting(const std::string& name, Descriptor& folder, Descriptor& fd, bool& created,
                     bool& readable)
{
    const SplitName split(name);
    if (split.leaf.empty())
        return EISDIR;
    folder = Descriptor(::open(split.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno;
    int error = OpenExistingPlainFile(folder, split.leaf, fd, readable);
    if (error == ENOENT) {
        error = CreateNewFile(folder, split.leaf, fd);
        created = error == 0;
        readable = created;
        // Someone created it meanwhile, or the name is a link that leads nowhere (which O_EXCL
        // never follows): as an existing name it is opened, or refused, as any other.
        if (error == EEXIST)
            error = OpenExistingPlainFile(folder, split.leaf, fd, readable);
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

// Whether a file made in folder lies on the file system of the file info describes (not so for
// a name that is a link to another one), so that blocks can be cloned between them.
bool BesideFile(const Descriptor& folder, const struct stat& info)
{
    struct stat folderInfo = {};
    return ::fstat(folder.Get(), &folderInfo) == 0 && folderInfo.st_dev == info.st_dev;
}

} // namespace

namespace steps {

int Take(const std::string& name, OutputTarget& target)
{
    Descriptor folder;
    Descriptor fd;
    bool created = false;
    bool readable = false;
    TakenFile taken;
    int error = name.empty() ? ENOENT : LookUpForWriting(name, folder, fd, created, readable);
    if (error == 0)
        error = TakeExclusively(fd.Get(), name, created, taken);
    if (error != 0) {
        // A file this run created is removed again only while the lease shows that no one else
        // has it open: fd is still open here, and closes only after the removal.
        if (created && taken.leased)
            ::unlink(name.c_str());
        return error;
    }
    target.file = fd.Release();
    if (BesideFile(folder, taken.info))
        target.folder = folder.Release();
    target.oldLength = static_cast<std::uint64_t>(taken.info.st_size);
    target.created = created;
    target.leased = taken.leased;
    target.readable = readable;
    return 0;
}

void RemoveCreated(const std::string& name, const OutputTarget& target)
{
    if (target.created && target.leased)
        ::unlink(name.c_str());
}

} // namespace steps
} // namespace tovel::platform
