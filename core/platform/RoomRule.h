#pragma once
// Whether a content fits where it is to be written over an old one in place: a rule over the
// numbers a file system tells of itself and the extents it tells of the file, the same on every
// system, with no system call of its own (PosixRoom.cpp and PlatformWin32.cpp gather the
// numbers).

#include <cstdint>
#include <vector>

namespace tovel::platform::room {

// A run of the old file's bytes from start, as the file system maps them to the device.
struct Extent
{
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    // Blocks of the file's own, written over where they lie: false for blocks shared with
    // another file (a clone's), not yet placed, or kept inside the file system's own records.
    bool own = true;
};

struct Facts
{
    std::uint64_t length = 0;          // bytes of the new content
    std::uint64_t unit = 0;            // bytes in a block; 0 when the file system tells no size
    std::uint64_t totalBlocks = 0;     // the file system's size
    std::uint64_t availableBlocks = 0; // what any user may take (without the superuser's reserve)
    // A rewritten block may need a new one: the file system clones blocks (btrfs, XFS), or is a
    // layer (FUSE, a network file system) that does not tell what lies under it.
    bool mayCopy = false;
    std::vector<Extent> extents; // the old file's blocks within the new length, where known
};

// The blocks the file system keeps free beyond the count where a rewritten block may need a
// new one: its free space is then an estimate (btrfs counts the room its own records need as
// free, 1.6 MiB of a full 128 MiB disk), and its own bookkeeping takes from it too. A 32nd of its
// size, at most 512 MiB: as much as btrfs ever holds back for itself.
std::uint64_t MarginBlocks(const Facts& facts);

// The blocks the new content takes: its data, and the blocks of pointers to them, since files
// that map their blocks through blocks of pointers (ext2, ext3) need one more block per so many
// data blocks.
std::uint64_t NeededBlocks(const Facts& facts);

// The blocks of the file's own that the new content's blocks fall on, which a rewrite in place
// reuses (the last one too where the content ends inside it); none where a rewritten block may
// need a new one.
std::uint64_t ReusedBlocks(const Facts& facts);

// True when the new content is sure to fit: what it needs beyond the blocks it reuses, and the
// margin, lie within the free space. A file system that tells no size tells nothing either way:
// true.
bool Fits(const Facts& facts);

} // namespace tovel::platform::room
