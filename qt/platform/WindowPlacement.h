#pragma once
// Where a top-level window first stands, and at what size: a placement rule (the form's
// centring, the help beside the form) applied to the outer rectangle the window manager draws,
// frame and title bar included, before the window is first shown. Everything here that names
// X11 stays in this file's implementation.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tovel::ui::platform {

// The outer rectangle, on area, of a window whose outer size is outerSize and could be as small
// as minimumOuterSize (the window's minimum size, frame included); owner is the outer rectangle
// of the window it belongs to, in the same pixels, or a null one where it has none.
using PlacementRule = QRect (*)(const QRect& area, const QSize& outerSize,
                                const QSize& minimumOuterSize, const QRect& owner);

// Places window, not yet shown, by rule on the work area of its screen, at the size the rule
// gives it. Its owner is the window of its parent widget, if any.
//
// On X11 the rule works in the server's pixels, which are device pixels when Qt scales: the
// work area the window manager publishes, the window's size as Qt maps it, and the frame the
// window manager reports when asked before mapping, and the owner as the server has it. Where the
// manager reports the frame only once it has mapped the window, the rule is applied again with it
// when the window is first exposed, before it first draws, and the window is transparent until
// then. Elsewhere the rule works in Qt's logical pixels, with the frame the platform reports.
void PlaceBeforeFirstShow(QWidget& window, PlacementRule rule);

} // namespace tovel::ui::platform
