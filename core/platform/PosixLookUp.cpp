#include "PosixLookUp.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>

namespace tovel::platform {
namespace {

// The kernel's interfaces by file-system type. The numbers <linux/magic.h> lacks are those the
// kernel defines in the file systems' own sources.
constexpr unsigned long kKernelFileSystems[] = {
    PROC_SUPER_MAGIC,   SYSFS_MAGIC,         DEBUGFS_MAGIC,        TRACEFS_MAGIC,
    SECURITYFS_MAGIC,   SELINUX_MAGIC,       SMACK_MAGIC,          AAFS_MAGIC,
    CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, RDTGROUP_SUPER_MAGIC, BPF_FS_MAGIC,
    EFIVARFS_MAGIC,     PSTOREFS_MAGIC,      BINFMTFS_MAGIC,       NSFS_MAGIC,
    XENFS_SUPER_MAGIC,
    0x19800202, // POSIX message queues
    0x62656570, // configfs
    0x65735543, // fusectl
    0x67596969, // rpc_pipefs
    0x6e667364, // nfsd's control files
    0x0a647361, // USB gadget functions (functionfs)
    0xaee71ee7, // USB gadget endpoints (gadgetfs)
};

} // namespace

bool IsKernelInterface(const struct statfs& fileSystem)
{
    return IsOneOf(fileSystem, kKernelFileSystems);
}

static_assert(AT_FDCWD == -100, "LookUp's default folder is the working folder");

SplitName::SplitName(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    folder = slash == std::string::npos ? std::string(".")
             : slash == 0               ? std::string("/")
                                        : name.substr(0, slash);
    leaf = slash == std::string::npos ? name : name.substr(slash + 1);
}

int LookUp(const std::string& name, LookedUpFile& found, int folder)
{
    found.path = Descriptor(::openat(folder, name.c_str(), O_PATH | O_CLOEXEC));
    if (!found.path || ::fstat(found.path.Get(), &found.info) != 0 ||
        ::fstatfs(found.path.Get(), &found.fileSystem) != 0)
        return errno;
    return 0;
}

int OpenLookedUp(const LookedUpFile& found, int access, Descriptor& fd)
{
    const std::string checked = "/proc/self/fd/" + std::to_string(found.path.Get());
    fd = Descriptor(::open(checked.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // The link of a descriptor that is open is always there: ENOENT means no /proc, which
    // must not read as "no such file" (and lead the writer to create one).
    if (!fd)
        return errno == ENOENT ? EOPNOTSUPP : errno;
    return 0;
}

} // namespace tovel::platform
