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

// Text-mode output: every LF becomes CR LF on its way into a fixed buffer, which goes to the
// file whenever it fills and once more on Close. After the first failure nothing more is
// written.
class TextModeOutput final
{
public:
    TextModeOutput() : m_buffer(new char[kOutputBufferSize]) {}

    bool Open(const std::string& name) { return m_file.Open(name); }

    bool Write(std::string_view text)
    {
        while (!text.empty()) {
            const std::size_t lineEnd = text.find('\n');
            const std::string_view run = text.substr(0, lineEnd);
            if (!Put(run))
                return false;
            if (lineEnd == std::string_view::npos)
                break;
            if (!Put("\r\n"))
                return false;
            text.remove_prefix(lineEnd + 1);
        }
        return true;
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
    if (!out.Write("map\n") || !out.Write(s.m_name + '\n') || !out.Write(s.m_design + '\n'))
        return false;
    for (const std::int32_t number :
         {s.m_level, s.m_limit, s.m_width, s.m_height, s.m_size, s.m_type}) {
        if (!out.Write(FormatInteger(number) + '\n'))
            return false;
    }
    const std::string row = std::string(s.m_width > 0 ? s.m_width : 0, 'b') + '\n';
    for (std::int32_t i = 0; i < s.m_height; ++i) {
        if (!out.Write(row))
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
