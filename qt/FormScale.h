#pragma once
// Whether the form can be used at the scale Qt makes of the environment's settings: the values
// read as Qt 6 reads them, and the form's size and text judged both ways, too large to draw and
// too small to read. Pure rules over numbers and texts, without a screen.

#include <QByteArray>
#include <QSize>

namespace tovel::ui {

// The most device pixels the form's window may have: 16 Mi, its picture 64 MiB. The form at
// scale 11 (about 3600 x 4200 with the usual fonts) stays below.
inline constexpr long long kMaxFormPixels = 1LL << 24;
// The least height, in device pixels, of a line of the form's text: that of the smallest font
// made to be read on a screen (X's misc-fixed 4x6). Below it the labels are specks.
inline constexpr double kMinTextPixels = 6;

// The first scale factor Qt would take from QT_SCALE_FACTOR (scaleFactor) or from an entry of
// QT_SCREEN_SCALE_FACTORS (screenFactors) that gives it no screen to draw on, as "NAME=value";
// empty for none. Qt reads each as a number in any case of letters ("NaN", "inf", "INF"), with
// blanks around it; it takes any such QT_SCALE_FACTOR, and a screen's factor above 0. Of those,
// one that is not finite or not above 0 makes every screen's size meaningless (0 x 0, or
// negative), and a window Qt then makes may crash it. A value Qt ignores is left to Qt.
QByteArray ScaleFactorWithoutScreen(const QByteArray& scaleFactor, const QByteArray& screenFactors);

// The form's window and a line of its text, in Qt's logical pixels.
struct FormMeasure
{
    QSize clientSize;
    int textHeight;
};

// What the form is at a scale.
enum class FormScaleVerdict
{
    Usable,
    TooSmall, // a line of its text under kMinTextPixels device pixels high
    TooLarge, // more than kMaxFormPixels device pixels
};

// The form measured so, at a device pixel ratio of openingScale on the screen it opens on and of
// largestScale on the screen where it would be largest (where it may be moved, and its picture made
// at that size). Too small is judged first; a scale that is not a number counts as too small.
FormScaleVerdict JudgeFormScale(const FormMeasure& form, double openingScale, double largestScale);

} // namespace tovel::ui
