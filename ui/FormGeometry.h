#pragma once
// The form's geometry rules: dialog units to pixels, centring on the work area, and where the
// icon goes in a minimised window.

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

// Where a minimised window draws its icon; the divisions truncate towards zero.
QPoint IconPosition(const QSize& clientSize, const QSize& iconSize);

} // namespace tovel::ui
