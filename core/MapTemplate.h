#pragma once
// The map template file: "map", NAME, DESIGN, LEVEL, LIMIT, WIDTH, HEIGHT, SIZE and TYPE one
// per line, then HEIGHT rows of WIDTH letters "b"; every line ends in CR LF.

#include "MapSettings.h"
#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovel {

class IMessageRoutine;

enum class WriteStatus
{
    Written,
    OpenFailed,
    WriteFailed,
    Stopped, // a termination signal came before anything was changed; nothing was shown
};

struct WriteResult
{
    WriteStatus status = WriteStatus::Written;
    platform::FileFailure failure;
    bool notRestored = false; // the old content could not be put back after the failure
};

// The output buffer: large enough that the largest file the form allows goes out in one write.
inline constexpr std::size_t kOutputBufferSize = 64 * 1024;

// The exact length in bytes of the file the record gives, for any values the record holds.
std::uint64_t MapTemplateFileSize(const CMapSettings& settings);

// Writes the file named by settings.m_fileName, creating it or rewriting it in place. Stops at
// the first failure and keeps what reached the file; when there is no room for the whole file,
// nothing is written and an existing file keeps its content. Shows nothing.
WriteResult WriteMapTemplateFile(const CMapSettings& settings);

// The message for a failed result: "File cannot Open!", or "File cannot Write!" followed by
// the reason on a second line, and a last line when the old content could not be put back.
std::string WriteFailureMessage(const WriteResult& result);

// The first termination signal the process has caught, 0 for none.
using CaughtSignalQuery = int (*)();

// The writer as the program runs it after OK: writes the file and shows the failure, if any,
// through the message routine. A user who has asked to end the run by a termination signal
// (as reported by caughtSignal) is no longer there to read a message: none is shown, and a
// failure that changed nothing reads as Stopped.
WriteStatus WriteMapTemplate(const CMapSettings& settings, IMessageRoutine& messages,
                             CaughtSignalQuery caughtSignal = platform::CaughtTerminationSignal);

} // namespace tovel
