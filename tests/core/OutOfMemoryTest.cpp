// The writer when memory runs out. This file has its own test program because it replaces the
// global allocation functions, so that an allocation of a chosen size can be made to fail.

#include "FakeMessageRoutine.h"
#include "MapTemplate.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

// Allocations whose size lies in [g_failFrom, g_failTo) throw while a failure is armed.
std::size_t g_failFrom = std::numeric_limits<std::size_t>::max();
std::size_t g_failTo = std::numeric_limits<std::size_t>::max();

// Kept out of line: inlined into a delete expression, free() on memory from operator new would
// look like a mismatch to the compiler, although both sides are replaced here.
[[gnu::noinline]] void Release(void* memory) noexcept
{
    std::free(memory);
}

} // namespace

void* operator new(std::size_t size)
{
    if (size >= g_failFrom && size < g_failTo)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
void operator delete(void* memory) noexcept
{
    Release(memory);
}
void operator delete[](void* memory) noexcept
{
    Release(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    Release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    Release(memory);
}

namespace tovel {
namespace {

using test::FakeMessageRoutine;
using test::ReadWholeFile;
using test::ShownMessage;
using test::TemporaryDirectory;
using test::WriteWholeFile;

// Makes allocations of a size in [fromBytes, toBytes) fail until the end of the scope.
class ScopedAllocationFailure final
{
public:
    ScopedAllocationFailure(std::size_t fromBytes, std::size_t toBytes)
    {
        g_failFrom = fromBytes;
        g_failTo = toBytes;
    }
    ~ScopedAllocationFailure() { g_failFrom = g_failTo = std::numeric_limits<std::size_t>::max(); }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

class WriterOutOfMemory : public ::testing::Test
{
protected:
    TemporaryDirectory dir;
    FakeMessageRoutine messages;
};

TEST_F(WriterOutOfMemory, NoOutputBufferMeansFileCannotOpenAndAnUntouchedFile)
{
    const std::string existing = dir / "existing.txt";
    WriteWholeFile(existing, "old content\n");
    CMapSettings toExisting;
    toExisting.m_fileName = existing;
    CMapSettings toNew;
    toNew.m_fileName = dir / "new.txt";

    WriteStatus existingStatus = WriteStatus::Written;
    WriteStatus newStatus = WriteStatus::Written;
    {
        ScopedAllocationFailure noBuffer(kOutputBufferSize, kOutputBufferSize + 1);
        existingStatus = WriteMapTemplate(toExisting, messages);
        newStatus = WriteMapTemplate(toNew, messages);
    }

    EXPECT_EQ(existingStatus, WriteStatus::OpenFailed);
    EXPECT_EQ(newStatus, WriteStatus::OpenFailed);
    const ShownMessage cannotOpen = {"File cannot Open!", kMbOk, 0};
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{cannotOpen, cannotOpen}));
    EXPECT_EQ(ReadWholeFile(existing), "old content\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.txt"));
}

TEST_F(WriterOutOfMemory, RowsNeedNoMemoryOfTheirOwn)
{
    // Once the output buffer exists the writer allocates nothing that grows with the grid, so a
    // file that has been emptied is always completed.
    CMapSettings settings;
    settings.m_fileName = dir / "plan.txt";
    settings.m_width = 5000;
    settings.m_height = 2;

    WriteStatus status = WriteStatus::OpenFailed;
    {
        ScopedAllocationFailure noRowSizedMemory(4096, kOutputBufferSize);
        status = WriteMapTemplate(settings, messages);
    }

    EXPECT_EQ(status, WriteStatus::Written);
    EXPECT_TRUE(messages.shown.empty());
    const std::string row = std::string(5000, 'b') + "\r\n";
    EXPECT_EQ(ReadWholeFile(dir / "plan.txt"),
              "map\r\ntest course\r\nVARNE\r\n3\r\n3000\r\n5000\r\n2\r\n3\r\n0\r\n" + row + row);
}

} // namespace
} // namespace tovel
