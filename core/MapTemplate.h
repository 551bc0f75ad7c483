#pragma once
// The map template file: "map", NAME, DESIGN, LEVEL, LIMIT, WIDTH, HEIGHT, SIZE and TYPE one
// per line, then HEIGHT rows of WIDTH letters "b"; every line ends in CR LF.

#include "MapSettings.h"
#include "platform/Platform.h"

#include <cstddef>
#include <string>

namespace tovel {

class IMessageRoutine;

enum class WriteStatus
{
    Written,
    OpenFailed,
    WriteFailed,
};

struct WriteResult
{
    WriteStatus status = WriteStatus::Written;
    platform::FileFailure failure;
};

// The output buffer: large enough that the largest file the form allows goes out in one write.
inline constexpr std::size_t kOutputBufferSize = 64 * 1024;

// Writes the file named by settings.m_fileName, creating it or emptying it in place. Stops at
// the first failure and keeps what reached the file. Shows nothing.
WriteResult WriteMapTemplateFile(const CMapSettings& settings);

// The message for a failed result: "File cannot Open!", or "File cannot Write!" followed by
// the reason on a second line.
std::string WriteFailureMessage(const WriteResult& result);

// Writes the file and shows the failure, if any, through the message routine.
WriteStatus WriteMapTemplate(const CMapSettings& settings, IMessageRoutine& messages);

} // namespace tovel
