#include "ForeignDestroyWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

#ifdef TOVEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tovel::ui::platform {

ForeignDestroyWatch::ForeignDestroyWatch(QWidget& window, std::function<void()> onDestroyed)
    : m_window(&window), m_onDestroyed(std::move(onDestroyed))
{
#ifdef TOVEL_HAVE_XCB
    // Only X11 tells a client of its windows destroyed by another one.
    if (qGuiApp != nullptr &&
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr) {
        m_watching = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
#endif
}

ForeignDestroyWatch::~ForeignDestroyWatch()
{
    if (m_watching)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ForeignDestroyWatch::nativeEventFilter(const QByteArray& eventType, void* message,
                                            qintptr* result)
{
    Q_UNUSED(result);
#ifdef TOVEL_HAVE_XCB
    if (!m_watching || eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
        return false;
    // Qt replaces or releases a window's native window now and then (a dialog shown anew, a
    // change of flags) and destroys the old one itself; only the one it still uses counts.
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    if (!m_window || destroyed->window != m_window->internalWinId())
        return false;
    m_watching = false;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    // Acted on after the event has been dispatched, outside Qt's own handling of it.
    if (m_window)
        QTimer::singleShot(0, m_window.data(), m_onDestroyed);
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

} // namespace tovel::ui::platform
