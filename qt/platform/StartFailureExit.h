#pragma once
// Saying why the form cannot be shown, when the toolkit cannot start or could not show it.

#include "FormScale.h"

#include <string>

namespace tovel::ui::platform {

// While it lives, the fatal error the application object's constructor raises when it cannot
// set up a window system ends the process with status 1 instead of aborting it, having said
// why on standard error. Where no display can be reached (none is named, or the one named
// refuses the connection) that is one line, "<program>: no display: <reason>"; otherwise (a
// broken platform plugin, a missing library) the line "<program>: cannot start: <displays>"
// followed by Qt's own messages, which name the missing piece. <program> is the executable's
// name, as the message boxes' caption gives it. Messages Qt writes meanwhile, from any
// thread, are held back, and written as usual once Release() says the application object
// exists.
//
// Starts that Qt would not refuse end the same way, since the form could never be used:
// - a scale factor that Qt would take from QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS and that
//   gives it no screen to draw on (not finite or not above 0, in any spelling Qt reads: "NaN",
//   "INF"), found before anything else: every screen is then 0 x 0 or negative, the form is
//   never shown, and below 0 Qt crashes. The line is "<program>: cannot start:
//   QT_SCALE_FACTOR=<value>: ...". What Qt ignores (not a number) is left to Qt.
// - a scale at which the form could not be used, found by Release() from the scale Qt has made
//   of every screen and the form's text, whatever set them: QT_SCALE_FACTOR, a screen's factor,
//   QT_FONT_DPI, or the desktop's DPI setting (Xft.dpi). Its text under kMinTextPixels device
//   pixels high on the screen it opens on ("<program>: cannot start: at scale <s> the form's
//   text would be <t> pixels high, ..."), or its window more than kMaxFormPixels device pixels
//   on the screen with the largest scale ("... at scale <s> the form would be <w> x <h> pixels,
//   ..."): one line, before any window is made.
// - a platform that has no screen (linuxfb without a frame buffer), or one that shows windows
//   to no one (offscreen, minimal), found by Release(): the "cannot start" line, Qt's messages,
//   and a last line that says so.
class StartFailureExit final
{
public:
    // measureForm measures the form in Qt's logical pixels, once the application object exists.
    StartFailureExit(const std::string& programName, FormMeasure (*measureForm)());
    ~StartFailureExit();
    StartFailureExit(const StartFailureExit&) = delete;
    StartFailureExit& operator=(const StartFailureExit&) = delete;

    void Release();

private:
    bool m_active = true;
    FormMeasure (*m_measureForm)();
};

} // namespace tovel::ui::platform
