// The room rule: whether a new content fits over an old one in place, from literal numbers and
// extents as file systems tell them, each row with its answer.

#include "platform/RoomRule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tovel::platform::room {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * kKiB;
constexpr std::uint64_t kLargestMap = 63050; // 250 x 250

struct RoomCase
{
    std::string name;
    Facts facts;
    bool fits;
};

void PrintTo(const RoomCase& c, std::ostream* out)
{
    *out << c.name << ": " << c.facts.length << " bytes, " << c.facts.availableBlocks << " of "
         << c.facts.totalBlocks << " blocks of " << c.facts.unit << " free"
         << (c.facts.mayCopy ? ", may copy" : "") << ", " << c.facts.extents.size()
         << " extents -> " << (c.fits ? "fits" : "no room");
}

Facts Disk(std::uint64_t unit, std::uint64_t totalBytes, std::uint64_t freeBytes, bool mayCopy,
           std::vector<Extent> extents = {})
{
    Facts facts;
    facts.length = kLargestMap;
    facts.unit = unit;
    facts.totalBlocks = totalBytes / unit;
    facts.availableBlocks = freeBytes / unit;
    facts.mayCopy = mayCopy;
    facts.extents = std::move(extents);
    return facts;
}

class RoomRule : public ::testing::TestWithParam<RoomCase>
{
};

TEST_P(RoomRule, GivesTheAnswer)
{
    EXPECT_EQ(Fits(GetParam().facts), GetParam().fits);
}

// 63,050 bytes take 62 blocks of 1 KiB and one block of pointers: 63 in all; 16 of 4 KiB
// and one.
INSTANTIATE_TEST_SUITE_P(
    WrittenOverInPlace, RoomRule,
    ::testing::Values(
        RoomCase{"no old blocks, just room", Disk(kKiB, 8 * kMiB, 63 * kKiB, false), true},
        RoomCase{"no old blocks, one block short", Disk(kKiB, 8 * kMiB, 62 * kKiB, false), false},
        RoomCase{"a longer old file's own blocks are written over",
                 Disk(kKiB, 8 * kMiB, 1 * kKiB, false, {{0, 102000, true}}), true},
        RoomCase{
            "blocks of its own past the new content do not count",
            Disk(kKiB, 8 * kMiB, 1 * kKiB, false, {{0, 1000, true}, {70 * kKiB, 60 * kKiB, true}}),
            false},
        RoomCase{"a hole of 1 MiB, then data: nothing under the new content",
                 Disk(kKiB, 8 * kMiB, 24 * kKiB, false, {{kMiB, 510000, true}}), false},
        RoomCase{"the block the content ends inside is written over too",
                 Disk(kKiB, 8 * kMiB, 1 * kKiB, false, {{0, 62 * kKiB, true}}), true},
        RoomCase{"blocks shared with a clone are copied first",
                 Disk(4 * kKiB, 300 * kMiB, 24 * kKiB, false, {{0, 102000, false}}), false},
        RoomCase{"a mix of shared and own blocks",
                 Disk(4 * kKiB, 300 * kMiB, 8 * kKiB, false,
                      {{0, 40 * kKiB, true}, {40 * kKiB, 24 * kKiB, false}}),
                 false}));

// Where a rewritten block may need a new one, the old blocks count for nothing and a 32nd of
// the disk, at most 512 MiB, is held back: the full 128 MiB btrfs that reports 1.6 MiB free.
INSTANTIATE_TEST_SUITE_P(
    MayCopy, RoomRule,
    ::testing::Values(RoomCase{"btrfs full but its own reserve",
                               Disk(4 * kKiB, 128 * kMiB, 1656 * kKiB, true, {{0, 102000, true}}),
                               false},
                      RoomCase{"btrfs with 160 KiB past its reserve",
                               Disk(4 * kKiB, 128 * kMiB, 1816 * kKiB, true, {{0, 102000, true}}),
                               false},
                      RoomCase{"the margin and the content fit exactly",
                               Disk(4 * kKiB, 128 * kMiB, 4 * kMiB + 68 * kKiB, true), true},
                      RoomCase{"one block short of the margin",
                               Disk(4 * kKiB, 128 * kMiB, 4 * kMiB + 64 * kKiB, true), false},
                      RoomCase{"a large disk holds back 512 MiB, not a 32nd",
                               Disk(4 * kKiB, 1024 * 1024 * kMiB, 513 * kMiB, true), true},
                      RoomCase{"a large disk with less than 512 MiB free",
                               Disk(4 * kKiB, 1024 * 1024 * kMiB, 511 * kMiB, true), false}));

// An empty content needs nothing; a file system that tells no size tells nothing either way.
INSTANTIATE_TEST_SUITE_P(NothingToCount, RoomRule,
                         ::testing::Values(RoomCase{"an empty content on a full disk",
                                                    [] {
                                                        Facts facts =
                                                            Disk(kKiB, 8 * kMiB, 0, false);
                                                        facts.length = 0;
                                                        return facts;
                                                    }(),
                                                    true},
                                           RoomCase{"a block size of 0",
                                                    [] {
                                                        Facts facts = Disk(kKiB, 8 * kMiB, 0, true);
                                                        facts.unit = 0;
                                                        return facts;
                                                    }(),
                                                    true}));

} // namespace
} // namespace tovel::platform::room
