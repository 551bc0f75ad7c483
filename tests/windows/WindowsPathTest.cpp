// The running program's own path on Windows: the file the tests run from, as a path in the
// ANSI code page that the other file calls take.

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
