#pragma once
// Saying why the form cannot be shown, when the toolkit cannot start or could not show it.

#include <QSize>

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
//   is not a number from kMinScaleFactor to kMaxScaleFactor, found before anything else: at 0,
//   NaN or infinity the form is never shown, below 0 Qt crashes, and far above 10 the form is
//   many screens wide and its picture alone takes hundreds of megabytes (over 4 GB at 100).
//   A value Qt ignores (not a number, a screen's factor of 0 or less) is left to Qt.
//   The line is "<program>: cannot start: QT_SCALE_FACTOR=<value>: ...".
// - a scale at which the form's window would have more than kMaxFormPixels device pixels (its
//   picture more than 64 MiB), found by Release() from the scale Qt has made of every screen,
//   whatever set it: the product of QT_SCALE_FACTOR and a screen's factor, QT_FONT_DPI, or the
//   desktop's DPI setting (Xft.dpi). One line, "<program>: cannot start: at scale <s> the form
//   would be <w> x <h> pixels, ...", before any window is made.
// - a platform that has no screen (linuxfb without a frame buffer), or one that shows windows
//   to no one (offscreen, minimal), found by Release(): the "cannot start" line, Qt's messages,
//   and a last line that says so.
class StartFailureExit final
{
public:
    static constexpr double kMinScaleFactor = 0.1;
    static constexpr double kMaxScaleFactor = 10;
    // 16 Mi pixels: the form at scale 10 (about 3300 x 4600 with the usual fonts) stays below.
    static constexpr long long kMaxFormPixels = 1LL << 24;

    // formClientSize gives the size of the form's window in Qt's logical pixels, once the
    // application object exists.
    StartFailureExit(const std::string& programName, QSize (*formClientSize)());
    ~StartFailureExit();
    StartFailureExit(const StartFailureExit&) = delete;
    StartFailureExit& operator=(const StartFailureExit&) = delete;

    void Release();

private:
    bool m_active = true;
    QSize (*m_formClientSize)();
};

} // namespace tovel::ui::platform
