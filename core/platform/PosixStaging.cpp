// Staging and cloning: where the file system clones blocks (btrfs, XFS), the new content is
// written to an anonymous file beside the old one and cloned over it whole, with the old content
// cloned aside to be put back. The step MoveStagedIn of OutputFileSteps.h.
#include "PosixStaging.h"
#include "OutputFileSteps.h"
#include "PosixLookUp.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace tovel::platform {
namespace {

// An error that says the system offers no such step here, as opposed to a failure of it.
bool IsUnsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == ENOSYS || error == EINVAL ||
           error == EXDEV || error == EBADF || error == EISDIR || error == ENOENT ||
           error == EACCES || error == EPERM || error == EROFS || error == EMFILE ||
           error == ENFILE;
}

// A file with no name in folder, which goes when it is closed and is never seen by anyone.
int AnonymousFile(Handle folder, Descriptor& file)
{
    file =
        Descriptor(::openat(static_cast<int>(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    return file ? 0 : errno;
}

int Clone(Handle into, Handle from)
{
    return ::ioctl(static_cast<int>(into), FICLONE, static_cast<int>(from)) == 0 ? 0 : errno;
}

} // namespace

// Asked of the file itself: cloning a file onto itself is refused as an overlap by a file
// system that can clone (EINVAL), and as unsupported by one that cannot, without anything
// changing either way. A file open for writing only cannot be a clone's source (EBADF) and
// leaves the question open: it is answered yes, which only counts room more strictly.
bool MayClone(int fd)
{
    const int result = ::ioctl(fd, FICLONE, fd);
    return result == 0 || errno == EINVAL || errno == EBADF;
}

// The old content is cloned aside (which costs no data blocks), and the new one is written to
// an anonymous file beside it, to be cloned over the old content at the end. Any shortage of
// room or quota then shows while the old file is untouched. A file open for writing only cannot
// be cloned aside; once two anonymous files show that the file system clones, the new content
// still goes this way, only without the copy aside. A folder that may not be written, or one
// on another file system than the file (the name is a link), takes no anonymous file.
int PrepareStaging(OutputTarget& target)
{
    if (target.folder == kNoHandle)
        return ENOTSUP;
    Descriptor backup;
    Descriptor staging;
    int error = AnonymousFile(target.folder, backup);
    bool unreadable = false;
    if (error == 0 && (error = Clone(backup.Get(), target.file)) != 0)
        unreadable = error == EBADF;
    if (error == 0 || unreadable)
        error = AnonymousFile(target.folder, staging);
    if (error == 0 && unreadable) {
        // Cloning one empty anonymous file into the other changes nothing, and succeeds only
        // where the file system clones.
        error = Clone(backup.Get(), staging.Get());
        backup = Descriptor();
    }
    if (error != 0)
        return IsUnsupported(error) ? ENOTSUP : error;
    target.backup = backup.Release();
    target.staging = staging.Release();
    return 0;
}

namespace steps {

int MoveStagedIn(OutputTarget& target, std::uint64_t length, int& restoreError)
{
    restoreError = 0;
    // No flush of the new content first: the clone itself writes its source back and waits
    // for it, failing on a write-back error before anything is swapped, and the flush of the
    // file that follows makes the swap lasting.
    int error = 0;
    // A clone's source must end where the destination does, or beyond (its last block, cut
    // short, cannot go into the middle of a file): a longer old content is cut first, and the
    // clone set aside brings it back should the new one not go in.
    if (length < target.oldLength && (error = CutTo(target.file, length)) != 0) {
        // Nothing was cut, or btrfs, nearly full, cut and still reported no room.
        std::uint64_t now = 0;
        if (LengthOf(target.file, now) != 0 || now != target.oldLength)
            restoreError = target.backup != kNoHandle ? Clone(target.file, target.backup) : error;
        return error;
    }
    if (length == 0)
        return 0;
    if ((error = Clone(target.file, target.staging)) == 0)
        return 0;
    // The old content goes back whole, its length too (it clones to its own end, not past it).
    restoreError = target.backup != kNoHandle ? Clone(target.file, target.backup) : error;
    if (restoreError == 0 && length > target.oldLength)
        restoreError = CutTo(target.file, target.oldLength);
    return error;
}

} // namespace steps
} // namespace tovel::platform
