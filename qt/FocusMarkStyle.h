#pragma once
// The keyboard focus made visible on a push button and kept visible on a field. The toolkit's
// own style (Fusion) draws the focused button exactly like the default one, with the highlighted
// frame that OK always wears, so that Tab onto OK changes no pixel; there a dotted rectangle
// inside a focused button, over the face and apart from the frame, shows it, as the form's
// original platform does. A focused field keeps the style's highlighted frame, drawn in a colour
// that stands out from the window where the palette's own does not (GNOME's dark theme).

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QProxyStyle>
#include <QStyleOption>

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

// The application's style with the focus mark, where that style does not show the focus well
// enough itself. Whatever the application's style and palette are (Qt's own, a desktop's
// platform theme, one chosen with QT_STYLE_OVERRIDE, light or dark, high contrast), the base
// draws everything, and is first asked, once for each size and palette, whether its own drawing
// of the focus stands out by 3:1: a style that does (the Windows style's dotted rectangle, a
// desktop's own ring) is left alone. Where it does not, a button gets the style's own focus
// rectangle where that stands out, else a dotted one in the place the style gives its focus
// rectangle; a field gets the style's own focused frame again, drawn with a highlight colour
// made clearer until it stands out from the window.
class FocusMarkStyle final : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes base over: the application's style as it is, so that no second one is made.
    explicit FocusMarkStyle(QStyle* base);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    // How a focused button is marked, and the highlight a focused field's frame is drawn with
    // (invalid: the base's own is clear enough), each found once for a size and palette.
    enum class ButtonMark
    {
        BaseOwn,
        BaseFocusRect,
        Dotted,
    };
    ButtonMark MarkFor(const QStyleOptionButton& option, const QWidget* widget) const;
    QColor FrameHighlightFor(const QStyleOption& option, const QWidget* widget) const;
    QStyleOptionFocusRect FocusRectOption(const QStyleOptionButton& button,
                                          const QWidget* widget) const;

    mutable QHash<QByteArray, ButtonMark> m_buttonMarks;
    mutable QHash<QByteArray, QColor> m_frameHighlights;
};

// How far inside the button's edge the mark runs at least, in logical pixels: inside the frame
// that the default button wears, so that the two never share a pixel.
inline constexpr int kFocusMarkInset = 3;

} // namespace tovel::ui
