#pragma once
// What the program needs to know about the desktop session it starts in: whether a window system
// can be reached, whether a session bus exists, and whether its messages locale asks for
// untranslated texts. Everything that names a window system, the bus or the session's
// variables lives here, so the rest of the form talks only about widgets.

#include <QString>

#include <string>

namespace tovel::ui::platform {

// Where no session bus can be found by any means, points the bus address at one that cannot
// exist, so that nothing in the process autolaunches a bus daemon that would outlive it (and
// write into the home folder). A bus that serves the session is left to be found as libdbus
// finds it: named by DBUS_SESSION_BUS_ADDRESS, at $XDG_RUNTIME_DIR/bus, or published through
// the X display by an earlier autolaunch (which libdbus then reuses rather than starts anew).
// Call before the application object is constructed.
void KeepSessionBusFromStarting();

// Without a usable XDG_RUNTIME_DIR Qt makes a runtime folder and leaves it there: the folder
// XDG_RUNTIME_DIR names when that is missing (whatever the path), else "runtime-<user>" in the
// temporary folder (XDG_RUNTIME_DIR unset, as under su or cron, or not a private folder). While
// it lives, remembers which of those was not there before, and removes what the run made, as
// long as it is empty: as soon as the application object exists (Qt makes the folder while
// building it), and again in every way the run ends that runs code: at the end of the scope,
// when no display can be reached, and when the toolkit itself ends the process with exit() (a
// display lost while a window is up).
class ScopedRuntimeFolder final
{
public:
    ScopedRuntimeFolder();
    ~ScopedRuntimeFolder();
    ScopedRuntimeFolder(const ScopedRuntimeFolder&) = delete;
    ScopedRuntimeFolder& operator=(const ScopedRuntimeFolder&) = delete;
};

// GNOME's platform theme loads GTK, whose own accessibility bridge would register a second,
// empty "tovel" application with the screen reader; no GTK window is ever shown, so that
// bridge stays off. Call before the application object is constructed.
void KeepGtkAccessibilityBridgeOff();

// The line that says why no window could be shown, from the variables that name a display.
QString NoDisplayReason();

// The messages locale: the first of the values of LC_ALL, LC_MESSAGES and LANG that is not empty.
QString MessagesLocaleName(const QString& lcAll, const QString& lcMessages, const QString& lang);

// Whether a messages locale asks for untranslated texts: C or POSIX, with or without an
// encoding or modifier; nothing set is C. Then a list of preferred languages (LANGUAGE) is
// ignored, as every program that translates its messages ignores it; Qt alone would still read it.
bool AsksForUntranslatedTexts(const QString& messagesLocale);

// Whether the session's messages locale asks for untranslated texts.
bool SessionAsksForUntranslatedTexts();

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
// Two starts that Qt would not refuse end the same way, since the form could never be used:
// - a scale factor that Qt would take from QT_SCALE_FACTOR or QT_SCREEN_SCALE_FACTORS and that
//   is not a number from kMinScaleFactor to kMaxScaleFactor, found before anything else: at 0,
//   NaN or infinity the form is never shown, below 0 Qt crashes, and far above 10 the form is
//   many screens wide and its picture alone takes hundreds of megabytes (over 4 GB at 100).
//   A value Qt ignores (not a number, a screen's factor of 0 or less) is left to Qt.
//   The line is "<program>: cannot start: QT_SCALE_FACTOR=<value>: ...".
// - a platform that has no screen (linuxfb without a frame buffer), found by Release(): the
//   "cannot start" line, Qt's messages, and a last line that says so.
class StartFailureExit final
{
public:
    static constexpr double kMinScaleFactor = 0.1;
    static constexpr double kMaxScaleFactor = 10;

    explicit StartFailureExit(const std::string& programName);
    ~StartFailureExit();
    StartFailureExit(const StartFailureExit&) = delete;
    StartFailureExit& operator=(const StartFailureExit&) = delete;

    void Release();

private:
    bool m_active = true;
};

} // namespace tovel::ui::platform
