#pragma once
// Owning handles for what the X11 code here gets from xcb, and the atom lookup it shares: a
// reply is freed and a connection of the program's own is closed when its handle goes. Included
// only where the build has xcb (TOVEL_HAVE_XCB).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace tovel::ui::platform::xcb {

struct FreeDeleter
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

struct Disconnect
{
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// A connection of the program's own to the display DISPLAY names, beside Qt's; null where none
// can be made.
inline Connection ConnectToDisplay()
{
    Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0)
        return nullptr;
    return connection;
}

// The atom of name; XCB_ATOM_NONE where it cannot be had, or, with onlyIfExists, where no
// client has named it on this display yet.
inline xcb_atom_t Atom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, onlyIfExists ? 1 : 0,
                                              static_cast<std::uint16_t>(std::strlen(name)), name),
                              nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace tovel::ui::platform::xcb
