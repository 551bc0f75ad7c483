#include "StartFailureExit.h"

#include "RunStatus.h"
#include "RuntimeFolder.h"

#include "FormScale.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QtGlobal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#ifdef TOVEL_HAVE_XCB
#include "XcbHandles.h"
#endif

namespace tovel::ui::platform {
namespace {

// "NAME=value", or "NAME not set".
QString Described(const char* name)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty()
               ? QStringLiteral("%1 not set").arg(QLatin1String(name))
               : QStringLiteral("%1=%2").arg(QLatin1String(name), QString::fromLocal8Bit(value));
}

// The variables that name a display: "DISPLAY=:1, WAYLAND_DISPLAY not set".
QString DescribedDisplayVariables()
{
    return QStringLiteral("%1, %2").arg(Described("DISPLAY"), Described("WAYLAND_DISPLAY"));
}

// text, followed by the platform Qt was told to use, where it was told one.
QString WithChosenPlatform(QString text)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        text += QStringLiteral("; %1").arg(Described("QT_QPA_PLATFORM"));
    return text;
}

// Why no window could be shown, from the variables that name a display.
QString NoDisplayReason()
{
    return WithChosenPlatform(
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            ? QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")
            : QStringLiteral("cannot open a window (%1)").arg(DescribedDisplayVariables()));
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
    QByteArray category; // null where the message had none, as Qt's own errno warnings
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

// A message as Qt's default handler writes it: its category first, unless it is the default.
QByteArray MessageLine(const QByteArray& category, const QString& text)
{
    const QByteArray prefix =
        category.isEmpty() || category == "default" ? QByteArray() : category + ": ";
    return prefix + text.toLocal8Bit() + '\n';
}

// Writes the lines that say why the form cannot be shown and ends the process with the status
// of a run that cannot start. Nothing has been written yet and nothing needs undoing but the
// runtime folder: it ends at once, without running destructors under a half-made application
// object.
[[noreturn]] void ExitWithLines(const QByteArray& lines)
{
    std::fputs(lines.constData(), stderr);
    std::fflush(stderr);
    RemoveRuntimeFoldersMadeHere();
    std::_Exit(StatusOf(RunEnding::CannotStart));
}

// "<program>: cannot start: <displays>", then Qt's held messages and the last line.
QByteArray CannotStartLines(const GuardState& state, const QString& lastLine)
{
    QByteArray lines = state.program + ": cannot start: " +
                       WithChosenPlatform(DescribedDisplayVariables()).toLocal8Bit() + '\n';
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

// The variables that set a scale, as "NAME=value, NAME=value"; the desktop's DPI setting when
// none is set.
QByteArray ScaleSettings()
{
    QByteArray settings;
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"}) {
        if (qEnvironmentVariableIsEmpty(name))
            continue;
        settings += (settings.isEmpty() ? "" : ", ") + QByteArray(name) + '=' + qgetenv(name);
    }
    return settings.isEmpty() ? QByteArray("the desktop's DPI setting") : settings;
}

// The line that says why the form could not be used at the scale Qt has made of the screens:
// its text too small on the screen it opens on, or its window too large on the screen with the
// largest scale, where it may be moved; empty when it can be used.
QByteArray FormUnusableAtScale(const QByteArray& program, const FormMeasure& form)
{
    const QScreen* opening = QGuiApplication::primaryScreen();
    const double openingScale = opening != nullptr ? opening->devicePixelRatio() : 1;
    double largestScale = openingScale;
    for (const QScreen* screen : QGuiApplication::screens())
        largestScale = std::max<double>(largestScale, screen->devicePixelRatio());
    switch (JudgeFormScale(form, openingScale, largestScale)) {
    case FormScaleVerdict::Usable:
        return {};
    case FormScaleVerdict::TooSmall:
        return program + ": cannot start: at scale " + QByteArray::number(openingScale) +
               " the form's text would be " + QByteArray::number(form.textHeight * openingScale) +
               " pixels high, less than " + QByteArray::number(kMinTextPixels) + " (" +
               ScaleSettings() + ")\n";
    case FormScaleVerdict::TooLarge:
        break;
    }
    return program + ": cannot start: at scale " + QByteArray::number(largestScale) +
           " the form would be " +
           QByteArray::number(std::round(form.clientSize.width() * largestScale)) + " x " +
           QByteArray::number(std::round(form.clientSize.height() * largestScale)) +
           " pixels, more than " + QByteArray::number(kMaxFormPixels) + " (" + ScaleSettings() +
           ")\n";
}

// Platforms on which a window is drawn for no one to see: the form would wait for ever.
bool ShowsWindowsToNoOne(const QString& platform)
{
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QByteArray category =
        context.category != nullptr ? QByteArray(context.category) : QByteArray();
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

} // namespace

StartFailureExit::StartFailureExit(const std::string& programName, FormMeasure (*measureForm)())
    : m_measureForm(measureForm)
{
    auto state = std::make_unique<GuardState>();
    state->program = QByteArray::fromStdString(programName);
    if (const QByteArray factor = ScaleFactorWithoutScreen(qgetenv("QT_SCALE_FACTOR"),
                                                           qgetenv("QT_SCREEN_SCALE_FACTORS"));
        !factor.isEmpty()) {
        ExitWithLines(state->program + ": cannot start: " + factor +
                      ": a scale factor must be a finite number above 0\n");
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
    // Measured before the lock is taken: the fonts may have something to say, which the
    // handler holds under the same lock.
    const std::optional<FormMeasure> form = qGuiApp != nullptr && m_measureForm != nullptr
                                                ? std::optional(m_measureForm())
                                                : std::nullopt;
    std::unique_ptr<GuardState> state;
    {
        const std::lock_guard<std::mutex> lock(g_guardMutex);
        if (qGuiApp != nullptr && QGuiApplication::primaryScreen() == nullptr) {
            ExitWithLines(CannotStartLines(
                *g_guard, QStringLiteral("The platform \"%1\" has no screen to show the form on.")
                              .arg(QGuiApplication::platformName())));
        }
        if (qGuiApp != nullptr && ShowsWindowsToNoOne(QGuiApplication::platformName())) {
            ExitWithLines(CannotStartLines(
                *g_guard, QStringLiteral("The platform \"%1\" shows the form to no one.")
                              .arg(QGuiApplication::platformName())));
        }
        if (form) {
            if (const QByteArray line = FormUnusableAtScale(g_guard->program, *form);
                !line.isEmpty())
                ExitWithLines(line);
        }
        qInstallMessageHandler(g_guard->previous);
        state = std::move(g_guard);
    }
    for (const HeldMessage& message : state->held) {
        // Passed on as it came: a category Qt's format would show as a bare ": " when empty.
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         message.category.isNull() ? nullptr
                                                                   : message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace tovel::ui::platform
