#pragma once
// The run sequence's rules that need no toolkit: names derived from the executable's path, the
// help topic rule, and the last step, which writes the file after OK and holds the process to
// the failure status while it does (the exit statuses are in RunStatus.h).

#include "FormTemplate.h"
#include "MapSettings.h"
#include "MapTemplate.h"
#include "RunStatus.h"
#include "platform/Platform.h"

#include <optional>
#include <string>
#include <string_view>

namespace tovel {

class IMessageRoutine;

// The executable's file name (after the last "\", "/" or ":") without its extension (from the
// file name's last "."); case is kept. The form's title, "tovel", where the path is not known.
std::string ProgramNameFromPath(std::string_view executablePath);

// The executable's path with the file name's extension replaced by ".HLP", or ".HLP" appended;
// empty (no help file) where the path is not known.
std::string HelpFilePathFromPath(std::string_view executablePath);

inline constexpr unsigned kHelpContextDialogBase = 0x20000;
inline constexpr unsigned kFormHelpTopic = kHelpContextDialogBase + form::kTemplateId; // 0x20066

// The topic the help command asks for: that of an open message box, else the form's own.
// Nothing while the "Failed to launch help." box itself is open.
std::optional<unsigned> HelpTopicForCommand(unsigned currentHelpContext);

// What the run does once the form has closed with formResult: writes the record only after OK,
// and nothing for any other result. Returns the exit status.
// A termination signal (as reported by caughtSignal) ends the run like Cancel: it writes
// nothing once one has been caught, shows no message for a user who is no longer there, and
// returns kExitSignalBase plus the signal's number while the file is untouched. One caught
// while the file is being written changes nothing that is already true of it: 0 once it is
// complete, 2 when it is not.
int FinishRun(int formResult, const CMapSettings& settings, IMessageRoutine& messages,
              CaughtSignalQuery caughtSignal = platform::CaughtTerminationSignal);

} // namespace tovel
