#pragma once
// The name of the user the program runs as, as the system's user database has it: the session
// bus's selection on the X display and Qt's fallback runtime folder are both named with it.

#include <QByteArray>

#include <pwd.h>
#include <unistd.h>

namespace tovel::ui::platform {

// The name, or the user's number where the database has no entry.
inline QByteArray UserName()
{
    const struct passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? QByteArray(user->pw_name) : QByteArray::number(::geteuid());
}

} // namespace tovel::ui::platform
