// The running program's own path on Windows: the file the tests run from, as UTF-8, the
// encoding of every path the core hands to the system.

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tovel {
namespace {

TEST(WindowsExecutablePath, NamesTheRunningProgramsFile)
{
    const std::string path = platform::ExecutablePath();
    const std::string name = "\\tovel_core_tests.exe";
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
}

} // namespace
} // namespace tovel
