#include "AppRun.h"

#include "MapTemplate.h"
#include "MessageBox.h"
#include "MessageStrings.h"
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
    const PathParts parts = SplitPath(executablePath);
    const std::size_t end =
        parts.extension == std::string::npos ? executablePath.size() : parts.extension;
    return std::string(executablePath.substr(parts.nameStart, end - parts.nameStart));
}

std::string HelpFilePathFromPath(std::string_view executablePath)
{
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

int FinishRun(int formResult, const CMapSettings& settings, IMessageRoutine& messages)
{
    if (formResult != kIdOk)
        return kExitNotWritten;
    return WriteMapTemplate(settings, messages) == WriteStatus::Written ? kExitWritten
                                                                        : kExitWriteFailed;
}

} // namespace tovel
