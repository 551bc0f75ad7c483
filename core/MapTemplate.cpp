#include "MapTemplate.h"

#include "IntegerText.h"
#include "MessageBox.h"
#include "MessageStrings.h"

#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace tovel {
namespace {

// Text-mode output: lines go into a fixed buffer with CR LF line ends (an LF inside a text
// becomes CR LF as well), and the buffer goes to the file whenever it fills and once more on
// Close. After the first failure nothing more is written.
class TextModeOutput final
{
public:
    TextModeOutput() : m_buffer(new char[kOutputBufferSize]) {}

    bool Open(const std::string& name) { return m_file.Open(name); }

    // Writes text and a line end.
    bool WriteLine(std::string_view text)
    {
        for (;;) {
            const std::size_t lineFeed = text.find('\n');
            if (!Put(text.substr(0, lineFeed)) || !Put(kLineEnd))
                return false;
            if (lineFeed == std::string_view::npos)
                return true;
            text.remove_prefix(lineFeed + 1);
        }
    }

    // Writes count copies of c and a line end.
    bool WriteRepeatedLine(char c, std::size_t count)
    {
        while (count > 0) {
            if (m_used == kOutputBufferSize && !Flush())
                return false;
            const std::size_t room = kOutputBufferSize - m_used;
            const std::size_t run = count < room ? count : room;
            std::memset(m_buffer.get() + m_used, c, run);
            m_used += run;
            count -= run;
        }
        return Put(kLineEnd);
    }

    bool Close()
    {
        const bool flushed = Flush();
        if (!flushed) {
            m_file.Close();
            return false;
        }
        return m_file.Close();
    }

    const platform::FileFailure& LastFailure() const { return m_file.LastFailure(); }

private:
    static constexpr std::string_view kLineEnd = "\r\n";

    bool Put(std::string_view bytes)
    {
        while (!bytes.empty()) {
            if (m_used == kOutputBufferSize && !Flush())
                return false;
            const std::size_t room = kOutputBufferSize - m_used;
            const std::size_t count = bytes.size() < room ? bytes.size() : room;
            std::memcpy(m_buffer.get() + m_used, bytes.data(), count);
            m_used += count;
            bytes.remove_prefix(count);
        }
        return true;
    }

    bool Flush()
    {
        const std::size_t used = m_used;
        m_used = 0;
        return used == 0 || m_file.Write(m_buffer.get(), used);
    }

    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    platform::ExclusiveOutputFile m_file;
};

bool WriteContent(TextModeOutput& out, const CMapSettings& s)
{
    if (!out.WriteLine("map") || !out.WriteLine(s.m_name) || !out.WriteLine(s.m_design))
        return false;
    for (const std::int32_t number :
         {s.m_level, s.m_limit, s.m_width, s.m_height, s.m_size, s.m_type}) {
        if (!out.WriteLine(FormatInteger(number)))
            return false;
    }
    // A width below 1 gives empty rows; a height below 1 gives none.
    const std::size_t width = s.m_width > 0 ? static_cast<std::size_t>(s.m_width) : 0;
    for (std::int32_t row = 0; row < s.m_height; ++row) {
        if (!out.WriteRepeatedLine('b', width))
            return false;
    }
    return true;
}

std::string_view ReasonText(const platform::FileFailure& failure)
{
    using platform::FileError;
    switch (failure.kind) {
    case FileError::DiskFull:
        return strings::kReasonDiskFull;
    case FileError::QuotaExceeded:
        return strings::kReasonQuotaExceeded;
    case FileError::FileTooLarge:
        return strings::kReasonFileTooLarge;
    case FileError::IoError:
        return strings::kReasonIoError;
    default:
        return failure.systemText;
    }
}

} // namespace

WriteResult WriteMapTemplateFile(const CMapSettings& settings)
{
    // The system takes a name only up to its first NUL, so "victim<NUL>.txt" would replace
    // "victim": a name that cannot reach the system whole names no file.
    if (settings.m_fileName.find('\0') != std::string::npos)
        return {WriteStatus::OpenFailed, {platform::FileError::OpenFailed, {}}};
    bool opened = false;
    try {
        // The buffer exists before the file is touched, so running out of memory cannot leave
        // an emptied file behind.
        TextModeOutput out;
        if (!out.Open(settings.m_fileName))
            return {WriteStatus::OpenFailed, out.LastFailure()};
        opened = true;
        const bool written = WriteContent(out, settings);
        const bool closed = written && out.Close();
        if (!closed)
            return {WriteStatus::WriteFailed, out.LastFailure()};
        return {};
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like any other failure rather than ending the
        // run; the file is already closed here. The reason fits without allocating.
        if (!opened)
            return {WriteStatus::OpenFailed, {platform::FileError::OpenFailed, {}}};
        return {WriteStatus::WriteFailed,
                {platform::FileError::Other, std::string(strings::kOutOfMemory)}};
    }
}

std::string WriteFailureMessage(const WriteResult& result)
{
    switch (result.status) {
    case WriteStatus::Written:
        return {};
    case WriteStatus::OpenFailed:
        return std::string(strings::kFileCannotOpen);
    case WriteStatus::WriteFailed:
        break;
    }
    std::string message(strings::kFileCannotWrite);
    const std::string_view reason = ReasonText(result.failure);
    if (!reason.empty()) {
        message += '\n';
        message += reason;
    }
    return message;
}

WriteStatus WriteMapTemplate(const CMapSettings& settings, IMessageRoutine& messages)
{
    const WriteResult result = WriteMapTemplateFile(settings);
    if (result.status != WriteStatus::Written)
        AfxMessageBox(messages, WriteFailureMessage(result), kMbOk);
    return result.status;
}

} // namespace tovel
