// What the process does about a hostile start and an end requested from outside: standard
// descriptors that are closed, a standard error whose reader has gone, a file-size limit, and
// termination signals around the one step that must finish, the rewrite of the file. Each case
// changes the whole process, so it runs in a child of its own.

#include "TestFiles.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovel {
namespace {

using test::ReadWholeFile;
using test::TemporaryDirectory;
using test::WriteWholeFile;

struct ClosedCase
{
    std::vector<int> closed;
};

void PrintTo(const ClosedCase& c, std::ostream* out)
{
    *out << "closed:";
    for (const int fd : c.closed)
        *out << ' ' << fd;
}

class ClosedStandardDescriptors : public ::testing::TestWithParam<ClosedCase>
{
};

// Each closed one becomes the null device, so the next file opened gets a number above 2.
TEST_P(ClosedStandardDescriptors, BecomeTheNullDeviceBeforeAnythingElseIsOpened)
{
    EXPECT_EXIT(
        {
            for (const int fd : GetParam().closed)
                ::close(fd);
            platform::OpenClosedStandardDescriptors();
            struct stat null = {};
            bool ok = ::stat("/dev/null", &null) == 0;
            for (const int fd : GetParam().closed) {
                struct stat status = {};
                ok = ok && ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) &&
                     status.st_rdev == null.st_rdev;
            }
            const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            std::_Exit(ok && next > 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedStandardDescriptors,
                         ::testing::Values(ClosedCase{{2}}, ClosedCase{{1}}, ClosedCase{{0, 1, 2}},
                                           ClosedCase{{0, 2}}));

// A write that would end the process by default fails with an error instead, for the program
// to report: into a pipe whose reader has gone, and past the file-size limit.
struct FailedWriteCase
{
    const char* label;
    int (*prepare)(); // the descriptor to write one byte to, or -1
    int error;
};

void PrintTo(const FailedWriteCase& c, std::ostream* out)
{
    *out << c.label;
}

class FailedWriteSignal : public ::testing::TestWithParam<FailedWriteCase>
{
};

TEST_P(FailedWriteSignal, FailsTheWriteQuietly)
{
    EXPECT_EXIT(
        {
            const int fd = GetParam().prepare();
            platform::IgnoreSignalsOfFailedWrites();
            const bool failed = fd >= 0 && ::write(fd, "w", 1) < 0 && errno == GetParam().error;
            std::_Exit(failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, FailedWriteSignal,
    ::testing::Values(FailedWriteCase{"standard error whose reader has gone",
                                      [] {
                                          int ends[2];
                                          if (::pipe(ends) != 0)
                                              return -1;
                                          ::close(ends[0]);
                                          return ::dup2(ends[1], STDERR_FILENO);
                                      },
                                      EPIPE},
                      FailedWriteCase{"file past the file-size limit",
                                      [] {
                                          const rlimit none = {0, RLIM_INFINITY};
                                          if (::setrlimit(RLIMIT_FSIZE, &none) != 0)
                                              return -1;
                                          char name[] = "/tmp/tovel-fsize-XXXXXX";
                                          const int fd = ::mkstemp(name);
                                          ::unlink(name);
                                          return fd;
                                      },
                                      EFBIG}));

const std::string kOld = "old content that must survive\n";
const std::string kNew(5000, 'n');

// The file is emptied and rewritten with a SIGTERM sent to the writing thread right after the
// open: the signal waits until the file is closed, whole.
bool RewriteWithSignalInBetween(const std::string& path)
{
    platform::ExclusiveOutputFile file;
    if (!file.Open(path, kNew.size()))
        return false;
    ::raise(SIGTERM);
    return file.Write(kNew.data(), kNew.size()) && file.Close();
}

class TerminationSignal : public ::testing::Test
{
protected:
    TemporaryDirectory dir;
    std::string path = dir / "plan.txt";
};

// Without a catcher the signal still ends the process, once the file is complete.
TEST_F(TerminationSignal, WhileWritingTakesEffectOnceTheFileIsClosed)
{
    WriteWholeFile(path, kOld);
    EXPECT_EXIT(RewriteWithSignalInBetween(path), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(ReadWholeFile(path), kNew);
}

// With the program's catcher the run learns of it after the file is complete.
TEST_F(TerminationSignal, WhileWritingIsCaughtOnceTheFileIsClosed)
{
    WriteWholeFile(path, kOld);
    EXPECT_EXIT(
        {
            platform::CatchTerminationSignals();
            const bool written = RewriteWithSignalInBetween(path);
            std::_Exit(written && platform::CaughtTerminationSignal() == SIGTERM ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(path), kNew);
}

// One caught before the file would be emptied stops the writer with nothing changed: the old
// file keeps its content, and a new name is not left behind.
TEST_F(TerminationSignal, CaughtBeforeTheOpenRefusesItAndChangesNothing)
{
    WriteWholeFile(path, kOld);
    const std::string newName = dir / "new.txt";
    EXPECT_EXIT(
        {
            platform::CatchTerminationSignals();
            ::raise(SIGHUP);
            platform::ExclusiveOutputFile existing;
            platform::ExclusiveOutputFile created;
            const bool refused =
                !existing.Open(path, kNew.size()) && !created.Open(newName, kNew.size());
            std::_Exit(refused && platform::CaughtTerminationSignal() == SIGHUP ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_FALSE(std::filesystem::exists(newName));
}

// A signal ignored from the start (nohup) stays ignored.
TEST(TerminationSignalCatcher, LeavesAnIgnoredSignalIgnored)
{
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            platform::CatchTerminationSignals();
            ::raise(SIGHUP);
            struct sigaction now = {};
            ::sigaction(SIGHUP, nullptr, &now);
            std::_Exit(now.sa_handler == SIG_IGN && platform::CaughtTerminationSignal() == 0 ? 0
                                                                                             : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tovel
