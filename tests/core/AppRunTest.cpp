// The pure parts of the run sequence: names derived from the executable's path, the topic the
// help command asks for, and the step from the closed form to the file.

#include "AppRun.h"
#include "FakeMessageRoutine.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace tovel {
namespace {

using test::FakeMessageRoutine;
using test::ShownMessage;
using test::TemporaryDirectory;

struct PathCase
{
    std::string executable;
    std::string programName;
    std::string helpFile;
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << '"' << c.executable << '"';
}

class NamesFromExecutablePath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(NamesFromExecutablePath, GiveProgramNameAndHelpFile)
{
    EXPECT_EQ(ProgramNameFromPath(GetParam().executable), GetParam().programName);
    EXPECT_EQ(HelpFilePathFromPath(GetParam().executable), GetParam().helpFile);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NamesFromExecutablePath,
    ::testing::Values(PathCase{"D:\\maps\\tovel.exe", "tovel", "D:\\maps\\tovel.HLP"},
                      // A dot in a folder name is not the file's extension.
                      PathCase{"D:\\old.maps\\tovel.exe", "tovel", "D:\\old.maps\\tovel.HLP"},
                      PathCase{"/opt/a.b/prog", "prog", "/opt/a.b/prog.HLP"},
                      PathCase{"/usr/bin/tovel", "tovel", "/usr/bin/tovel.HLP"},
                      PathCase{"/opt/x/MAPTOOL", "MAPTOOL", "/opt/x/MAPTOOL.HLP"},
                      PathCase{"/opt/old.maps/tovel.exe", "tovel", "/opt/old.maps/tovel.HLP"},
                      PathCase{"/usr/bin/Tovel.Bin", "Tovel", "/usr/bin/Tovel.HLP"},
                      // A drive letter without a folder, and letter case kept as reported.
                      PathCase{"C:MAPTOOL.EXE", "MAPTOOL", "C:MAPTOOL.HLP"},
                      PathCase{"C:\\Tools\\Map.Tool.Exe", "Map.Tool", "C:\\Tools\\Map.Tool.HLP"},
                      PathCase{"tovel", "tovel", "tovel.HLP"},
                      PathCase{"/mixed\\sep/tovel.bin", "tovel", "/mixed\\sep/tovel.HLP"},
                      // A folder name that is not UTF-8 keeps its bytes.
                      PathCase{"/opt/bin\xE9/tovel", "tovel", "/opt/bin\xE9/tovel.HLP"},
                      // No path known: no help file at all, not ".HLP" in the working folder.
                      PathCase{"", "tovel", ""}));

TEST(ExecutablePath, NamesThisProgramsOwnFile)
{
    const std::string path = platform::ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    struct stat own = {};
    struct stat named = {};
    ASSERT_EQ(::stat("/proc/self/exe", &own), 0);
    ASSERT_EQ(::stat(path.c_str(), &named), 0) << path;
    EXPECT_EQ(named.st_dev, own.st_dev);
    EXPECT_EQ(named.st_ino, own.st_ino);
}

struct HelpTopicCase
{
    unsigned context;
    std::optional<unsigned> topic;
};

void PrintTo(const HelpTopicCase& c, std::ostream* out)
{
    *out << std::hex << "context 0x" << c.context << std::dec;
}

class HelpTopic : public ::testing::TestWithParam<HelpTopicCase>
{
};

TEST_P(HelpTopic, FollowsTheOpenBoxOrTheForm)
{
    EXPECT_EQ(HelpTopicForCommand(GetParam().context), GetParam().topic);
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, HelpTopic,
    ::testing::Values(HelpTopicCase{0, 0x20066u}, HelpTopicCase{0x3F110, 0x3F110u},
                      HelpTopicCase{0x3F112, 0x3F112u},
                      // The help failure box itself asks for nothing, so help cannot loop.
                      HelpTopicCase{0x3F107, std::nullopt}));

// The step after the form: it writes only after OK, and a termination signal ends the run like
// Cancel, without a message for a user who has gone; the status says so while the file is
// untouched, and what is true of the file otherwise.
struct FinishCase
{
    const char* label;
    int formResult;
    const char* fileName; // below a fresh folder
    int status;
    bool written;
    std::vector<ShownMessage> shown;
    int signalBeforeWriting = 0;
    int signalWhileWriting = 0; // caught once the run has gone on to the writer
};

void PrintTo(const FinishCase& c, std::ostream* out)
{
    *out << c.label;
}

// The catcher as the run sequence sees it: its first look is before anything is written.
const FinishCase* g_finishCase = nullptr;
bool g_lookedBefore = false;

int SignalOfTheCase()
{
    const bool first = !g_lookedBefore;
    g_lookedBefore = true;
    return first ? g_finishCase->signalBeforeWriting : g_finishCase->signalWhileWriting;
}

class RunAfterForm : public ::testing::TestWithParam<FinishCase>
{
protected:
    TemporaryDirectory dir;
    FakeMessageRoutine messages;
};

TEST_P(RunAfterForm, WritesOnlyAfterOkAndBeforeASignal)
{
    g_finishCase = &GetParam();
    g_lookedBefore = false;
    CMapSettings settings;
    settings.m_fileName = dir / GetParam().fileName;

    EXPECT_EQ(FinishRun(GetParam().formResult, settings, messages, SignalOfTheCase),
              GetParam().status);

    EXPECT_EQ(std::filesystem::exists(settings.m_fileName), GetParam().written);
    if (GetParam().written) {
        EXPECT_EQ(std::filesystem::file_size(settings.m_fileName), 1008u);
    }
    EXPECT_EQ(messages.shown, GetParam().shown);
}

const std::vector<ShownMessage> kNoMessage;
const std::vector<ShownMessage> kCannotOpen = {{"File cannot Open!", kMbOk, 0}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    FormResults, RunAfterForm,
    ::testing::Values(
        FinishCase{"OK", kIdOk, "plan.txt", kExitWritten, true, kNoMessage},
        // An unopenable name is reported once; the form is not shown again.
        FinishCase{"OK, unopenable name", kIdOk, "missing/plan.txt", kExitWriteFailed, false, kCannotOpen},
        // Every other result writes nothing and shows nothing.
        FinishCase{"Cancel", kIdCancel, "plan.txt", kExitNotWritten, false, kNoMessage},
        FinishCase{"result -1", -1, "plan.txt", kExitNotWritten, false, kNoMessage},
        FinishCase{"result 0", 0, "plan.txt", kExitNotWritten, false, kNoMessage},
        FinishCase{"result 7, unopenable name", 7, "missing/plan.txt", kExitNotWritten, false, kNoMessage}));

INSTANTIATE_TEST_SUITE_P(
    Signals, RunAfterForm,
    ::testing::Values(
        FinishCase{"SIGTERM with the form up", kIdCancel, "plan.txt", 143, false, kNoMessage, 15, 15},
        FinishCase{"SIGINT as OK was pressed", kIdOk, "plan.txt", 130, false, kNoMessage, 2, 2},
        FinishCase{"SIGHUP during an open that fails", kIdOk, "missing/plan.txt", 129, false, kNoMessage, 0, 1},
        FinishCase{"SIGTERM held while writing", kIdOk, "plan.txt", kExitWritten, true, kNoMessage, 0, 15}));
// clang-format on

// A window system that goes away while the message is on screen ends the process from inside
// the box with its own status; the file has been touched by then, so the status stays 2.
class ExitingMessages final : public IMessageRoutine
{
public:
    int DoMessageBox(std::string_view, unsigned, unsigned) override { std::exit(1); }
};

class ExitStatusHeld : public ::testing::Test
{
protected:
    CMapSettings SettingsWritingTo(const std::string& fileName)
    {
        CMapSettings settings;
        settings.m_fileName = fileName;
        return settings;
    }

    TemporaryDirectory dir;
    FakeMessageRoutine messages;
};

TEST_F(ExitStatusHeld, WhenTheProcessEndsInsideTheMessage)
{
    ExitingMessages exiting;

    EXPECT_EXIT(FinishRun(kIdOk, SettingsWritingTo(dir / "missing/plan.txt"), exiting),
                ::testing::ExitedWithCode(kExitWriteFailed), "");
}

// Once the run is over, an exit() elsewhere keeps its own status.
TEST_F(ExitStatusHeld, OnlyWhileTheMessageIsOpen)
{
    EXPECT_EXIT(
        {
            FinishRun(kIdOk, SettingsWritingTo(dir / "missing/plan.txt"), messages);
            std::exit(kExitNotWritten);
        },
        ::testing::ExitedWithCode(kExitNotWritten), "");
}

} // namespace
} // namespace tovel
