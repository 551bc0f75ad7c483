// Prints every startup-notification message that X clients send on the root window, one a line
// as soon as it is complete ("remove: ID=..."), after a first line "listening" once it listens.
// A message comes in pieces of 20 bytes: _NET_STARTUP_INFO_BEGIN starts one, _NET_STARTUP_INFO
// continues it, and a NUL ends it; pieces are kept apart by the window that sends them.

#include "XcbHandles.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using tovel::ui::platform::xcb::Atom;
using tovel::ui::platform::xcb::ConnectToDisplay;
using tovel::ui::platform::xcb::Reply;

int main()
{
    const auto owner = ConnectToDisplay();
    xcb_connection_t* const connection = owner.get();
    if (connection == nullptr) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    // Senders address the messages to the root window with PropertyChangeMask.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    std::printf("listening\n");
    std::fflush(stdout);

    std::map<xcb_window_t, std::string> pending;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const Reply<xcb_generic_event_t> owned(event);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            continue;
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->format != 8 || (message->type != begin && message->type != more))
            continue;
        std::string& text = pending[message->window];
        if (message->type == begin)
            text.clear();
        for (const uint8_t byte : message->data.data8) {
            if (byte == 0) {
                std::printf("%s\n", text.c_str());
                std::fflush(stdout);
                pending.erase(message->window);
                break;
            }
            text += static_cast<char>(byte);
        }
    }
    return 0;
}
