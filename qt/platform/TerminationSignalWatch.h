#pragma once
// Ending the run from outside: a termination signal (kill, Ctrl+C, the session closing) that
// arrives while the form, a message box or the chooser waits for the user ends the run as
// Cancel would, so that it still cleans up behind itself and nothing is written.

namespace tovel::ui::platform {

// Catches SIGTERM, SIGINT and SIGHUP from now on (see tovel::platform::CatchTerminationSignals)
// and watches for them in the event loop: the first one ends every modal loop that runs (the
// innermost first, as each returns to the one below it) and makes any that would start later
// return at once, as closed without an answer; the run sequence then reads the signal for its
// exit status. The catcher itself only wakes the loop. Call once the application object
// exists.
void EndRunOnTerminationSignal();

} // namespace tovel::ui::platform
