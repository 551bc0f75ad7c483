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

// The outer rectangle of a window that keeps owner (an outer rectangle too) in view: right
// beside it, else left beside it, at its outerSize where area has the room; else at the width
// of the wider side's room where that is at least minimumOuterSize's width, taller by as much as
// it is narrower (the lines its text then takes) within the area's height; else at outerSize
// centred over it. Always at the height of the owner's centre, and kept inside the area as
// CentredPosition keeps a window, never taller than the area. With an empty area, at outerSize
// centred over the owner.
QRect BesideRect(const QRect& area, const QSize& outerSize, const QSize& minimumOuterSize,
                 const QRect& owner);

// Where a minimised window draws its icon; the divisions truncate towards zero.
QPoint IconPosition(const QSize& clientSize, const QSize& iconSize);

// The logical position Qt gives a window at device position on a screen whose top-left corner
// is origin (which Qt keeps in device pixels) and which it scales by ratio: the nearest one,
// which Qt maps back to device itself wherever its scale reaches that pixel.
QPoint DeviceToLogical(QPoint device, QPoint origin, qreal ratio);

} // namespace tovel::ui
