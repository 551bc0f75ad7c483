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
    const auto plain = [](const QRect& rect) {
        return ScreenRect{rect.left(), rect.top(), rect.width(), rect.height()};
    };
    const ScreenRect beside = tovel::BesideRect(plain(area), outerSize.width(), outerSize.height(),
                                                minimumOuterSize.width(), plain(owner));
    return QRect(beside.left, beside.top, beside.width, beside.height);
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
