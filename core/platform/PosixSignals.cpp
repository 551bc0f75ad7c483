#include "PosixSignals.h"
#include "Platform.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace tovel::platform {
namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The first termination signal caught, and the pipe that says so. Both are set up before any
// signal is caught; they are only stored and written, which is safe in a handler too.
std::atomic<int> g_caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int g_signalPipe[2] = {-1, -1};
// The signals the catcher thread takes: those not ignored from the start.
sigset_t g_caughtSet;
pthread_t g_catcher;
std::atomic<bool> g_catcherRuns{false};

// What the catcher thread waits on once a signal has come. Never destroyed: the thread may
// still wait on it while the process exits, and destroying a condition variable with a waiter
// blocks for ever.
struct Watch
{
    std::mutex mutex;
    std::condition_variable changed;
    int rewrites = 0; // holds not yet released
    bool armed = false;
    std::chrono::milliseconds grace{0};
    void (*removeWhatTheRunMade)() = nullptr;
    int (*statusOnSignal)(int) = nullptr;
};

Watch& TheWatch()
{
    // Made in storage of its own, neither freed nor destroyed at exit.
    alignas(Watch) static unsigned char storage[sizeof(Watch)];
    static Watch* const watch = new (storage) Watch;
    return *watch;
}

void Note(int signal)
{
    int none = 0;
    g_caughtSignal.compare_exchange_strong(none, signal);
    const char wake = 1;
    (void)!::write(g_signalPipe[1], &wake, 1); // full already: the reader is woken anyway
}

// Only for a thread that has unblocked the signals after all (a library of its own accord):
// the signal is noted as the catcher would, and handed to the catcher for the watch.
void NoteTerminationSignal(int signal)
{
    const int savedErrno = errno;
    Note(signal);
    if (g_catcherRuns.load())
        ::pthread_kill(g_catcher, signal);
    errno = savedErrno;
}

sigset_t TerminationSignalSet(unsigned selected = ~0u)
{
    sigset_t set;
    sigemptyset(&set);
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
        if ((selected & (1u << i)) != 0)
            sigaddset(&set, kTerminationSignals[i]);
    }
    return set;
}

// Once a signal has come and the watch is armed: waits for the run to end by itself, and ends
// it when it does not in time. A rewrite in progress is waited for, whatever it takes.
[[noreturn]] void EndRunUnlessItEnds(int signal)
{
    Watch& watch = TheWatch();
    std::unique_lock<std::mutex> lock(watch.mutex);
    watch.changed.wait(lock, [&] { return watch.armed; });
    auto deadline = std::chrono::steady_clock::now() + watch.grace;
    for (;;) {
        if (watch.rewrites > 0) {
            watch.changed.wait(lock, [&] { return watch.rewrites == 0; });
            deadline = std::chrono::steady_clock::now() + watch.grace;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            watch.changed.wait_until(lock, deadline);
        }
    }
    // Still under the lock: no rewrite starts now. No stream is flushed: the stalled thread
    // may hold its lock.
    if (watch.removeWhatTheRunMade != nullptr)
        watch.removeWhatTheRunMade();
    ::_exit(watch.statusOnSignal(signal));
}

void* CatchInThisThread(void*)
{
    int signal = -1;
    while (signal <= 0)
        signal = ::sigwaitinfo(&g_caughtSet, nullptr);
    Note(signal);
    EndRunUnlessItEnds(signal);
}

// A program started from here (the browser for a help page's web link) starts with the
// signals unblocked, as from any other program.
void UnblockInChild()
{
    ::pthread_sigmask(SIG_UNBLOCK, &g_caughtSet, nullptr);
}

} // namespace

SignalHold HoldTerminationSignals()
{
    {
        Watch& watch = TheWatch();
        const std::lock_guard<std::mutex> lock(watch.mutex);
        ++watch.rewrites;
    }
    SignalHold held;
    held.rewrite = true;
    const sigset_t set = TerminationSignalSet();
    sigset_t before;
    if (::pthread_sigmask(SIG_BLOCK, &set, &before) != 0)
        return held;
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
        if (sigismember(&before, kTerminationSignals[i]) == 0)
            held.blocked |= 1u << i;
    }
    return held;
}

void ReleaseTerminationSignals(const SignalHold& held)
{
    if (held.rewrite) {
        Watch& watch = TheWatch();
        const std::lock_guard<std::mutex> lock(watch.mutex);
        --watch.rewrites;
        watch.changed.notify_all();
    }
    if (held.blocked == 0)
        return;
    const sigset_t set = TerminationSignalSet(held.blocked);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void IgnoreSignalsOfFailedWrites()
{
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

bool CatchTerminationSignals()
{
    if (g_signalPipe[0] >= 0)
        return true;
    if (::pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    sigemptyset(&g_caughtSet);
    struct sigaction catcher = {};
    catcher.sa_handler = NoteTerminationSignal;
    catcher.sa_mask = TerminationSignalSet();
    catcher.sa_flags = SA_RESTART; // the toolkit's own calls carry on as if nothing had come
    for (const int signal : kTerminationSignals) {
        // One ignored from the start stays so: nohup, and a shell's background jobs, ask that.
        struct sigaction previous = {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaddset(&g_caughtSet, signal);
        ::sigaction(signal, &catcher, nullptr);
    }
    // Blocked here and in every thread started from here on, and taken by a thread of the
    // catcher's own: no thread of the toolkit's is ever interrupted by them, a thread that is
    // stuck cannot keep them from being noted, and a handler a platform plugin installs for
    // them (the console platforms' own, which ends the process with status 1) never runs.
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &g_caughtSet, &before);
    if (::pthread_create(&g_catcher, nullptr, CatchInThisThread, nullptr) != 0) {
        // Without the thread the handler notes them, in whichever thread they reach.
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return true;
    }
    ::pthread_detach(g_catcher);
    g_catcherRuns.store(true);
    ::pthread_atfork(nullptr, nullptr, UnblockInChild);
    return true;
}

bool EndStalledRunAfter(std::chrono::milliseconds grace, void (*removeWhatTheRunMade)(),
                        int (*statusOnSignal)(int))
{
    if (!g_catcherRuns.load() || statusOnSignal == nullptr)
        return false;
    Watch& watch = TheWatch();
    const std::lock_guard<std::mutex> lock(watch.mutex);
    watch.grace = grace;
    watch.removeWhatTheRunMade = removeWhatTheRunMade;
    watch.statusOnSignal = statusOnSignal;
    watch.armed = true;
    watch.changed.notify_all();
    return true;
}

int TerminationSignalDescriptor()
{
    return g_signalPipe[0];
}

void DrainTerminationSignalDescriptor()
{
    char wakes[64];
    while (g_signalPipe[0] >= 0 && ::read(g_signalPipe[0], wakes, sizeof wakes) > 0) {
    }
}

int CaughtTerminationSignal()
{
    return g_caughtSignal.load();
}

} // namespace tovel::platform
