#include "SessionEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace tovel::ui::platform {
namespace {

// libdbus cannot connect to a socket below a file, so no bus is ever reached or started there.
constexpr char kUnreachableBus[] = "unix:path=/dev/null/no-session-bus";

QString Described(const char* name)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty()
               ? QStringLiteral("%1 not set").arg(QLatin1String(name))
               : QStringLiteral("%1=%2").arg(QLatin1String(name), QString::fromLocal8Bit(value));
}

// The message handler is a plain function, so its state is the file's: one guard at a time.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

struct GuardState
{
    QByteArray program = "tovel";
    QtMessageHandler previous = nullptr;
    std::vector<HeldMessage> held;
};

std::unique_ptr<GuardState> g_guard;

// The fallback runtime folder this run made, once Qt has made it; empty otherwise.
QString g_runtimeFolderToRemove;

// Qt's own test of XDG_RUNTIME_DIR: a folder of this user's that no one else may enter.
bool UsableRuntimeFolder(const QByteArray& path)
{
    struct stat status = {};
    return !path.isEmpty() && ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700;
}

// Where Qt puts its runtime files without a usable XDG_RUNTIME_DIR: the temporary folder,
// "runtime-" and the user's name (or number).
QString FallbackRuntimeFolder()
{
    const struct passwd* user = ::getpwuid(::geteuid());
    const QString name =
        user != nullptr ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid());
    return QDir::tempPath() + QStringLiteral("/runtime-") + name;
}

void RemoveRuntimeFolderIfMadeHere()
{
    if (!g_runtimeFolderToRemove.isEmpty())
        QDir().rmdir(g_runtimeFolderToRemove); // only while empty: nothing of anyone else's
}

void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // Nothing has been written yet and nothing needs undoing: end at once, before Qt
        // aborts, without running destructors under a half-made application object.
        const QByteArray line =
            g_guard->program + ": no display: " + NoDisplayReason().toLocal8Bit() + '\n';
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
        RemoveRuntimeFolderIfMadeHere();
        std::_Exit(1);
    }
    g_guard->held.push_back(
        {type, QByteArray(context.category != nullptr ? context.category : ""), text});
}

} // namespace

void KeepSessionBusFromStarting()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/bus")))
        return; // libdbus finds the user's bus there by itself
    qputenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableBus);
}

void KeepGtkAccessibilityBridgeOff()
{
    qputenv("NO_AT_BRIDGE", "1");
}

ScopedRuntimeFolder::ScopedRuntimeFolder()
{
    if (UsableRuntimeFolder(qgetenv("XDG_RUNTIME_DIR")))
        return;
    const QString fallback = FallbackRuntimeFolder();
    if (!QFileInfo::exists(fallback))
        g_runtimeFolderToRemove = fallback;
}

ScopedRuntimeFolder::~ScopedRuntimeFolder()
{
    RemoveRuntimeFolderIfMadeHere();
    g_runtimeFolderToRemove.clear();
}

QString NoDisplayReason()
{
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    QString reason = display || wayland
                         ? QStringLiteral("cannot open a window (%1, %2)")
                               .arg(Described("DISPLAY"), Described("WAYLAND_DISPLAY"))
                         : QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        reason += QStringLiteral("; %1").arg(Described("QT_QPA_PLATFORM"));
    return reason;
}

NoDisplayExit::NoDisplayExit(const char* argv0)
{
    Q_ASSERT(g_guard == nullptr);
    g_guard = std::make_unique<GuardState>();
    if (argv0 != nullptr && *argv0 != '\0') {
        const QByteArray path(argv0);
        g_guard->program = path.mid(path.lastIndexOf('/') + 1);
    }
    g_guard->previous = qInstallMessageHandler(HoldOrExit);
}

NoDisplayExit::~NoDisplayExit()
{
    Release();
}

void NoDisplayExit::Release()
{
    if (!m_active)
        return;
    m_active = false;
    qInstallMessageHandler(g_guard->previous);
    const std::unique_ptr<GuardState> state = std::move(g_guard);
    for (const HeldMessage& message : state->held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace tovel::ui::platform
