// The running program's own path on Windows: the file the tests run from, as a path in the
// ANSI code page that the other file calls take.

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <string>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tovel {
namespace {

TEST(WindowsExecutablePath, NamesTheRunningProgramsFile)
{
    const std::string path = platform::ExecutablePath();
    const std::string name = "\\tovel_core_tests.exe";
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

} // namespace
} // namespace tovel
