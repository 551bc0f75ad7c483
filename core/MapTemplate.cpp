#include "MapTemplate.h"

#include "IntegerText.h"
#include "MessageBox.h"
#include "MessageStrings.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace tovel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The file's content line by line, in the terms of a sink that either writes or measures it, so
// that the length the writer reserves is the length it writes.
template <typename Sink> bool PutContent(Sink& out, const CMapSettings& s)
{
    if (!out.Line("map") || !out.Line(s.m_name) || !out.Line(s.m_design))
        return false;
    for (const std::int32_t number :
         {s.m_level, s.m_limit, s.m_width, s.m_height, s.m_size, s.m_type}) {
        if (!out.Line(FormatInteger(number)))
            return false;
    }
    // A width below 1 gives empty rows; a height below 1 gives none.
    const std::uint32_t width = s.m_width > 0 ? static_cast<std::uint32_t>(s.m_width) : 0;
    const std::uint32_t height = s.m_height > 0 ? static_cast<std::uint32_t>(s.m_height) : 0;
    return out.Rows('b', width, height);
}

// Counts what PutContent would write.
class ContentLength final
{
public:
    bool Line(std::string_view text)
    {
        m_length += text.size() +
                    static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) *
                        (kLineEnd.size() - 1) +
                    kLineEnd.size();
        return true;
    }
    bool Rows(char, std::uint64_t width, std::uint64_t height)
    {
        m_length += height * (width + kLineEnd.size());
        return true;
    }
    std::uint64_t Length() const { return m_length; }

private:
    std::uint64_t m_length = 0;
};

// Text-mode output: lines go into a fixed buffer with CR LF line ends (an LF inside a text
// becomes CR LF as well), and the buffer goes to the file whenever it fills and once more on
// Close. After the first failure nothing more is written.
class TextModeOutput final
{
public:
    TextModeOutput() : m_buffer(new char[kOutputBufferSize]) {}

    bool Open(const std::string& name, std::uint64_t length) { return m_file.Open(name, length); }

    // Writes text and a line end.
    bool Line(std::string_view text)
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

    // Writes height rows of width copies of c, each with a line end.
    bool Rows(char c, std::size_t width, std::size_t height)
    {
        for (std::size_t row = 0; row < height; ++row) {
            if (!RepeatedLine(c, width))
                return false;
        }
        return true;
    }

    // Flushes what is buffered and closes the file.
    bool Close() { return Flush() && m_file.Close(); }

    // Releases the file after a failure (a no-op once it is closed).
    void Release() { (void)m_file.Close(); }

    const platform::FileFailure& LastFailure() const { return m_file.LastFailure(); }
    bool NotRestored() const { return m_file.NotRestored(); }

private:
    bool RepeatedLine(char c, std::size_t count)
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

std::uint64_t MapTemplateFileSize(const CMapSettings& settings)
{
    ContentLength length;
    PutContent(length, settings);
    return length.Length();
}

WriteResult WriteMapTemplateFile(const CMapSettings& settings)
{
    // The system takes a name only up to its first NUL, so "victim<NUL>.txt" would replace
    // "victim": a name that cannot reach the system whole names no file.
    if (settings.m_fileName.find('\0') != std::string::npos)
        return {WriteStatus::OpenFailed, {platform::FileError::OpenFailed, {}}};
    bool opened = false;
    try {
        // The buffer and the length exist before the file is touched, so running out of memory
        // cannot leave a changed file behind.
        TextModeOutput out;
        if (!out.Open(settings.m_fileName, MapTemplateFileSize(settings))) {
            // No room for the whole file is told as a failed write, with its reason.
            const bool noRoom = platform::IsNoRoom(out.LastFailure().kind);
            return {noRoom ? WriteStatus::WriteFailed : WriteStatus::OpenFailed, out.LastFailure()};
        }
        opened = true;
        // Closed either way before the result is read: a rewrite that stopped is released, and its
        // old content put back, in the close.
        if (!PutContent(out, settings) || !out.Close()) {
            out.Release();
            return {WriteStatus::WriteFailed, out.LastFailure(), out.NotRestored()};
        }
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
    case WriteStatus::Stopped:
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
    if (result.notRestored) {
        message += '\n';
        message += strings::kNotRestored;
    }
    return message;
}

WriteStatus WriteMapTemplate(const CMapSettings& settings, IMessageRoutine& messages,
                             CaughtSignalQuery caughtSignal)
{
    const WriteResult result = WriteMapTemplateFile(settings);
    if (result.status == WriteStatus::Written)
        return WriteStatus::Written;
    // A signal caught before the file was taken stopped the writer there (a failed open
    // changes nothing); one held while it wrote leaves a file that is not complete.
    if (caughtSignal() != 0)
        return result.status == WriteStatus::OpenFailed ? WriteStatus::Stopped
                                                        : WriteStatus::WriteFailed;
    AfxMessageBox(messages, WriteFailureMessage(result), kMbOk);
    return result.status;
}

} // namespace tovel
