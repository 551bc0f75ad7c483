#pragma once
// The run's exit status, decided in this one place; every way a run ends asks it here.
//
//   How the run ends                                  Status    Where it ends, asking
//   the file written, flushed to its device, closed   0         FinishRun: StatusOf
//   the form cancelled, closed by another program,    1         FinishRun: StatusOf
//     or failing
//   the toolkit cannot start or show the form         1         StartFailureExit: StatusOf
//   the file could not be opened or written, and      2         FinishRun: StatusOf
//     the message said so
//   exit() from inside that message (the display      2         the exit handler: the status
//     lost while it is up)                                        ScopedRunStatus holds
//   a termination signal n before the file was        128 + n   FinishRun: StatusOf; or the
//     touched                                                     signal thread, when the loop
//                                                                 has stalled: StatusOnSignal
//   a termination signal while the file is written    0 or 2    held until the file is closed;
//                                                                 then as the file came out
//   a termination signal once the run has decided     that one  the signal thread:
//     (the form's window going, a message up)                     StatusOnSignal

namespace tovel {

inline constexpr int kExitWritten = 0;
inline constexpr int kExitNotWritten = 1;
inline constexpr int kExitWriteFailed = 2;
// 128 and the signal's number, as a shell reports a command that a signal ended.
inline constexpr int kExitSignalBase = 128;

enum class RunEnding
{
    Written,
    NotWritten,
    CannotStart,
    WriteFailed,
    Signal,
};

// The status of an ending; signal is the termination signal's number, for RunEnding::Signal.
int StatusOf(RunEnding ending, int signal = 0);

// The status the run has decided on, which it reports however it then ends from outside its
// own course; below 0 for none.
void SettleStatus(int status);

// What a run that a termination signal ends from outside its loop reports: the status it has
// settled on, else 128 plus the signal's number. It only loads a number, so the signal thread
// may ask it at any moment.
int StatusOnSignal(int signal);

// While one exists, the status is settled, and the process ends with it even when something
// inside calls exit(): a toolkit that loses its display does so from inside a message box. The
// previous one comes back afterwards.
class ScopedRunStatus final
{
public:
    explicit ScopedRunStatus(int status);
    ~ScopedRunStatus();
    ScopedRunStatus(const ScopedRunStatus&) = delete;
    ScopedRunStatus& operator=(const ScopedRunStatus&) = delete;

private:
    int m_previous;
};

} // namespace tovel
