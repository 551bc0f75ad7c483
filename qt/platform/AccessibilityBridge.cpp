/*
 * Sets NO_AT_BRIDGE so GTK's accessibility bridge stays off.
 */
#include "AccessibilityBridge.h"

#include <QByteArray>
#include <QtGlobal>

namespace tovel::ui::platform {

void KeepGtkAccessibilityBridgeOff()
{
    qputenv("NO_AT_BRIDGE", "1");
}

} // namespace tovel::ui::platform
