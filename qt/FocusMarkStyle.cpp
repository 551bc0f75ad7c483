#include "FocusMarkStyle.h"

#include <QPainter>
#include <QPen>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace tovel::ui {
namespace {

// The least contrast a mark that is not text needs against what it touches.
constexpr double kMarkContrast = 3.0;

double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor& first, const QColor& second)
{
    const double a = Luminance(first);
    const double b = Luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor FocusMarkColour(const QColor& face, const QColor& text)
{
    QColor opaqueText = text;
    opaqueText.setAlpha(255);
    if (ContrastRatio(face, opaqueText) >= kMarkContrast)
        return opaqueText;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ContrastRatio(face, black) >= ContrastRatio(face, white) ? black : white;
}

QColor FocusFrameColour(const QColor& window, const QColor& outline)
{
    const bool darkWindow = ContrastRatio(window, Qt::black) < ContrastRatio(window, Qt::white);
    QColor colour = outline.toHsl();
    colour.setAlpha(255);
    // Steps of lightness keep the hue: the frame stays the highlight's colour, only clearer.
    for (int step = 0; step < 64 && ContrastRatio(window, colour) < kMarkContrast; ++step) {
        const int lightness = colour.lightness() + (darkWindow ? 4 : -4);
        colour.setHsl(colour.hslHue(), colour.hslSaturation(), qBound(0, lightness, 255));
    }
    return colour.toRgb();
}

void FocusMarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_FrameLineEdit || (option->state & State_HasFocus) == 0)
        return;
    // The outline the toolkit's style (Fusion, also under GNOME's theme) gives a focused field:
    // the highlight a quarter darker, at most of value 160.
    QColor outline = option->palette.color(QPalette::Highlight).darker(125);
    if (outline.value() > 160)
        outline.setHsl(outline.hue(), outline.saturation(), 160);
    const QColor window = option->palette.color(QPalette::Window);
    if (ContrastRatio(window, outline) >= kMarkContrast)
        return;
    // Over the style's own outline, on the same line.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(FocusFrameColour(window, outline), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter->restore();
}

void FocusMarkStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || button == nullptr || (option->state & State_HasFocus) == 0 ||
        (button->features & QStyleOptionButton::Flat) != 0)
        return;
    const QRect mark =
        option->rect.adjusted(kFocusMarkInset, kFocusMarkInset, -kFocusMarkInset, -kFocusMarkInset);
    if (mark.width() < 2 || mark.height() < 2)
        return;
    painter->save();
    // One logical pixel on, one off, in whole device pixels at any scale: crisp, never blurred
    // into the face.
    QPen pen(FocusMarkColour(option->palette.color(QPalette::Button),
                             option->palette.color(QPalette::ButtonText)));
    pen.setWidth(1);
    pen.setDashPattern({1.0, 1.0});
    pen.setCapStyle(Qt::FlatCap);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(mark.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace tovel::ui
