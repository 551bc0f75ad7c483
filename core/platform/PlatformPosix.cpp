#include "Platform.h"
#include "SmallRegularFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <pthread.h>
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

// File system numbers that <linux/magic.h> does not carry: the kernel defines them in the file
// systems' own sources.
constexpr unsigned long kMqueueMagic = 0x19800202;      // POSIX message queues
constexpr unsigned long kConfigfsMagic = 0x62656570;    // configfs
constexpr unsigned long kFuseControlMagic = 0x65735543; // fusectl
constexpr unsigned long kRpcPipefsMagic = 0x67596969;   // rpc_pipefs
constexpr unsigned long kNfsdMagic = 0x6e667364;        // nfsd's control files
constexpr unsigned long kFunctionfsMagic = 0x0a647361;  // USB gadget functions
constexpr unsigned long kGadgetfsMagic = 0xaee71ee7;    // USB gadget endpoints

// The kernel's own interfaces: writing there changes the system, not a file (a process
// renames itself through /proc/self/comm, a sysfs attribute rejects the text after it has been
// emptied, a new name on an mqueue mount is a message queue), so they are never taken for
// output files, nor is a new name made in them.
bool IsKernelInterface(const struct statfs& fileSystem)
{
    switch (static_cast<unsigned long>(fileSystem.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case SMACK_MAGIC:
    case AAFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case RDTGROUP_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BINFMTFS_MAGIC:
    case NSFS_MAGIC:
    case XENFS_SUPER_MAGIC:
    case kMqueueMagic:
    case kConfigfsMagic:
    case kFuseControlMagic:
    case kRpcPipefsMagic:
    case kNfsdMagic:
    case kFunctionfsMagic:
    case kGadgetfsMagic:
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

// O_NONBLOCK and O_NOCTTY keep a device or FIFO from being waited for or becoming our terminal,
// should one ever be opened (on a regular file they change nothing). No O_TRUNC: the file may
// only be emptied once it is known to be ours alone.
constexpr int kWriteFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens an existing name for writing only when it names a regular file outside the kernel's
// interfaces, and then exactly the file that was checked: the name is looked up once with
// O_PATH, which opens nothing (no device acts, no FIFO's reader wakes), the file found is
// checked through that descriptor, and that same file is opened for writing through
// /proc/self/fd. A FIFO or device that takes the name's place at any instant is either the
// file checked, and refused, or not reached at all. A symbolic link is followed; one that
// leads nowhere names nothing (ENOENT). Without /proc the checked file cannot be reopened, and
// opening the name again could reach another: it is refused.
int OpenExistingRegularFile(const std::string& name)
{
    const int path = ::open(name.c_str(), O_PATH | O_CLOEXEC);
    if (path < 0)
        return -1;
    int fd = -1;
    int error = EINVAL;
    struct stat looked = {};
    struct statfs fileSystem = {};
    if (::fstat(path, &looked) != 0 || ::fstatfs(path, &fileSystem) != 0) {
        error = errno;
    } else if (S_ISREG(looked.st_mode) && !IsKernelInterface(fileSystem)) {
        const std::string checked = "/proc/self/fd/" + std::to_string(path);
        fd = ::open(checked.c_str(), kWriteFlags);
        // The link of a descriptor that is open is always there: ENOENT means no /proc, which
        // must not read as "no such file" and lead to creating one.
        error = fd < 0 && errno == ENOENT ? EOPNOTSUPP : errno;
    }
    ::close(path);
    if (fd < 0)
        errno = error;
    return fd;
}

// Creates name as a new file (O_EXCL: never through a link, never one that exists), in its
// folder as looked up once, and only where that folder is not a kernel interface: a new name
// on an mqueue mount, say, would be a message queue, made before anything could refuse it.
int CreateNewFile(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : name.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return -1;
    int fd = -1;
    int error = EINVAL;
    struct statfs fileSystem = {};
    if (::fstatfs(folderFd, &fileSystem) != 0) {
        error = errno;
    } else if (!IsKernelInterface(fileSystem)) {
        fd = ::openat(folderFd, leaf.c_str(), kWriteFlags | O_CREAT | O_EXCL, 0666);
        error = errno;
    }
    ::close(folderFd);
    if (fd < 0)
        errno = error;
    return fd;
}

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The first termination signal caught, and the pipe its handler wakes. Both are set up before
// any handler is installed; the handler only stores and writes, which is safe in a handler.
std::atomic<int> g_caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int g_signalPipe[2] = {-1, -1};

void NoteTerminationSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    g_caughtSignal.compare_exchange_strong(none, signal);
    const char wake = 1;
    (void)!::write(g_signalPipe[1], &wake, 1); // full already: the reader is woken anyway
    errno = savedErrno;
}

sigset_t TerminationSignalSet(int selected = ~0)
{
    sigset_t set;
    sigemptyset(&set);
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
        if ((selected & (1 << i)) != 0)
            sigaddset(&set, kTerminationSignals[i]);
    }
    return set;
}

// Blocks the termination signals in the calling thread; returns those it blocked (as bits of
// kTerminationSignals), leaving out any the caller had blocked already.
int HoldTerminationSignals()
{
    const sigset_t set = TerminationSignalSet();
    sigset_t before;
    if (::pthread_sigmask(SIG_BLOCK, &set, &before) != 0)
        return 0;
    int held = 0;
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
        if (sigismember(&before, kTerminationSignals[i]) == 0)
            held |= 1 << i;
    }
    return held;
}

// Unblocks what HoldTerminationSignals blocked; a signal that came meanwhile takes effect now.
void ReleaseTerminationSignals(int held)
{
    if (held == 0)
        return;
    const sigset_t set = TerminationSignalSet(held);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

ExclusiveOutputFile::~ExclusiveOutputFile()
{
    if (m_fd >= 0)
        ::close(m_fd); // the lease and the locks go with the descriptor
    ReleaseTerminationSignals(m_heldSignals);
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

    // Opening a device can act on it (a serial line's control lines, a tape's rewind) and
    // opening a FIFO wakes its reader, so only a regular file or a new name is opened at all.
    // An existing file, the usual case on a rewrite, is tried first; only a missing one is
    // created, with O_EXCL so that we know whether we made it.
    bool created = false;
    int fd = OpenExistingRegularFile(name);
    if (fd < 0 && errno == ENOENT) {
        fd = CreateNewFile(name);
        created = fd >= 0;
        // Someone created it meanwhile, or the name is a link that leads nowhere (which O_EXCL
        // never follows): as an existing name it is opened, or refused, as any other.
        if (fd < 0 && errno == EEXIST)
            fd = OpenExistingRegularFile(name);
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

    // What kind of file this is, and where, was checked before it was opened; the file's
    // identity, permissions and file system still decide how it is taken.
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return reject(errno);
    struct statfs fileSystem = {};
    if (::fstatfs(fd, &fileSystem) != 0)
        return reject(errno);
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

    // From here until Close the file is emptied and not yet complete: the termination signals
    // wait until it is closed (another thread's catcher notes them meanwhile). One caught
    // before this point ends the run with nothing changed.
    m_heldSignals = HoldTerminationSignals();
    int truncateError = g_caughtSignal.load() != 0 ? EINTR : 0;
    if (truncateError == 0 && ::ftruncate(fd, 0) != 0)
        truncateError = errno;
    if (truncateError != 0) {
        ReleaseTerminationSignals(std::exchange(m_heldSignals, 0));
        return reject(truncateError);
    }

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
    ReleaseTerminationSignals(std::exchange(m_heldSignals, 0));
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

void IgnoreBrokenPipes()
{
    ::signal(SIGPIPE, SIG_IGN);
}

bool CatchTerminationSignals()
{
    if (g_signalPipe[0] >= 0)
        return true;
    if (::pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    struct sigaction catcher = {};
    catcher.sa_handler = NoteTerminationSignal;
    catcher.sa_mask = TerminationSignalSet();
    catcher.sa_flags = SA_RESTART; // the toolkit's own calls carry on as if nothing had come
    for (const int signal : kTerminationSignals) {
        // One ignored from the start stays so: nohup, and a shell's background jobs, ask that.
        struct sigaction previous = {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &catcher, nullptr);
    }
    return true;
}

int TerminationSignalDescriptor()
{
    return g_signalPipe[0];
}

void DrainTerminationSignalDescriptor()
{
    char wakes[64];
    while (g_signalPipe[0] >= 0 && ::read(g_signalPipe[0], wakes, sizeof wakes) > 0) {
    }
}

int CaughtTerminationSignal()
{
    return g_caughtSignal.load();
}

SmallFileResult ReadSmallRegularFile(const std::string& name, std::size_t maxBytes)
{
    SmallFileResult result;
    auto refused = [&result](SmallFileStatus status, int error = 0) {
        result.status = status;
        if (status == SmallFileStatus::Unreadable)
            result.systemText = std::strerror(error);
        return result;
    };
    // Only a regular file is opened at all: opening a FIFO or a device has effects of its own
    // (a waiting writer released, a serial line's signals raised). O_NONBLOCK and the second
    // look cover one that appears in its place between the look and the open.
    struct stat looked = {};
    if (::stat(name.c_str(), &looked) != 0) {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR ? refused(SmallFileStatus::Missing)
                                                   : refused(SmallFileStatus::Unreadable, error);
    }
    if (!S_ISREG(looked.st_mode))
        return refused(SmallFileStatus::NotRegularFile);
    if (static_cast<unsigned long long>(looked.st_size) > maxBytes)
        return refused(SmallFileStatus::TooLarge);
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return error == ENOENT ? refused(SmallFileStatus::Missing)
                               : refused(SmallFileStatus::Unreadable, error);
    }
    struct stat status = {};
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode) || !SameFile(status, looked))
        result.status = SmallFileStatus::NotRegularFile;
    else if (static_cast<unsigned long long>(status.st_size) > maxBytes)
        result.status = SmallFileStatus::TooLarge;
    else
        result.status = SmallFileStatus::Read;
    if (error == 0 && result.status == SmallFileStatus::Read) {
        // The file may grow while it is read: one byte more than allowed tells so.
        std::string& read = result.text;
        read.resize(maxBytes + 1);
        std::size_t used = 0;
        while (used < read.size()) {
            const ssize_t n = ::read(fd, &read[used], read.size() - used);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = errno;
            if (n <= 0)
                break;
            used += static_cast<std::size_t>(n);
        }
        read.resize(used > maxBytes || error != 0 ? 0 : used);
        if (used > maxBytes)
            result.status = SmallFileStatus::TooLarge;
    }
    ::close(fd);
    return error != 0 ? refused(SmallFileStatus::Unreadable, error) : result;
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
