#include "SessionEnvironment.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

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

void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // Nothing has been written yet and nothing needs undoing: end at once, before Qt
        // aborts, without running destructors under a half-made application object.
        const QByteArray line =
            g_guard->program + ": no display: " + NoDisplayReason().toLocal8Bit() + '\n';
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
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
