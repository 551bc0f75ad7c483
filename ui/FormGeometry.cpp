#include "FormGeometry.h"

#include <QFont>
#include <QFontMetrics>
#include <QPointF>

namespace tovel::ui {
namespace {

// Scales like the classic integer muldiv: rounded to the nearest pixel.
int Scale(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

// The one centre-and-clamp rule, along one axis: extent centred on centre, then moved inside
// [low, high) (high exclusive), its low end first where it is larger than the room.
int CentredStart(int low, int high, int centre, int extent)
{
    int start = centre - extent / 2;
    if (start < low)
        start = low;
    else if (start + extent > high)
        start = high - extent;
    return start;
}

} // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    // The average over the 52 Latin letters, rounded, as the classic dialog manager measures
    // it; a font's own "average" width often leaves out capitals, and the labels are capitals.
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const QRect& dialogUnits, DialogBaseUnits base)
{
    return QRect(Scale(dialogUnits.x(), base.charWidth, 4),
                 Scale(dialogUnits.y(), base.charHeight, 8),
                 Scale(dialogUnits.width(), base.charWidth, 4),
                 Scale(dialogUnits.height(), base.charHeight, 8));
}

QPoint CentredPosition(const QRect& area, const QSize& outerSize)
{
    // QRect::right() is inclusive; the rule works with the exclusive edge.
    const int areaRight = area.left() + area.width();
    const int areaBottom = area.top() + area.height();
    return QPoint(
        CentredStart(area.left(), areaRight, (area.left() + areaRight) / 2, outerSize.width()),
        CentredStart(area.top(), areaBottom, (area.top() + areaBottom) / 2, outerSize.height()));
}

QPoint BesidePosition(const QRect& area, const QSize& outerSize, const QRect& owner)
{
    const int areaRight = area.left() + area.width();
    const int areaBottom = area.top() + area.height();
    const int ownerRight = owner.left() + owner.width();
    const int top =
        CentredStart(area.top(), areaBottom, owner.top() + owner.height() / 2, outerSize.height());
    if (ownerRight >= area.left() && ownerRight + outerSize.width() <= areaRight)
        return QPoint(ownerRight, top);
    if (owner.left() <= areaRight && owner.left() - outerSize.width() >= area.left())
        return QPoint(owner.left() - outerSize.width(), top);
    return QPoint(
        CentredStart(area.left(), areaRight, owner.left() + owner.width() / 2, outerSize.width()),
        top);
}

QPoint IconPosition(const QSize& clientSize, const QSize& iconSize)
{
    return QPoint((clientSize.width() - iconSize.width() + 1) / 2,
                  (clientSize.height() - iconSize.height() + 1) / 2);
}

QPoint DeviceToLogical(QPoint device, QPoint origin, qreal ratio)
{
    return origin + (QPointF(device - origin) / ratio).toPoint();
}

} // namespace tovel::ui
