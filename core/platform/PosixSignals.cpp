#include "PosixSignals.h"
#include "Platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <pthread.h>
#include <unistd.h>

namespace tovel::platform {
namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The first termination signal caught, and the pipe its handler wakes. Both are set up before
// any handler is installed; the handler only stores and writes, which is safe in a handler.
std::atomic<int> g_caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int g_signalPipe[2] = {-1, -1};

void NoteTerminationSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    g_caughtSignal.compare_exchange_strong(none, signal);
    const char wake = 1;
    (void)!::write(g_signalPipe[1], &wake, 1); // full already: the reader is woken anyway
    errno = savedErrno;
}

sigset_t TerminationSignalSet(int selected = ~0)
{
    sigset_t set;
    sigemptyset(&set);
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
        if ((selected & (1 << i)) != 0)
            sigaddset(&set, kTerminationSignals[i]);
    }
    return set;
}

} // namespace

// Blocks the termination signals in the calling thread; returns those it blocked (as bits of
// kTerminationSignals), leaving out any the caller had blocked already.
int HoldTerminationSignals()
{
    const sigset_t set = TerminationSignalSet();
    sigset_t before;
    if (::pthread_sigmask(SIG_BLOCK, &set, &before) != 0)
        return 0;
    int held = 0;
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i) {
        if (sigismember(&before, kTerminationSignals[i]) == 0)
            held |= 1 << i;
    }
    return held;
}

// Unblocks what HoldTerminationSignals blocked; a signal that came meanwhile takes effect now.
void ReleaseTerminationSignals(int held)
{
    if (held == 0)
        return;
    const sigset_t set = TerminationSignalSet(held);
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
    struct sigaction catcher = {};
    catcher.sa_handler = NoteTerminationSignal;
    catcher.sa_mask = TerminationSignalSet();
    catcher.sa_flags = SA_RESTART; // the toolkit's own calls carry on as if nothing had come
    for (const int signal : kTerminationSignals) {
        // One ignored from the start stays so: nohup, and a shell's background jobs, ask that.
        struct sigaction previous = {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &catcher, nullptr);
    }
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
