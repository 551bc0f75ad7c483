// Measures one start of a program under X11: the time from launch until a top-level window with
// the given title is mapped (under a window manager, the frame around it), and the program's peak
// resident memory. It then asks the window to close, as the close box would, and reaps the program.
//
//   tovel_startup_probe TITLE SETTLE-MS PROGRAM [ARGUMENTS...]
//
// Prints "MILLISECONDS PEAK-KIB CPU-MILLISECONDS EXIT-STATUS": CPU-MILLISECONDS is the CPU time
// the program had used when its window was mapped. SETTLE-MS is how long the window stays up after
// it is mapped, so that the peak includes the first paint. The peak is the ru_maxrss that wait4()
// reports for the program, the figure /usr/bin/time prints as %M.

#include "XcbHandles.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

using tovel::ui::platform::xcb::Atom;
using tovel::ui::platform::xcb::Connection;
template <typename T> using XcbReply = tovel::ui::platform::xcb::Reply<T>;

class SpawnActions final
{
public:
    SpawnActions() { posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
};

std::string WindowTitle(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr));
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// The CPU time all live threads of a process have had so far, in nanoseconds, from the
// scheduler's own accounting: a measure of the start-up's work that load on the machine does not
// stretch, unlike the wall-clock time.
long long CpuNanoseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(tasks.c_str()), closedir);
    if (!directory)
        return -1;
    long long total = 0;
    while (const dirent* entry = readdir(directory.get())) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        long long runtime = 0;
        if (schedstat >> runtime)
            total += runtime;
    }
    return total;
}

// Reaps the program if it has ended; its exit status and peak memory then stay here.
class Child final
{
public:
    explicit Child(pid_t pid) : m_pid(pid) {}
    ~Child()
    {
        if (!m_status) {
            kill(m_pid, SIGKILL);
            Reap(0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Reap(int options)
    {
        if (m_status)
            return true;
        int status = 0;
        rusage usage{};
        pid_t result = 0;
        do
            result = wait4(m_pid, &status, options, &usage);
        while (result < 0 && errno == EINTR);
        if (result != m_pid)
            return false;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_peakKib = usage.ru_maxrss;
        return true;
    }

    bool WaitFor(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (!Reap(WNOHANG)) {
            if (Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    pid_t Pid() const { return m_pid; }
    std::optional<int> Status() const { return m_status; }
    long PeakKib() const { return m_peakKib; }

private:
    pid_t m_pid;
    std::optional<int> m_status;
    long m_peakKib = 0;
};

} // namespace

// The window titled title: window itself or, under a window manager, the client inside the
// frame it maps (a window or two below it); XCB_WINDOW_NONE when none carries the title.
xcb_window_t TitledWindow(xcb_connection_t* connection, xcb_window_t window,
                          const std::string& title, xcb_atom_t netWmName, int depth = 2)
{
    if (WindowTitle(connection, window, netWmName) == title ||
        WindowTitle(connection, window, XCB_ATOM_WM_NAME) == title)
        return window;
    const XcbReply<xcb_query_tree_reply_t> tree(
        depth > 0 ? xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr)
                  : nullptr);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t found =
            TitledWindow(connection, children[i], title, netWmName, depth - 1);
        if (found != XCB_WINDOW_NONE)
            return found;
    }
    return XCB_WINDOW_NONE;
}

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TITLE SETTLE-MS PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const std::chrono::milliseconds settle(std::atoi(argv[2]));
    constexpr std::chrono::seconds kTimeout(20);

    int screenNumber = 0;
    const Connection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()) != 0) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t netWmName = Atom(connection.get(), "_NET_WM_NAME");
    const xcb_atom_t wmProtocols = Atom(connection.get(), "WM_PROTOCOLS");
    const xcb_atom_t wmDeleteWindow = Atom(connection.get(), "WM_DELETE_WINDOW");

    // Every window mapped as a child of the root reports here. The round trip makes sure the
    // server has the selection before the program starts.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection.get(), root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()),
                                        nullptr));

    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto launched = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[3], actions.get(), nullptr, &argv[3], environ) != 0) {
        std::fprintf(stderr, "%s: cannot start %s\n", argv[0], argv[3]);
        return 2;
    }
    Child child(pid);

    std::optional<Clock::time_point> visible;
    long long cpuUntilVisible = 0;
    xcb_window_t window = XCB_WINDOW_NONE;
    const int fd = xcb_get_file_descriptor(connection.get());
    while (!visible) {
        if (Clock::now() - launched > kTimeout || child.Reap(WNOHANG)) {
            std::fprintf(stderr, "%s: no window titled \"%s\" appeared\n", argv[0], title.c_str());
            return 1;
        }
        pollfd ready{fd, POLLIN, 0};
        poll(&ready, 1, 10);
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection.get())}) {
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto now = Clock::now();
            const xcb_window_t mapped =
                reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window;
            const xcb_window_t titled = TitledWindow(connection.get(), mapped, title, netWmName);
            if (titled != XCB_WINDOW_NONE) {
                visible = now;
                cpuUntilVisible = CpuNanoseconds(child.Pid());
                window = titled;
                break;
            }
        }
        if (xcb_connection_has_error(connection.get()) != 0)
            return 2;
    }

    std::this_thread::sleep_for(settle);
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = wmProtocols;
    close.data.data32[0] = wmDeleteWindow;
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&close));
    xcb_flush(connection.get());
    if (!child.WaitFor(kTimeout)) {
        std::fprintf(stderr, "%s: the program did not close its window\n", argv[0]);
        return 1;
    }

    const double milliseconds =
        std::chrono::duration<double, std::milli>(*visible - launched).count();
    std::printf("%.3f %ld %.3f %d\n", milliseconds, child.PeakKib(),
                static_cast<double>(cpuUntilVisible) / 1e6, *child.Status());
    return 0;
}
