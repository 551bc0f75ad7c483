#pragma once
// The windows' geometry rules: dialog units to pixels, centring on the work area, the help
// beside the window it came from, where the icon goes in a minimised window, and the window
// system's device pixels in Qt's logical ones.

#include <QPoint>
#include <QRect>
#include <QSize>

class QFont;

namespace tovel::ui {

// The font-relative base of dialog units: the font's average character width and height.
struct DialogBaseUnits
{
    int charWidth;
    int charHeight;
};

DialogBaseUnits BaseUnitsOf(const QFont& font);

// A quarter of the average character width horizontally, an eighth of the height vertically.
QRect DialogUnitsToPixels(const QRect& dialogUnits, DialogBaseUnits base);

// Top-left corner that centres a window of outerSize on area, then keeps it inside the area.
QPoint CentredPosition(const QRect& area, const QSize& outerSize);

// Top-left corner of a window of outerSize that keeps owner (an outer rectangle too) in view:
// right beside it, else left beside it, where area has the room, at the height of its centre;
// else centred over it. Either way kept inside the area, as CentredPosition keeps a window.
QPoint BesidePosition(const QRect& area, const QSize& outerSize, const QRect& owner);

// Where a minimised window draws its icon; the divisions truncate towards zero.
QPoint IconPosition(const QSize& clientSize, const QSize& iconSize);

// The logical position Qt gives a window at device position on a screen whose top-left corner
// is origin (which Qt keeps in device pixels) and which it scales by ratio: the nearest one,
// which Qt maps back to device itself wherever its scale reaches that pixel.
QPoint DeviceToLogical(QPoint device, QPoint origin, qreal ratio);

} // namespace tovel::ui
