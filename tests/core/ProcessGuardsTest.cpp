// What the process does about a hostile start and an end requested from outside: standard
// descriptors that are closed, a standard error whose reader has gone, a file-size limit, and
// termination signals: around the one step that must finish, the rewrite of the file, and in a
// run that never ends by itself. Each case changes the whole process, so it runs in a child of
// its own.

#include "RunStatus.h"
#include "TestFiles.h"
#include "platform/Platform.h"
#include "platform/PosixSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Waits, with a generous deadline, until the catcher has noted a signal sent to the process.
bool WaitUntilCaught()
{
    pollfd noted = {platform::TerminationSignalDescriptor(), POLLIN, 0};
    return ::poll(&noted, 1, 60000) == 1 && platform::CaughtTerminationSignal() != 0;
}

// Whether the catcher's thread (the process's only other one) waits on a lock or condition,
// as it does once it has noted a signal and waits for a rewrite to end; it takes its signal in
// another call. Read from the thread's current system call.
bool CatcherWaitsForTheRewrite()
{
    const std::string self = std::to_string(::getpid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream call(task.path() / "syscall");
        long number = -1;
        if (call >> number && number == SYS_futex)
            return true;
    }
    return false;
}

// The file is emptied and rewritten with a SIGTERM sent to the process right after the open:
// the signal waits until the file is closed, whole. With the catcher, the signal is noted
// before the file is written on.
bool RewriteWithSignalInBetween(const std::string& path, bool caught)
{
    platform::ExclusiveOutputFile file;
    if (!file.Open(path, kNew.size()))
        return false;
    ::kill(::getpid(), SIGTERM);
    if (caught && !WaitUntilCaught())
        return false;
    return file.Write(kNew.data(), kNew.size() / 2) &&
           file.Write(kNew.data() + kNew.size() / 2, kNew.size() - kNew.size() / 2) && file.Close();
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
    EXPECT_EXIT(RewriteWithSignalInBetween(path, false), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(ReadWholeFile(path), kNew);
}

// With the program's catcher the run learns of it and the file is completed all the same.
TEST_F(TerminationSignal, WhileWritingIsCaughtAndTheFileCompleted)
{
    WriteWholeFile(path, kOld);
    EXPECT_EXIT(
        {
            platform::CatchTerminationSignals();
            const bool written = RewriteWithSignalInBetween(path, true);
            std::_Exit(written && platform::CaughtTerminationSignal() == SIGTERM ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadWholeFile(path), kNew);
}

// The watch with no grace at all, for a run that never ends by itself (its loop stalled): a
// signal that comes while the file is being rewritten ends it only once the file is closed,
// with 128 + the signal's number, and what the run made is removed only then. The removal
// checks, from the catcher's thread, that the file has its whole length by then.
TEST_F(TerminationSignal, EndsAStalledRunOnlyOnceTheFileIsClosed)
{
    WriteWholeFile(path, kOld);
    EXPECT_EXIT(
        {
            if (::chdir(dir.Path().c_str()) != 0)
                std::_Exit(2);
            platform::CatchTerminationSignals();
            // Its length, as reading the file would wait for the writer's lease.
            platform::EndStalledRunAfter(
                std::chrono::milliseconds(0),
                [] {
                    struct stat file = {};
                    if (::stat("plan.txt", &file) != 0 ||
                        file.st_size != static_cast<off_t>(kNew.size()))
                        std::_Exit(3);
                },
                StatusOnSignal);
            platform::ExclusiveOutputFile file;
            if (!file.Open(path, kNew.size()))
                std::_Exit(4);
            ::kill(::getpid(), SIGTERM);
            if (!WaitUntilCaught())
                std::_Exit(5);
            // The watch has noted the signal and has no grace left: were the rewrite not held,
            // it would end the run now, with the old content still in the file.
            for (int i = 0; i < 600 && !CatcherWaitsForTheRewrite(); ++i)
                ::usleep(100000);
            if (!file.Write(kNew.data(), kNew.size()) || !file.Close())
                std::_Exit(6);
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(ReadWholeFile(path), kNew);
}

// A second Open of the same writer first releases the file the first one took: its descriptor
// (the first file can be locked by others again, and is whole) and its hold of the signals, so
// that the watch still ends a stalled run once the second file is closed.
TEST_F(TerminationSignal, ASecondOpenReleasesTheFirst)
{
    WriteWholeFile(path, kOld);
    const std::string second = dir / "second.txt";
    EXPECT_EXIT(
        {
            platform::CatchTerminationSignals();
            platform::EndStalledRunAfter(std::chrono::milliseconds(0), nullptr, StatusOnSignal);
            platform::ExclusiveOutputFile file;
            if (!file.Open(path, kNew.size()) || !file.Write(kNew.data(), 10) ||
                !file.Open(second, kNew.size()))
                std::_Exit(2);
            const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (other < 0 || ::flock(other, LOCK_EX | LOCK_NB) != 0)
                std::_Exit(3);
            if (!file.Write(kNew.data(), kNew.size()) || !file.Close())
                std::_Exit(4);
            ::alarm(20); // a hold left over would keep the watch waiting for ever
            ::kill(::getpid(), SIGTERM);
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(ReadWholeFile(path), kOld);
    EXPECT_EQ(ReadWholeFile(second), kNew);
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
            ::kill(::getpid(), SIGHUP);
            if (!WaitUntilCaught())
                std::_Exit(2);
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

// A run whose loop never takes the signal (a display that stopped answering) is ended by the
// watch once its grace has passed: what it made is removed, and the status is 128 + the
// signal's number, or the one the run had settled on before.
struct StalledCase
{
    const char* label;
    int signal;
    int settled; // below 0 for none
    int status;
};

void PrintTo(const StalledCase& c, std::ostream* out)
{
    *out << c.label;
}

class StalledRun : public ::testing::TestWithParam<StalledCase>
{
protected:
    TemporaryDirectory dir;
};

TEST_P(StalledRun, EndsOnceTheGraceHasPassed)
{
    const std::string made = dir / "made";
    std::filesystem::create_directory(made);
    EXPECT_EXIT(
        {
            if (::chdir(dir.Path().c_str()) != 0)
                std::_Exit(2);
            platform::CatchTerminationSignals();
            platform::EndStalledRunAfter(
                std::chrono::milliseconds(50), [] { ::rmdir("made"); }, StatusOnSignal);
            if (GetParam().settled >= 0)
                SettleStatus(GetParam().settled);
            ::kill(::getpid(), GetParam().signal);
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(GetParam().status), "");
    EXPECT_FALSE(std::filesystem::exists(made));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StalledRun,
    ::testing::Values(StalledCase{"SIGTERM", SIGTERM, -1, 128 + SIGTERM},
                      StalledCase{"SIGINT", SIGINT, -1, 128 + SIGINT},
                      StalledCase{"SIGHUP", SIGHUP, -1, 128 + SIGHUP},
                      StalledCase{"SIGTERM after the file was written", SIGTERM, 0, 0},
                      StalledCase{"SIGHUP after the form was cancelled", SIGHUP, 1, 1}));

// A handler installed after the catcher, as the console platforms (linuxfb, eglfs,
// vkkhrdisplay) install one that ends the process with status 1, never runs: the signal is
// still the catcher's.
TEST(TerminationSignalCatcher, KeepsTheSignalsFromALaterHandler)
{
    EXPECT_EXIT(
        {
            platform::CatchTerminationSignals();
            struct sigaction other = {};
            other.sa_handler = [](int) { std::_Exit(1); };
            ::sigaction(SIGTERM, &other, nullptr);
            ::sigaction(SIGINT, &other, nullptr);
            ::kill(::getpid(), SIGINT);
            std::_Exit(WaitUntilCaught() && platform::CaughtTerminationSignal() == SIGINT ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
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
