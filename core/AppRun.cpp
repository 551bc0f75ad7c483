#include "AppRun.h"

#include "MessageBox.h"
#include "MessageStrings.h"
#include "RunStatus.h"
#include "platform/Platform.h"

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
        return StatusOf(RunEnding::Signal, signal); // whatever the form said: nothing is written
    if (formResult != kIdOk)
        return StatusOf(RunEnding::NotWritten);
    // Once the writer has begun, the file may be changed or partly written: should the process
    // end from inside the writer's message (the window system going away while it is on
    // screen), the status still says that nothing complete was written.
    const ScopedRunStatus failedUnlessWritten(StatusOf(RunEnding::WriteFailed));
    switch (WriteMapTemplate(settings, messages, caughtSignal)) {
    case WriteStatus::Written:
        return StatusOf(RunEnding::Written);
    case WriteStatus::Stopped:
        return StatusOf(RunEnding::Signal, caughtSignal());
    case WriteStatus::OpenFailed:
    case WriteStatus::WriteFailed:
        break;
    }
    return StatusOf(RunEnding::WriteFailed);
}

} // namespace tovel
