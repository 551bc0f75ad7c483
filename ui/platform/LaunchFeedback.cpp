#include "LaunchFeedback.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tovel::ui::platform {
namespace {

bool HoldsActivationToken()
{
    return !qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN");
}

} // namespace

void CompleteLaunchWhenShown(QWidget& window)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
        !HoldsActivationToken())
        return;
    // Queued, so that it runs once the modal loop has shown the window. Asking for activation
    // makes Qt's shell integration pass the token to the compositor (and drop it from the
    // environment); a compositor without the activation protocol ignores the request.
    QTimer::singleShot(0, &window, [target = QPointer<QWidget>(&window)] {
        if (target && target->isVisible() && HoldsActivationToken())
            target->activateWindow();
    });
}

} // namespace tovel::ui::platform
