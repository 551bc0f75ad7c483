#include "RunStatus.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tovel {
namespace {

// The status the run has settled on, for the signal thread; below zero for none.
std::atomic<int> g_settled{-1};
static_assert(std::atomic<int>::is_always_lock_free);
// The status ScopedRunStatus holds the process to against exit(); below zero for none.
std::atomic<int> g_held{-1};

void EndWithHeldStatus()
{
    const int status = g_held.load();
    if (status < 0)
        return;
    // exit() has been called with another status, which no later step can change: end here.
    // What was registered before this handler (the libraries' own, at start) is skipped.
    std::fflush(nullptr);
    std::_Exit(status);
}

// Registered before main runs, so that it runs after every exit handler registered later
// (those that remove what the run made) instead of skipping them.
const bool g_endWithHeldStatusRegistered = std::atexit(EndWithHeldStatus) == 0;

} // namespace

int StatusOf(RunEnding ending, int signal)
{
    switch (ending) {
    case RunEnding::Written:
        return kExitWritten;
    case RunEnding::NotWritten:
    case RunEnding::CannotStart:
        return kExitNotWritten;
    case RunEnding::WriteFailed:
        return kExitWriteFailed;
    case RunEnding::Signal:
        break;
    }
    return kExitSignalBase + signal;
}

void SettleStatus(int status)
{
    g_settled.store(status);
}

int StatusOnSignal(int signal)
{
    const int settled = g_settled.load();
    return settled >= 0 ? settled : StatusOf(RunEnding::Signal, signal);
}

ScopedRunStatus::ScopedRunStatus(int status) : m_previous(g_held.exchange(status))
{
    (void)g_endWithHeldStatusRegistered;
    SettleStatus(status);
}

ScopedRunStatus::~ScopedRunStatus()
{
    g_held.store(m_previous);
    SettleStatus(m_previous);
}

} // namespace tovel
