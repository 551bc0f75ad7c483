// Making sure a content fits before the old one is touched: the file-size limit, the way that
// clones (PosixStaging.cpp), an allocation ahead where it is a promise, and otherwise a count of
// the file system's numbers and the old file's extents by the room rule (RoomRule.h). The step
// Prepare of OutputFileSteps.h.
#include "OutputFileSteps.h"
#include "PosixLookUp.h"
#include "PosixStaging.h"
#include "RoomRule.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/resource.h>

namespace tovel::platform {
namespace {

// Layers that do not tell what lies under them: through FUSE (bindfs) or a network file system,
// a rewritten block may need a new one on a file system below that copies (btrfs), while the
// layer answers "not supported" to a clone, an allocation and a block map alike.
constexpr unsigned long kLayers[] = {
    NFS_SUPER_MAGIC, CIFS_SUPER_MAGIC, SMB2_SUPER_MAGIC, V9FS_MAGIC, CEPH_SUPER_MAGIC,
    0x65735546, // FUSE
};

// The runs of the file's first length bytes that have data on the device, as SEEK_DATA and
// SEEK_HOLE tell them (tmpfs and others without a block map). A file system without its own
// answer tells "all data up to the end" even for a file with fewer blocks than bytes: that
// answer, like any that claims more data than the file has blocks, gives none. The writes go
// to offsets of their own (pwrite), so the offset these seeks move is not put back.
std::vector<room::Extent> DataExtents(int fd, std::uint64_t length)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return {};
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t allocated = static_cast<std::uint64_t>(info.st_blocks) * 512;
    std::vector<room::Extent> extents;
    std::uint64_t data = 0;
    off_t position = 0;
    while (static_cast<std::uint64_t>(position) < std::min(length, size)) {
        const off_t start = ::lseek(fd, position, SEEK_DATA);
        if (start < 0 || static_cast<std::uint64_t>(start) >= length)
            break;
        const off_t end = ::lseek(fd, start, SEEK_HOLE);
        if (end <= start)
            break;
        const auto from = static_cast<std::uint64_t>(start);
        extents.push_back({from, static_cast<std::uint64_t>(end) - from, true});
        data += static_cast<std::uint64_t>(end) - from;
        position = end;
    }
    return data > allocated ? std::vector<room::Extent>() : extents;
}

// The file's first length bytes as FIEMAP maps them, which the local disk file systems answer
// exactly, with the blocks shared with other files (a clone's, which a write copies first) or
// not yet placed marked as not the file's own; SEEK_DATA is asked only where FIEMAP is not known,
// as some file systems (ext2) answer it with "all data". None where neither answers.
std::vector<room::Extent> OwnExtents(int fd, std::uint64_t length)
{
    constexpr unsigned kExtents = 64;
    const std::size_t size = sizeof(struct fiemap) + kExtents * sizeof(struct fiemap_extent);
    const auto buffer = std::make_unique<std::uint64_t[]>(size / sizeof(std::uint64_t) + 1);
    auto* map = reinterpret_cast<struct fiemap*>(buffer.get());
    std::vector<room::Extent> extents;
    std::uint64_t start = 0;
    while (start < length) {
        std::memset(map, 0, size);
        map->fm_start = start;
        map->fm_length = length - start;
        map->fm_flags = FIEMAP_FLAG_SYNC; // delayed allocations are mapped first
        map->fm_extent_count = kExtents;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return errno == EOPNOTSUPP || errno == ENOTTY ? DataExtents(fd, length)
                                                          : std::vector<room::Extent>();
        if (map->fm_mapped_extents == 0)
            break;
        bool last = false;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const struct fiemap_extent& extent = map->fm_extents[i];
            constexpr unsigned kNotOwn = FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_UNKNOWN |
                                         FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_NOT_ALIGNED |
                                         FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL;
            const std::uint64_t from = std::max<std::uint64_t>(extent.fe_logical, start);
            const std::uint64_t to = extent.fe_logical + extent.fe_length;
            if (to > from)
                extents.push_back({from, to - from, (extent.fe_flags & kNotOwn) == 0});
            start = std::max(start, to);
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
        if (last)
            break;
    }
    return extents;
}

// What the room rule is asked: the file system's numbers, and where a rewritten block is
// written over in place, the old file's blocks under the new content.
room::Facts FactsOf(int fd, const struct statfs& fileSystem, std::uint64_t length, bool mayCopy)
{
    room::Facts facts;
    facts.length = length;
    facts.mayCopy = mayCopy;
    // A file system that reports no size (some FUSE and network ones) tells nothing either way.
    if (fileSystem.f_blocks == 0)
        return facts;
    facts.unit = fileSystem.f_frsize > 0 ? fileSystem.f_frsize : fileSystem.f_bsize;
    facts.totalBlocks = fileSystem.f_blocks;
    // What any user may take, without the superuser's reserve: whether this process may use
    // that depends on capabilities and the mount's options, and counting too little only
    // refuses the save, where counting too much could cost the old content.
    facts.availableBlocks = fileSystem.f_bavail;
    if (!mayCopy)
        facts.extents = OwnExtents(fd, length + facts.unit);
    return facts;
}

// Allocates the room for length bytes from the file's start before any old byte is written
// over (FALLOC_FL_KEEP_SIZE: neither length nor content changes, and blocks the file has
// already count), so that a full disk or quota is met here. Emptying the file first would free
// them again.
int Allocate(int fd, std::uint64_t length)
{
    int error = 0;
    do {
        error =
            ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0 ? 0 : errno;
    } while (error == EINTR);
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

int Prepare(const std::string&, OutputTarget& target, std::uint64_t length)
{
    if (length > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ExceedsFileSizeLimit(length))
        return EFBIG;
    const auto fd = static_cast<int>(target.file);
    // An empty file has nothing to lose: it is written in place, and cut back to nothing should
    // the write stop.
    const bool clones = target.oldLength > 0 && MayClone(fd);
    if (clones) {
        if (const int error = PrepareStaging(target); error != ENOTSUP)
            return error;
    }
    if (length == 0)
        return 0;
    struct statfs fileSystem = {};
    const bool layer =
        target.oldLength > 0 && (::fstatfs(fd, &fileSystem) != 0 || IsOneOf(fileSystem, kLayers));
    // Where a rewritten block may need a new one, an allocation over blocks the file has
    // reserves nothing: only the count, with its margin, can tell, and the old content is kept.
    const bool mayCopy = clones || layer;
    if (!mayCopy) {
        const int error = Allocate(fd, length);
        if (error != EOPNOTSUPP && error != ENOSYS)
            return error;
    }
    target.estimated = mayCopy;
    if (::fstatfs(fd, &fileSystem) != 0)
        return errno;
    return room::Fits(FactsOf(fd, fileSystem, length, mayCopy)) ? 0 : ENOSPC;
}

} // namespace steps
} // namespace tovel::platform
