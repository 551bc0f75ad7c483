#pragma once
// The writer's POSIX steps that the room count and the staging share (PosixRoom.cpp,
// PosixStaging.cpp).

#include "Platform.h"

namespace tovel::platform {

// Whether the file system may clone the file's blocks into another file, so that a write over
// a block may need a new one.
bool MayClone(int fd);

// Opens target.staging (and target.backup) beside the file for a new content to be cloned
// over the old one whole: 0 with them open; ENOTSUP where this way is not open here (the caller
// writes in place); or the failure that says the content will not fit.
int PrepareStaging(OutputTarget& target);

} // namespace tovel::platform
