#pragma once
// Holding the termination signals off while a step must finish, for the POSIX implementation
// of the output file; the rest of the signal handling is declared in Platform.h.

namespace tovel::platform {

// Blocks the termination signals in the calling thread; returns those it blocked, leaving out
// any the caller had blocked already, for ReleaseTerminationSignals.
int HoldTerminationSignals();

// Unblocks what HoldTerminationSignals blocked; a signal that came meanwhile takes effect now.
void ReleaseTerminationSignals(int held);

} // namespace tovel::platform
