#include "FormGeometry.h"

#include "Placement.h"

#include <QFont>
#include <QFontMetrics>
#include <QPointF>

#include <algorithm>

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

QRect BesideRect(const QRect& area, const QSize& outerSize, const QSize& minimumOuterSize,
                 const QRect& owner)
{
    const int areaRight = area.left() + area.width();
    const int areaBottom = area.top() + area.height();
    const int ownerRight = owner.left() + owner.width();
    // The room beside the owner on either side, none where the owner stands past that edge.
    const int roomRight = ownerRight >= area.left() ? areaRight - ownerRight : 0;
    const int roomLeft = owner.left() <= areaRight ? owner.left() - area.left() : 0;
    const int wanted = outerSize.width();
    int width = wanted;
    int left = 0;
    if (wanted <= roomRight) {
        left = ownerRight;
    } else if (wanted <= roomLeft) {
        left = owner.left() - wanted;
    } else if (std::max(roomRight, roomLeft) >= std::max(minimumOuterSize.width(), 1)) {
        // Narrower, beside it, rather than over what it explains.
        width = std::max(roomRight, roomLeft);
        left = roomRight >= roomLeft ? ownerRight : owner.left() - width;
    } else {
        width = std::min(wanted, area.width());
        left = CentredStart(area.left(), areaRight, owner.left() + owner.width() / 2, width);
    }
    // A narrower text takes more lines: as much taller as it is narrower, within the area.
    const long long grown = width < wanted
                                ? static_cast<long long>(outerSize.height()) * wanted / width
                                : outerSize.height();
    const int height = static_cast<int>(std::min<long long>(grown, area.height()));
    const int top = CentredStart(area.top(), areaBottom, owner.top() + owner.height() / 2, height);
    return QRect(left, top, width, height);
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
