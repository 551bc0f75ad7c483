#include "AppRun.h"

#include "MessageBox.h"
#include "MessageStrings.h"
#include "platform/Platform.h"
#ifndef _WIN32
#include "platform/PosixSignals.h"
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tovel {
namespace {

struct PathParts
{
    std::size_t nameStart = 0;                 // first byte of the file name
    std::size_t extension = std::string::npos; // its last ".", if any
};

// Reads the path character by character, so that the second byte of a two-byte character is
// never taken for a separator or a dot.
PathParts SplitPath(std::string_view path)
{
    PathParts parts;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\' || c == '/' || c == ':') {
            parts.nameStart = i + 1;
            parts.extension = std::string::npos;
        } else if (c == '.') {
            parts.extension = i;
        } else if (platform::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
            ++i;
        }
    }
    return parts;
}

// The status ScopedExitStatus holds the process to; below zero for none.
std::atomic<int> g_heldExitStatus{-1};

void SettleRunStatus([[maybe_unused]] int status)
{
#ifndef _WIN32
    platform::SettleRunStatus(status);
#endif
}

void EndWithHeldStatus()
{
    const int status = g_heldExitStatus.load();
    if (status < 0)
        return;
    // exit() has been called with another status, which no later step can change: end here.
    // What was registered before this handler (the libraries' own, at start) is skipped.
    std::fflush(nullptr);
    std::_Exit(status);
}

// Registered before main runs, so that it runs after every exit handler registered later
// (those that remove what the run made) instead of skipping them.
const bool g_endWithHeldStatusRegistered = std::atexit(EndWithHeldStatus) == 0;

// While one exists, the process ends with the given status even when something inside it
// calls exit(): a toolkit that loses its display does so from inside a message box; and when
// a signal comes while the display does not answer, so that the run is ended from outside its
// loop (see EndStalledRunAfter).
class ScopedExitStatus final
{
public:
    explicit ScopedExitStatus(int status) : m_previous(g_heldExitStatus.exchange(status))
    {
        (void)g_endWithHeldStatusRegistered;
        SettleRunStatus(status);
    }
    ~ScopedExitStatus()
    {
        g_heldExitStatus.store(m_previous);
        SettleRunStatus(m_previous);
    }
    ScopedExitStatus(const ScopedExitStatus&) = delete;
    ScopedExitStatus& operator=(const ScopedExitStatus&) = delete;

private:
    int m_previous;
};

} // namespace

std::string ProgramNameFromPath(std::string_view executablePath)
{
    if (executablePath.empty())
        return std::string(form::kTitle);
    const PathParts parts = SplitPath(executablePath);
    const std::size_t end =
        parts.extension == std::string::npos ? executablePath.size() : parts.extension;
    return std::string(executablePath.substr(parts.nameStart, end - parts.nameStart));
}

std::string HelpFilePathFromPath(std::string_view executablePath)
{
    // ".HLP" alone would name a file in whatever folder the program was started from.
    if (executablePath.empty())
        return {};
    const PathParts parts = SplitPath(executablePath);
    return std::string(executablePath.substr(0, parts.extension)) + ".HLP";
}

std::optional<unsigned> HelpTopicForCommand(unsigned currentHelpContext)
{
    constexpr unsigned kFailedToLaunchHelpContext =
        kHelpContextBoxBase + strings::kFailedToLaunchHelpId;
    if (currentHelpContext == kFailedToLaunchHelpContext)
        return std::nullopt;
    if (currentHelpContext != 0)
        return currentHelpContext;
    return kFormHelpTopic;
}

int FinishRun(int formResult, const CMapSettings& settings, IMessageRoutine& messages,
              CaughtSignalQuery caughtSignal)
{
    if (const int signal = caughtSignal(); signal != 0)
        return kExitSignalBase + signal; // whatever the form said: nothing is written
    if (formResult != kIdOk)
        return kExitNotWritten;
    // Once the writer has begun, the file may be changed or partly written: should the process
    // end from inside the writer's message (the window system going away while it is on
    // screen), the status still says that nothing complete was written.
    const ScopedExitStatus failedUnlessWritten(kExitWriteFailed);
    switch (WriteMapTemplate(settings, messages, caughtSignal)) {
    case WriteStatus::Written:
        return kExitWritten;
    case WriteStatus::Stopped:
        return kExitSignalBase + caughtSignal();
    case WriteStatus::OpenFailed:
    case WriteStatus::WriteFailed:
        break;
    }
    return kExitWriteFailed;
}

} // namespace tovel
