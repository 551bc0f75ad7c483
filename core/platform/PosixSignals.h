#pragma once
// The parts of the termination-signal handling that only POSIX systems have: the hold around
// the one step that must finish (the rewrite of the output file), and the watch that ends a run
// whose event loop cannot take a signal in time. Catching the signals is declared in
// Platform.h.

#include "Platform.h"

#include <chrono>

namespace tovel::platform {

// Marks the calling thread's next steps as the rewrite of the file, until
// ReleaseTerminationSignals: a run that the watch (EndStalledRunAfter) would end waits for the
// release, and where no catcher runs (CatchTerminationSignals not called), the termination
// signals are blocked in the calling thread, so their default action ends the process only once
// the file is closed. Returns what to pass to ReleaseTerminationSignals.
SignalHold HoldTerminationSignals();

// Ends what HoldTerminationSignals began; a signal that came meanwhile takes effect now.
void ReleaseTerminationSignals(const SignalHold& held);

// A display that stops answering (a frozen session, a stalled forwarded connection) holds the
// toolkit inside a round trip to it, and the event loop that would end the run on a
// termination signal never runs. From this call on, once a signal has been caught, the run has
// grace to end by itself; when it has not, the process ends: removeWhatTheRunMade runs (it must
// only make system calls on what it stored before, from any thread), then the process exits
// with the status statusOnSignal gives for the signal (the run's own rule: see RunStatus.h).
// While the file is being written (held), the end waits for the release, and the run has grace
// again after it: writing needs no display, and the run ends itself with the file's status.
// Call once, after CatchTerminationSignals; false where the signals are not caught.
bool EndStalledRunAfter(std::chrono::milliseconds grace, void (*removeWhatTheRunMade)(),
                        int (*statusOnSignal)(int signal));

} // namespace tovel::platform
