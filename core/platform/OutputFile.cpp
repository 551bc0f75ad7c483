// The output file's rules, the same on every system: where the new content goes, what is cut and
// when, what a failure leaves, and how the old content is put back. The system's steps are in
// OutputFileSteps.h.
#include "OutputFileSteps.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace tovel::platform {
namespace {

// The bytes read or compared at a time while the file is looked at again after a failure.
constexpr std::size_t kChunk = 64 * 1024;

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

// Writes all of size bytes at offset; 0, or the error (a device that takes nothing is full).
int WriteWhole(Handle file, std::uint64_t offset, const char* data, std::size_t size)
{
    while (size > 0) {
        std::size_t written = 0;
        if (const int error = steps::WriteAt(file, offset, data, size, written); error != 0)
            return error;
        if (written == 0)
            return steps::NoRoomError();
        data += written;
        size -= written;
        offset += written;
    }
    return 0;
}

// Reads the first size bytes of file into out (fewer where it ends first); 0 or the error.
int ReadWhole(Handle file, std::uint64_t size, std::string& out)
{
    out.resize(static_cast<std::size_t>(size));
    std::size_t used = 0;
    while (used < out.size()) {
        std::size_t read = 0;
        if (const int error = steps::ReadAt(file, used, &out[used], out.size() - used, read);
            error != 0)
            return error;
        if (read == 0)
            break;
        used += read;
    }
    out.resize(used);
    return 0;
}

// Whether the first length bytes of a and b read the same; false where either cannot be read.
bool SameBytes(Handle a, Handle b, std::uint64_t length)
{
    const auto left = std::make_unique<char[]>(kChunk);
    const auto right = std::make_unique<char[]>(kChunk);
    for (std::uint64_t offset = 0; offset < length;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - offset));
        std::size_t gotLeft = 0;
        std::size_t gotRight = 0;
        if (steps::ReadAt(a, offset, left.get(), want, gotLeft) != 0 ||
            steps::ReadAt(b, offset, right.get(), want, gotRight) != 0 || gotLeft == 0 ||
            gotLeft != gotRight || !std::equal(left.get(), left.get() + gotLeft, right.get()))
            return false;
        offset += gotLeft;
    }
    return true;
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
    // A file an earlier Open still holds is released first, as a failed Close would: otherwise
    // its descriptor, locks and lease, and its hold of the signals (after which a signal could
    // never end a stalled run), would outlive it.
    Abandon();
    m_target = {};
    m_failure = {};
    m_wayBack.clear();
    m_notRestored = false;
    m_reserved = 0;
    m_written = 0;
    // From here until Close the file may change, or a new one be made: the termination signals
    // wait until it is closed. One caught before the hold ends the run with nothing changed.
    m_heldSignals = steps::HoldSignals();
    int error = steps::SignalCaught() ? steps::InterruptedError() : steps::Take(name, m_target);
    if (error != 0) {
        steps::ReleaseSignals(std::exchange(m_heldSignals, {}));
        // Whatever stops the open itself, a full disk included (overlayfs copies a file up to
        // its upper layer on the first open for writing; a new name needs an inode), is the
        // open failure the user knows: nothing was changed.
        m_failure = {FileError::OpenFailed, steps::Describe(error).systemText};
        return false;
    }
    error =
        steps::SignalCaught() ? steps::InterruptedError() : steps::Prepare(name, m_target, length);
    // Written over in place, the old bytes the new content covers are kept first, so that a
    // write that stops halfway (a device error; on an estimate of room, the file system full
    // after all) can be undone. Where the room was an estimate, a file that cannot be read has
    // no such way back, and is refused before its first byte changes.
    if (error == 0 && m_target.staging == kNoHandle && m_target.oldLength > 0 && length > 0 &&
        (m_target.readable || m_target.estimated))
        error = ReadWhole(m_target.file, std::min(length, m_target.oldLength), m_wayBack);
    if (error == 0) {
        m_reserved = length;
        return true;
    }

    // The old content stays; what an allocation that failed took past its end goes back, so
    // that a full disk is not left fuller.
    CloseStaged(m_target);
    if (NeedsCut(m_target.oldLength, m_target.oldLength, length))
        (void)steps::CutTo(m_target.file, m_target.oldLength);
    FileFailure failure = steps::Describe(error);
    // No room for the new content is told as a failed write, and a new file stays, empty;
    // otherwise a file this run created goes again, while it is still open (see RemoveCreated).
    if (!IsNoRoom(failure.kind)) {
        steps::RemoveCreated(name, m_target);
        failure = {FileError::OpenFailed, std::move(failure.systemText)};
    }
    (void)steps::CloseFile(m_target.file);
    (void)steps::CloseFile(m_target.folder);
    steps::ReleaseSignals(std::exchange(m_heldSignals, {}));
    m_failure = std::move(failure);
    return false;
}

bool ExclusiveOutputFile::Write(const char* data, std::size_t size)
{
    if (m_target.file == kNoHandle || m_failure.kind != FileError::None)
        return false;
    const Handle out = m_target.staging != kNoHandle ? m_target.staging : m_target.file;
    // At an offset of its own: a step that looks at the file (its blocks, its holes) may move
    // the descriptor's offset, and nothing then has to put it back.
    while (size > 0) {
        std::size_t written = 0;
        int error = steps::WriteAt(out, m_written, data, size, written);
        if (error == 0 && written == 0)
            error = steps::NoRoomError();
        if (error != 0) {
            Fail(error);
            return false;
        }
        data += written;
        size -= written;
        m_written += written;
    }
    return true;
}

bool ExclusiveOutputFile::HoldsNewContent()
{
    // Every byte was written (staged: to the staging file, which the file must now read as).
    std::uint64_t length = 0;
    if (m_written != m_reserved || steps::LengthOf(m_target.file, length) != 0 ||
        length != m_written)
        return false;
    return m_target.staging == kNoHandle || SameBytes(m_target.file, m_target.staging, length);
}

bool ExclusiveOutputFile::PutBack()
{
    // Only the bytes the new content reached changed; past the old end there is only what is
    // cut away. An old file that was empty needs nothing but the cut.
    const auto changed =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_written, m_wayBack.size()));
    int error = WriteWhole(m_target.file, 0, m_wayBack.data(), changed);
    if (error == 0)
        error = steps::CutTo(m_target.file, m_target.oldLength);
    std::uint64_t length = 0;
    if (error == 0)
        error = steps::LengthOf(m_target.file, length);
    if (error == 0 && length != m_target.oldLength)
        error = steps::NoRoomError();
    if (error == 0)
        error = steps::FlushToDevice(m_target.file);
    return error == 0;
}

void ExclusiveOutputFile::Abandon()
{
    if (m_target.file == kNoHandle)
        return;
    if (m_target.staging != kNoHandle) {
        // The new content never reached the file, or MoveStagedIn put the old one back (and
        // m_notRestored tells when it could not).
        CloseStaged(m_target);
    } else if (m_written == 0) {
        // Nothing written over: only the room allocated past the old end goes back.
        if (NeedsCut(m_target.oldLength, m_target.oldLength, m_reserved))
            (void)steps::CutTo(m_target.file, m_target.oldLength);
    } else {
        // Written over in place and stopped: the old content goes back where it was kept (an
        // empty one always is); otherwise, or when that fails too, the file is cut where the
        // new content stopped, so that no old tail follows it, and the failure says so.
        const bool kept =
            m_target.oldLength == 0 || m_wayBack.size() == std::min(m_reserved, m_target.oldLength);
        if (!kept || !PutBack()) {
            m_notRestored = true;
            (void)steps::CutTo(m_target.file, m_written);
        }
    }
    (void)steps::CloseFile(m_target.file);
    (void)steps::CloseFile(m_target.folder);
    m_wayBack.clear();
    steps::ReleaseSignals(std::exchange(m_heldSignals, {}));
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
    if (m_target.staging != kNoHandle) {
        int restoreError = 0;
        error = steps::MoveStagedIn(m_target, m_written, restoreError);
        // A step that reports a failure may still have done its work; the file says which.
        if (error != 0 && HoldsNewContent())
            error = 0;
        else if (error != 0)
            m_notRestored = restoreError != 0;
    } else if (NeedsCut(m_written, m_target.oldLength, m_reserved)) {
        error = steps::CutTo(m_target.file, m_written);
        // btrfs, nearly full, can report no room for a cut it has made.
        if (error != 0 && HoldsNewContent())
            error = 0;
    }
    // "Written" means on the device: a write-back error shows here, while it can still be
    // reported, and not after the user has been told the file is safe.
    if (error == 0)
        error = steps::FlushToDevice(m_target.file);
    if (error != 0) {
        Fail(error);
        Abandon();
        return false;
    }
    CloseStaged(m_target);
    // Once flushed, the content is on its device: an error the close reports changes nothing
    // of it, and is not told as a failure to write.
    (void)steps::CloseFile(m_target.file);
    (void)steps::CloseFile(m_target.folder);
    m_wayBack.clear();
    steps::ReleaseSignals(std::exchange(m_heldSignals, {}));
    return true;
}

} // namespace tovel::platform
