// The output file's rules, the same on every system: where the new content goes, what is cut and
// when, and what a failure leaves. The system's steps are in OutputFileSteps.h.
#include "OutputFileSteps.h"

#include <utility>

namespace tovel::platform {
namespace {

// A file written over in place is cut where anything lies past the length it is to keep: the
// old content's end, or room that was allocated for more.
bool NeedsCut(std::uint64_t length, std::uint64_t oldLength, std::uint64_t reserved)
{
    return oldLength > length || reserved > length;
}

void CloseStaged(OutputTarget& target)
{
    (void)steps::CloseFile(target.staging);
    (void)steps::CloseFile(target.backup);
}

} // namespace

ExclusiveOutputFile::~ExclusiveOutputFile()
{
    Abandon();
}

void ExclusiveOutputFile::Fail(int systemError)
{
    m_failure = steps::Describe(systemError);
}

bool ExclusiveOutputFile::Open(const std::string& name, std::uint64_t length)
{
    m_failure = {};
    m_target = {};
    // From here until Close the file may change, or a new one be made: the termination signals
    // wait until it is closed. One caught before the hold ends the run with nothing changed.
    m_heldSignals = steps::HoldSignals();
    int error = steps::SignalCaught() ? steps::InterruptedError() : steps::Take(name, m_target);
    if (error != 0) {
        steps::ReleaseSignals(std::exchange(m_heldSignals, 0));
        m_failure = {FileError::OpenFailed, steps::Describe(error).systemText};
        return false;
    }
    error =
        steps::SignalCaught() ? steps::InterruptedError() : steps::Prepare(name, m_target, length);
    if (error == 0) {
        m_reserved = length;
        m_written = 0;
        return true;
    }

    // The old content stays; what an allocation that failed took past its end goes back, so
    // that a full disk is not left fuller.
    CloseStaged(m_target);
    if (NeedsCut(m_target.oldLength, m_target.oldLength, length))
        (void)steps::CutTo(m_target.file, m_target.oldLength);
    FileFailure failure = steps::Describe(error);
    // No room for the new content is told as a failed write, and a new file stays, empty;
    // otherwise a file this run created goes again.
    if (!IsNoRoom(failure.kind)) {
        steps::RemoveCreated(name, m_target);
        failure = {FileError::OpenFailed, std::move(failure.systemText)};
    }
    (void)steps::CloseFile(m_target.file);
    steps::ReleaseSignals(std::exchange(m_heldSignals, 0));
    m_failure = std::move(failure);
    return false;
}

bool ExclusiveOutputFile::Write(const char* data, std::size_t size)
{
    if (m_target.file == kNoHandle || m_failure.kind != FileError::None)
        return false;
    const Handle out = m_target.staging != kNoHandle ? m_target.staging : m_target.file;
    while (size > 0) {
        std::size_t written = 0;
        if (const int error = steps::WriteSome(out, data, size, written); error != 0) {
            Fail(error);
            return false;
        }
        if (written == 0) {
            Fail(steps::NoRoomError());
            return false;
        }
        data += written;
        size -= written;
        m_written += written;
    }
    return true;
}

void ExclusiveOutputFile::Abandon()
{
    if (m_target.file == kNoHandle)
        return;
    if (m_target.staging != kNoHandle) {
        // The new content never reached the file: it keeps its old content untouched.
        CloseStaged(m_target);
    } else {
        // Written over in place: with nothing written the old content stays, and only the room
        // allocated past its end is given back; a content that stopped halfway is cut where it
        // stopped, so that no old tail follows it.
        const std::uint64_t keep = m_written > 0 ? m_written : m_target.oldLength;
        if (NeedsCut(keep, m_target.oldLength, m_reserved))
            (void)steps::CutTo(m_target.file, keep);
    }
    (void)steps::CloseFile(m_target.file);
    steps::ReleaseSignals(std::exchange(m_heldSignals, 0));
}

bool ExclusiveOutputFile::Close()
{
    if (m_target.file == kNoHandle)
        return m_failure.kind == FileError::None;
    if (m_failure.kind != FileError::None) {
        Abandon();
        return false;
    }
    int error = 0;
    if (m_target.staging != kNoHandle)
        error = steps::MoveStagedIn(m_target, m_written);
    else if (NeedsCut(m_written, m_target.oldLength, m_reserved))
        error = steps::CutTo(m_target.file, m_written);
    // "Written" means on the device: a write-back error shows here, while it can still be
    // reported, and not after the user has been told the file is safe.
    if (error == 0)
        error = steps::FlushToDevice(m_target.file);
    CloseStaged(m_target);
    if (const int closeError = steps::CloseFile(m_target.file); error == 0)
        error = closeError;
    steps::ReleaseSignals(std::exchange(m_heldSignals, 0));
    if (error != 0) {
        Fail(error);
        return false;
    }
    return true;
}

} // namespace tovel::platform
