// A drag source of its own, as another program on the desktop is one: it offers the bytes it is
// given as text/uri-list over the X drag-and-drop protocol (version 5) and drops them on a window
// at a point, without the pointer, so that each step waits for the target's answer rather than
// for a time. Prints the target's answer, one of:
//   "accepted ACTION"   the target took the drop (ACTION: copy, move, link, private or none);
//   "refused"           the target refused it while the drag was over it, and was left;
//   "dropped-refused"   the target said it would take it, then refused the drop itself;
// and exits 0; or exits 1 with a reason on standard error (no answer within the deadline, no
// drag-aware window). Usage: XdndSource WINDOW X Y BYTES   (X and Y on the root window)

#include "XcbHandles.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <string>

using tovel::ui::platform::xcb::Atom;
using tovel::ui::platform::xcb::ConnectToDisplay;
using tovel::ui::platform::xcb::Reply;

namespace {

constexpr std::uint32_t kXdndVersion = 5;
constexpr auto kDeadline = std::chrono::seconds(20);

struct Atoms
{
    xcb_atom_t aware, enter, position, status, leave, drop, finished, selection, uriList, targets;
    xcb_atom_t copy, move, link, askPrivate;
};

class Source final
{
public:
    Source(xcb_connection_t* connection, xcb_window_t target, std::string bytes)
        : m_connection(connection), m_target(target), m_bytes(std::move(bytes))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        m_window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        const auto atom = [connection](const char* name) { return Atom(connection, name); };
        m_atoms = {atom("XdndAware"),      atom("XdndEnter"),        atom("XdndPosition"),
                   atom("XdndStatus"),     atom("XdndLeave"),        atom("XdndDrop"),
                   atom("XdndFinished"),   atom("XdndSelection"),    atom("text/uri-list"),
                   atom("TARGETS"),        atom("XdndActionCopy"),   atom("XdndActionMove"),
                   atom("XdndActionLink"), atom("XdndActionPrivate")};
        xcb_set_selection_owner(connection, m_window, m_atoms.selection, XCB_CURRENT_TIME);
    }

    ~Source() { xcb_destroy_window(m_connection, m_window); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    bool TargetIsAware() const
    {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_target, m_atoms.aware, XCB_ATOM_ATOM, 0, 1),
            nullptr));
        return reply && reply->type == XCB_ATOM_ATOM &&
               xcb_get_property_value_length(reply.get()) > 0;
    }

    // The drag enters the target and moves to (x, y); then, as the target answers, it drops or
    // leaves. Returns the line to print, or an empty string when the target did not answer.
    std::string DragTo(int x, int y)
    {
        Send(m_atoms.enter, {m_window, kXdndVersion << 24, m_atoms.uriList, 0, 0});
        Send(m_atoms.position,
             {m_window, 0,
              (static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) & 0xffff),
              XCB_CURRENT_TIME, m_atoms.copy});
        const xcb_client_message_event_t* status = WaitFor(m_atoms.status);
        if (status == nullptr)
            return {};
        if ((status->data.data32[1] & 1) == 0) {
            Send(m_atoms.leave, {m_window, 0, 0, 0, 0});
            xcb_flush(m_connection);
            return "refused";
        }
        Send(m_atoms.drop, {m_window, 0, XCB_CURRENT_TIME, 0, 0});
        const xcb_client_message_event_t* finished = WaitFor(m_atoms.finished);
        if (finished == nullptr)
            return {};
        if ((finished->data.data32[1] & 1) == 0)
            return "dropped-refused";
        return "accepted " + ActionName(finished->data.data32[2]);
    }

private:
    void Send(xcb_atom_t type, std::array<std::uint32_t, 5> data)
    {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_target;
        message.type = type;
        for (std::size_t i = 0; i < data.size(); ++i)
            message.data.data32[i] = data[i];
        xcb_send_event(m_connection, 0, m_target, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

    // Serves the target's requests for the offered bytes until a message of type arrives for
    // this window; null once the deadline has passed or the connection is lost.
    const xcb_client_message_event_t* WaitFor(xcb_atom_t type)
    {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
                m_event.reset(raw);
                const int kind = raw->response_type & 0x7f;
                if (kind == XCB_SELECTION_REQUEST)
                    Answer(*reinterpret_cast<const xcb_selection_request_event_t*>(raw));
                if (kind != XCB_CLIENT_MESSAGE)
                    continue;
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(raw);
                if (message->type == type && message->window == m_window)
                    return message;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(m_connection) != 0)
                return nullptr;
            pollfd descriptor = {xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&descriptor, 1, static_cast<int>(left.count()));
        }
    }

    // The offered bytes, exactly as given, for text/uri-list; the list of what is offered for
    // TARGETS; nothing for anything else.
    void Answer(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        if (request.target == m_atoms.uriList) {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                m_atoms.uriList, 8, static_cast<std::uint32_t>(m_bytes.size()),
                                m_bytes.data());
        } else if (request.target == m_atoms.targets) {
            const xcb_atom_t offered[] = {m_atoms.targets, m_atoms.uriList};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, 2, offered);
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify = {};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(m_connection);
    }

    std::string ActionName(xcb_atom_t action) const
    {
        if (action == m_atoms.copy)
            return "copy";
        if (action == m_atoms.move)
            return "move";
        if (action == m_atoms.link)
            return "link";
        if (action == m_atoms.askPrivate)
            return "private";
        return "none";
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_target;
    std::string m_bytes;
    xcb_window_t m_window = 0;
    Atoms m_atoms = {};
    Reply<xcb_generic_event_t> m_event;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: XdndSource WINDOW X Y BYTES\n");
        return 2;
    }
    const auto owner = ConnectToDisplay();
    if (!owner) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const auto target = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    Source source(owner.get(), target, argv[4]);
    if (!source.TargetIsAware()) {
        std::fprintf(stderr, "window %s takes no drops (no XdndAware)\n", argv[1]);
        return 1;
    }
    const std::string answer = source.DragTo(std::atoi(argv[2]), std::atoi(argv[3]));
    if (answer.empty()) {
        std::fprintf(stderr, "the target did not answer the drag\n");
        return 1;
    }
    std::printf("%s\n", answer.c_str());
    return 0;
}
