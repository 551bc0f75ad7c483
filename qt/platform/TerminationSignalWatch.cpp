#include "TerminationSignalWatch.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QSocketNotifier>

namespace tovel::ui::platform {

void EndRunOnTerminationSignal()
{
    if (!tovel::platform::CatchTerminationSignals())
        return;
    const int descriptor = tovel::platform::TerminationSignalDescriptor();
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(descriptor), QSocketNotifier::Read,
                                         QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        tovel::platform::DrainTerminationSignalDescriptor();
        notifier->setEnabled(false); // the first signal decides; later ones change nothing
        // Exiting the application ends every event loop of this thread, the dialogs' own ones
        // included, and keeps any new one from running: a box the form or the run would still
        // show returns at once instead of waiting for a user who has gone. No loop's result is
        // read for the run's status: that comes from the caught signal.
        QCoreApplication::exit();
    });
}

} // namespace tovel::ui::platform
