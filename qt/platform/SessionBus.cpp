#include "SessionBus.h"

#include "UserName.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#ifdef TOVEL_HAVE_XCB
#include "XcbHandles.h"
#endif

namespace tovel::ui::platform {
namespace {

// libdbus cannot connect to a socket below a file, so no bus is ever reached or started there.
constexpr char kUnreachableBus[] = "unix:path=/dev/null/no-session-bus";

// The machine's D-Bus identity, as libdbus reads it.
QByteArray MachineId()
{
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray id = file.readLine().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

// A session bus that libdbus's autolaunch started earlier owns a selection on the X display,
// named for the user and the machine; libdbus's autolaunch finds and reuses it there.
bool BusPublishedOnXDisplay()
{
#ifdef TOVEL_HAVE_XCB
    const QByteArray machine = MachineId();
    if (machine.isEmpty())
        return false;
    const xcb::Connection connection = xcb::ConnectToDisplay();
    if (!connection)
        return false;
    const QByteArray selection = "_DBUS_SESSION_BUS_SELECTION_" + UserName() + '_' + machine;
    const xcb_atom_t name = xcb::Atom(connection.get(), selection.constData(), true);
    if (name == XCB_ATOM_NONE)
        return false; // never named on this display, so never owned
    const xcb::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), name), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
#else
    return false;
#endif
}

} // namespace

void KeepSessionBusFromStarting()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")))
        return; // libdbus finds the user's bus there by itself
    if (BusPublishedOnXDisplay())
        return; // libdbus's autolaunch finds that bus and starts none
    qputenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableBus);
}

} // namespace tovel::ui::platform
