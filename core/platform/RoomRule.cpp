/*
 * Fits takes the blocks the new content needs, subtracts those of the old file's own that it
 * reuses, and checks that the rest plus the margin lie within the free blocks; a unit of 0 gives
 * each function its neutral answer.
 */
#include "RoomRule.h"

#include <algorithm>

namespace tovel::platform::room {
namespace {

std::uint64_t BlocksFor(std::uint64_t bytes, std::uint64_t unit)
{
    // Rounds up: 10 bytes in units of 4 give 2 + 1 = 3 blocks.
    return bytes / unit + (bytes % unit != 0);
}

constexpr std::uint64_t kPointerBytes = 4; // one block number in a block of pointers
constexpr std::uint64_t kMarginShare = 32;
constexpr std::uint64_t kMaxMarginBytes = std::uint64_t{512} << 20;

} // namespace

std::uint64_t MarginBlocks(const Facts& facts)
{
    if (!facts.mayCopy || facts.unit == 0)
        return 0;
    // With 4096-byte blocks and 1,000,000 in all: min(31250, 131072) = 31250.
    return std::min(facts.totalBlocks / kMarginShare, kMaxMarginBytes / facts.unit);
}

std::uint64_t NeededBlocks(const Facts& facts)
{
    if (facts.unit == 0)
        return 0;
    const std::uint64_t data = BlocksFor(facts.length, facts.unit);
    // 8192 bytes at 4096: 2 data blocks, 8 pointer bytes, 1 more block: 3.
    return data + BlocksFor(data * kPointerBytes, facts.unit);
}

std::uint64_t ReusedBlocks(const Facts& facts)
{
    if (facts.mayCopy || facts.unit == 0)
        return 0;
    // The new content's blocks end here: a block it ends inside is still written over.
    const std::uint64_t end = BlocksFor(facts.length, facts.unit) * facts.unit;
    std::uint64_t own = 0;
    for (const Extent& extent : facts.extents) {
        if (!extent.own || extent.start >= end)
            continue;
        own += std::min(extent.length, end - extent.start);
    }
    return own / facts.unit;
}

bool Fits(const Facts& facts)
{
    if (facts.unit == 0)
        return true;
    const std::uint64_t needed = NeededBlocks(facts);
    // Clamped at zero, so that more reuse than need cannot wrap around.
    const std::uint64_t beyond = needed - std::min(needed, ReusedBlocks(facts));
    const std::uint64_t margin = MarginBlocks(facts);
    // The subtraction comes only once the first test shows beyond fits, so it cannot wrap.
    return beyond <= facts.availableBlocks && margin <= facts.availableBlocks - beyond;
}

} // namespace tovel::platform::room
