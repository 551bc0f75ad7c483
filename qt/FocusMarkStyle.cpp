#include "FocusMarkStyle.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <functional>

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

// What draw paints over a background of colour behind, at size.
QImage Painted(QSize size, const QColor& behind, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(behind);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// The pixels that after changed from before and that stand out by kMarkContrast from the same
// pixel of before, or, where behind is given, from behind.
int PixelsStandingOut(const QImage& after, const QImage& before, const QColor& behind = QColor())
{
    int count = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const QRgb pixel = after.pixel(x, y);
            const QRgb was = before.pixel(x, y);
            count += pixel != was &&
                     ContrastRatio(pixel, behind.isValid() ? behind : QColor(was)) >= kMarkContrast;
        }
    }
    return count;
}

// Enough to be seen on a control of size: as many pixels as a dotted line around it has on
// half its length.
bool Seen(int pixels, QSize size)
{
    return pixels >= (size.width() + size.height()) / 2;
}

// What the drawing of a control depends on besides its place: its size, palette, state and
// the features given.
QByteArray KeyOf(const QStyleOption& option, int features)
{
    return QByteArray::number(option.rect.width()) + ' ' +
           QByteArray::number(option.rect.height()) + ' ' +
           QByteArray::number(option.palette.cacheKey()) + ' ' +
           QByteArray::number(static_cast<int>(option.state)) + ' ' + QByteArray::number(features) +
           ' ' + QByteArray::number(option.direction);
}

// Calls use with a copy of option of its own kind, where the frame of a field is concerned. The
// copy lives on the stack: QStyleOption's destructor is not virtual, so a copy of a derived kind
// must never be deleted through a pointer to the base.
template <typename Use> void WithCopyOf(const QStyleOption& option, Use&& use)
{
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option)) {
        QStyleOptionFrame copy(*frame);
        use(static_cast<QStyleOption&>(copy));
    } else {
        QStyleOption copy(option);
        use(copy);
    }
}

} // namespace

// The style's focus rectangle for a button, as the common styles ask for it, shown as after a
// key moved the focus.
QStyleOptionFocusRect FocusMarkStyle::FocusRectOption(const QStyleOptionButton& button,
                                                      const QWidget* widget) const
{
    QStyleOptionFocusRect rect;
    rect.QStyleOption::operator=(button);
    rect.state |= State_KeyboardFocusChange;
    rect.rect = subElementRect(SE_PushButtonFocusRect, &button, widget);
    rect.backgroundColor = button.palette.color(QPalette::Button);
    return rect;
}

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

FocusMarkStyle::FocusMarkStyle(QStyle* base) : QProxyStyle(base) {}

FocusMarkStyle::ButtonMark FocusMarkStyle::MarkFor(const QStyleOptionButton& option,
                                                   const QWidget* widget) const
{
    const QByteArray key = KeyOf(option, option.features);
    if (const auto found = m_buttonMarks.constFind(key); found != m_buttonMarks.cend())
        return *found;
    QStyleOptionButton focused = option;
    focused.rect = QRect(QPoint(), option.rect.size());
    QStyleOptionButton unfocused = focused;
    unfocused.state &= ~State_HasFocus;
    const QColor behind = option.palette.color(QPalette::Window);
    const QImage plain = Painted(focused.rect.size(), behind, [&](QPainter& painter) {
        baseStyle()->drawControl(CE_PushButton, &unfocused, &painter, widget);
    });
    QImage own = Painted(focused.rect.size(), behind, [&](QPainter& painter) {
        baseStyle()->drawControl(CE_PushButton, &focused, &painter, widget);
    });
    ButtonMark mark = ButtonMark::Dotted;
    if (Seen(PixelsStandingOut(own, plain), focused.rect.size())) {
        mark = ButtonMark::BaseOwn;
    } else {
        QPainter painter(&own);
        const QStyleOptionFocusRect rect = FocusRectOption(focused, widget);
        baseStyle()->drawPrimitive(PE_FrameFocusRect, &rect, &painter, widget);
        painter.end();
        if (Seen(PixelsStandingOut(own, plain), focused.rect.size()))
            mark = ButtonMark::BaseFocusRect;
    }
    m_buttonMarks.insert(key, mark);
    return mark;
}

QColor FocusMarkStyle::FrameHighlightFor(const QStyleOption& option, const QWidget* widget) const
{
    const QByteArray key = KeyOf(option, 0);
    if (const auto found = m_frameHighlights.constFind(key); found != m_frameHighlights.cend())
        return *found;
    const QColor window = option.palette.color(QPalette::Window);
    const QSize size = option.rect.size();
    const auto drawn = [&](const QColor& highlight, bool focus) {
        QImage image;
        WithCopyOf(option, [&](QStyleOption& copy) {
            copy.rect = QRect(QPoint(), size);
            copy.state.setFlag(State_HasFocus, focus);
            if (highlight.isValid())
                copy.palette.setColor(QPalette::Highlight, highlight);
            image = Painted(size, window, [&](QPainter& painter) {
                baseStyle()->drawPrimitive(PE_FrameLineEdit, &copy, &painter, widget);
            });
        });
        return image;
    };
    const QImage unfocused = drawn(QColor(), false);
    const auto seen = [&](const QColor& highlight) {
        return Seen(PixelsStandingOut(drawn(highlight, true), unfocused, window), size);
    };
    QColor chosen; // the style's own
    if (!seen(QColor())) {
        // The highlight made to stand out from the window itself first; then, for a style that
        // derives its frame from it (darker, or of limited value), clearer still, in steps.
        const bool darkWindow = ContrastRatio(window, Qt::black) < ContrastRatio(window, Qt::white);
        QColor candidate =
            FocusFrameColour(window, option.palette.color(QPalette::Highlight)).toHsl();
        for (int step = 0; step < 16; ++step) {
            if (seen(candidate)) {
                chosen = candidate.toRgb();
                break;
            }
            candidate.setHsl(candidate.hslHue(), candidate.hslSaturation(),
                             qBound(0, candidate.lightness() + (darkWindow ? 16 : -16), 255));
        }
        // A style whose frame shows no focus at all (the Windows style's sunken one: its caret
        // shows it) is left as it is.
    }
    m_frameHighlights.insert(key, chosen);
    return chosen;
}

void FocusMarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_FrameLineEdit || (option->state & State_HasFocus) == 0)
        return;
    const QColor highlight = FrameHighlightFor(*option, widget);
    if (!highlight.isValid())
        return;
    // The style's own focused frame, in its own shape, over the one it drew.
    WithCopyOf(*option, [&](QStyleOption& clearer) {
        clearer.palette.setColor(QPalette::Highlight, highlight);
        QProxyStyle::drawPrimitive(element, &clearer, painter, widget);
    });
}

void FocusMarkStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || button == nullptr || (option->state & State_HasFocus) == 0 ||
        (button->features & QStyleOptionButton::Flat) != 0)
        return;
    switch (MarkFor(*button, widget)) {
    case ButtonMark::BaseOwn:
        return;
    case ButtonMark::BaseFocusRect: {
        const QStyleOptionFocusRect rect = FocusRectOption(*button, widget);
        baseStyle()->drawPrimitive(PE_FrameFocusRect, &rect, painter, widget);
        return;
    }
    case ButtonMark::Dotted:
        break;
    }
    // Where the style puts its focus rectangle, inside the default button's frame.
    const QRect mark = subElementRect(SE_PushButtonFocusRect, button, widget)
                           .intersected(option->rect.adjusted(kFocusMarkInset, kFocusMarkInset,
                                                              -kFocusMarkInset, -kFocusMarkInset));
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
