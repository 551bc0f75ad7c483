#pragma once
// The keyboard focus made visible on a push button and kept visible on a field. The toolkit's
// own style draws the focused button exactly like the default one, with the highlighted frame
// that OK always wears, so that Tab onto OK changes no pixel; this style adds a dotted rectangle
// inside a focused button, over the face and apart from the frame, as the form's original
// platform does. A focused field keeps the style's highlighted frame, drawn again in a colour
// that stands out from the window where the palette's own does not (GNOME's dark theme).

#include <QColor>
#include <QProxyStyle>

namespace tovel::ui {

// The contrast ratio of two colours by their relative luminance, from 1 (the same) to 21 (black
// and white), as accessibility guidelines measure it.
double ContrastRatio(const QColor& first, const QColor& second);

// The colour of the focus mark on a face of the given colour: the button's text colour where it
// stands out from the face by at least 3:1, the least a mark that is not text needs; else black
// or white, whichever stands out more.
QColor FocusMarkColour(const QColor& face, const QColor& text);

// The colour of a focused field's frame: outline, the style's own, where it stands out from the
// window around the field by at least 3:1; else outline made lighter on a dark window, darker on
// a light one, until it does.
QColor FocusFrameColour(const QColor& window, const QColor& outline);

// The application's style with the focus mark. Whatever the application's style and palette are
// (Qt's own, a desktop's platform theme, light or dark), the rest is drawn by that style.
class FocusMarkStyle final : public QProxyStyle
{
    Q_OBJECT
public:
    FocusMarkStyle() = default;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

// How far inside the button's edge the mark runs, in logical pixels: inside the frame that the
// default button wears, so that the two never share a pixel.
inline constexpr int kFocusMarkInset = 3;

} // namespace tovel::ui
