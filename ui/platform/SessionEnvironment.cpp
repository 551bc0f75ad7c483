#include "SessionEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifdef TOVEL_HAVE_XCB
#include "XcbHandles.h"
#endif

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

// The variables that chose the window system, as the start-up failure lines name them.
QString DescribedDisplays()
{
    QString displays =
        QStringLiteral("%1, %2").arg(Described("DISPLAY"), Described("WAYLAND_DISPLAY"));
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        displays += QStringLiteral("; %1").arg(Described("QT_QPA_PLATFORM"));
    return displays;
}

bool XDisplayReachable()
{
#ifdef TOVEL_HAVE_XCB
    return xcb::ConnectToDisplay() != nullptr;
#else
    // Without a way to ask, a named display counts as there: Qt's own messages then follow.
    return !qEnvironmentVariableIsEmpty("DISPLAY");
#endif
}

// The compositor's socket, as Wayland clients find it: WAYLAND_DISPLAY itself when it is a
// path, else a name in XDG_RUNTIME_DIR.
bool WaylandDisplayReachable()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    const QByteArray path = name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + '/' + name;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<int>(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socket);
    return connected;
}

// The message handler is a plain function, so its state is the file's: one guard at a time.
// Qt may call the handler from its X reader thread while the connection is being made, so
// the state is only touched under the mutex.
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

std::mutex g_guardMutex;
std::unique_ptr<GuardState> g_guard;

// The runtime folders that Qt may make for this run and that were not there when it started,
// as the bytes Qt makes them under; empty for none. Read at exit, so plain storage.
std::array<std::string, 2> g_runtimeFoldersToRemove;

// Qt's own test of XDG_RUNTIME_DIR: a folder of this user's that no one else may enter.
bool UsableRuntimeFolder(const std::string& path)
{
    struct stat status = {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700;
}

bool NameExists(const std::string& path)
{
    struct stat status = {};
    return ::lstat(path.c_str(), &status) == 0;
}

QByteArray UserName()
{
    const struct passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? QByteArray(user->pw_name) : QByteArray::number(::geteuid());
}

// Where Qt puts its runtime files without a usable XDG_RUNTIME_DIR: the temporary folder,
// "runtime-" and the user's name (or number).
std::string FallbackRuntimeFolder()
{
    return QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") +
                             QString::fromLocal8Bit(UserName()))
        .toStdString();
}

// The folder XDG_RUNTIME_DIR names, as Qt makes it: its text written back in the file name
// encoding, and a relative one below the working folder, which the program never changes.
std::string NamedRuntimeFolder()
{
    const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (named.isEmpty())
        return {};
    const QByteArray path = QFile::encodeName(named);
    return (path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path)
        .toStdString();
}

// Also an exit handler: only system calls on what was stored before.
void RemoveRuntimeFoldersMadeHere()
{
    for (const std::string& folder : g_runtimeFoldersToRemove) {
        if (!folder.empty())
            ::rmdir(folder.c_str()); // only while empty: nothing of anyone else's
    }
}

// A message as Qt's default handler writes it: its category first, unless it is the default.
QByteArray MessageLine(const QByteArray& category, const QString& text)
{
    const QByteArray prefix =
        category.isEmpty() || category == "default" ? QByteArray() : category + ": ";
    return prefix + text.toLocal8Bit() + '\n';
}

// Writes the lines that say why the form cannot be shown and ends the process with status 1.
// Nothing has been written yet and nothing needs undoing but the runtime folder: it ends at
// once, without running destructors under a half-made application object.
[[noreturn]] void ExitWithLines(const QByteArray& lines)
{
    std::fputs(lines.constData(), stderr);
    std::fflush(stderr);
    RemoveRuntimeFoldersMadeHere();
    std::_Exit(1);
}

// "<program>: cannot start: <displays>", then Qt's held messages and the last line.
QByteArray CannotStartLines(const GuardState& state, const QString& lastLine)
{
    QByteArray lines =
        state.program + ": cannot start: " + DescribedDisplays().toLocal8Bit() + '\n';
    for (const HeldMessage& message : state.held)
        lines += MessageLine(message.category, message.text);
    return lines + MessageLine({}, lastLine);
}

// Says why the application object could not be made and ends the process, before Qt aborts.
[[noreturn]] void ExitForStartFailure(const GuardState& state, const QString& fatalText)
{
    // Qt's lines would only repeat, less plainly, that the display is not there.
    if (!XDisplayReachable() && !WaylandDisplayReachable())
        ExitWithLines(state.program + ": no display: " + NoDisplayReason().toLocal8Bit() + '\n');
    ExitWithLines(CannotStartLines(state, fatalText));
}

// The first scale factor from the environment that Qt would take and that lies outside the
// range, as "NAME=value"; empty for none. Qt reads QT_SCALE_FACTOR as a number wherever it is
// one (blanks around it allowed, "nan" and "inf" too), and QT_SCREEN_SCALE_FACTORS as a list
// "f;f" or "name=f;name=f" of which it takes each number above 0.
QByteArray UnusableScaleFactor()
{
    const auto usable = [](double factor) {
        return factor >= StartFailureExit::kMinScaleFactor &&
               factor <= StartFailureExit::kMaxScaleFactor; // false for NaN
    };
    bool number = false;
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (const double factor = scale.toDouble(&number); number && !usable(factor))
        return "QT_SCALE_FACTOR=" + scale;
    const QByteArray screens = qgetenv("QT_SCREEN_SCALE_FACTORS");
    for (const QByteArray& entry : screens.split(';')) {
        const double factor = entry.mid(entry.lastIndexOf('=') + 1).toDouble(&number);
        if (number && factor > 0 && !usable(factor))
            return "QT_SCREEN_SCALE_FACTORS=" + screens;
    }
    return {};
}

void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QByteArray category(context.category != nullptr ? context.category : "");
    const std::lock_guard<std::mutex> lock(g_guardMutex);
    if (!g_guard) {
        // Released on another thread while this message was on its way: nothing is held now.
        std::fputs(MessageLine(category, text).constData(), stderr);
        return;
    }
    if (type == QtFatalMsg)
        ExitForStartFailure(*g_guard, text);
    g_guard->held.push_back({type, category, text});
}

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

void KeepGtkAccessibilityBridgeOff()
{
    qputenv("NO_AT_BRIDGE", "1");
}

ScopedRuntimeFolder::ScopedRuntimeFolder()
{
    // The toolkit ends the process with exit() when it loses its display, from inside whatever
    // window is up, and no destructor of main's runs then.
    static const bool removedAtExit = std::atexit(RemoveRuntimeFoldersMadeHere) == 0;
    (void)removedAtExit;
    const std::string named = NamedRuntimeFolder();
    if (UsableRuntimeFolder(named))
        return;
    // Qt makes the folder named when it can, and the fallback when it cannot.
    const std::array<std::string, 2> candidates = {named, FallbackRuntimeFolder()};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i].empty() && !NameExists(candidates[i]))
            g_runtimeFoldersToRemove[i] = candidates[i];
    }
}

ScopedRuntimeFolder::~ScopedRuntimeFolder()
{
    RemoveRuntimeFoldersMadeHere();
    g_runtimeFoldersToRemove = {};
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

StartFailureExit::StartFailureExit(const std::string& programName)
{
    auto state = std::make_unique<GuardState>();
    state->program = QByteArray::fromStdString(programName);
    if (const QByteArray factor = UnusableScaleFactor(); !factor.isEmpty()) {
        ExitWithLines(state->program + ": cannot start: " + factor +
                      ": a scale factor must be a number from " +
                      QByteArray::number(kMinScaleFactor) + " to " +
                      QByteArray::number(kMaxScaleFactor) + '\n');
    }
    const std::lock_guard<std::mutex> lock(g_guardMutex);
    Q_ASSERT(g_guard == nullptr);
    g_guard = std::move(state);
    g_guard->previous = qInstallMessageHandler(HoldOrExit);
}

StartFailureExit::~StartFailureExit()
{
    Release();
}

void StartFailureExit::Release()
{
    if (!m_active)
        return;
    m_active = false;
    // Qt made its runtime folder while it built the application object, and looks for nothing
    // there afterwards; gone now, it is not left behind by a run that ends without cleaning up.
    RemoveRuntimeFoldersMadeHere();
    std::unique_ptr<GuardState> state;
    {
        const std::lock_guard<std::mutex> lock(g_guardMutex);
        if (qGuiApp != nullptr && QGuiApplication::primaryScreen() == nullptr) {
            ExitWithLines(CannotStartLines(
                *g_guard, QStringLiteral("The platform \"%1\" has no screen to show the form on.")
                              .arg(QGuiApplication::platformName())));
        }
        qInstallMessageHandler(g_guard->previous);
        state = std::move(g_guard);
    }
    for (const HeldMessage& message : state->held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

QString MessagesLocaleName(const QString& lcAll, const QString& lcMessages, const QString& lang)
{
    for (const QString* value : {&lcAll, &lcMessages, &lang}) {
        if (!value->isEmpty())
            return *value;
    }
    return {};
}

bool AsksForUntranslatedTexts(const QString& messagesLocale)
{
    const QString language =
        messagesLocale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    return language.isEmpty() || language == QLatin1String("C") ||
           language == QLatin1String("POSIX");
}

bool SessionAsksForUntranslatedTexts()
{
    return AsksForUntranslatedTexts(MessagesLocaleName(qEnvironmentVariable("LC_ALL"),
                                                       qEnvironmentVariable("LC_MESSAGES"),
                                                       qEnvironmentVariable("LANG")));
}

} // namespace tovel::ui::platform
