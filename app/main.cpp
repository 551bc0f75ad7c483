// Entry point: one pass from the form to the file, then the process ends.

#include "AppRun.h"
#include "FocusMarkStyle.h"
#include "HelpViewer.h"
#include "MapApp.h"
#include "MapDlg.h"
#include "QtFileChooser.h"
#include "QtMessageBoxPresenter.h"
#include "QtTranslation.h"
#include "platform/AccessibilityBridge.h"
#include "platform/LaunchFeedback.h"
#include "platform/Platform.h"
#include "platform/PosixSignals.h"
#include "platform/RuntimeFolder.h"
#include "platform/SessionBus.h"
#include "platform/StartFailureExit.h"
#include "platform/TerminationSignalWatch.h"

#include <QApplication>

#include <chrono>

int main(int argc, char* argv[])
{
    // Before anything opens a descriptor: a closed standard error would otherwise become the
    // display connection, and the first diagnostic would go into it and hang the run; a
    // standard error whose reader has gone would end the run at that diagnostic, and a
    // file-size limit would end it halfway through the file.
    tovel::platform::OpenClosedStandardDescriptors();
    tovel::platform::IgnoreSignalsOfFailedWrites();
    // Caught from here on, before any thread starts, so that a signal that comes while the
    // toolkit starts (and makes its runtime folder) ends the run as Cancel does once the form's
    // loop runs, cleaning up; and, should the display stop answering so that the loop never
    // takes it, ends it anyway, having removed the runtime folder.
    tovel::platform::CatchTerminationSignals();
    tovel::platform::EndStalledRunAfter(std::chrono::milliseconds(500),
                                        tovel::ui::platform::RemoveRuntimeFoldersMadeHere,
                                        tovel::StatusOnSignal);
    tovel::ui::platform::KeepSessionBusFromStarting();
    tovel::ui::platform::KeepGtkAccessibilityBridgeOff();
    tovel::ui::platform::TakeStartupId();
    const tovel::ui::platform::ScopedRuntimeFolder runtimeFolder;

    // The command line carries no meaning for the tool; Qt sees only the program's path, so
    // not even its own options (-platform, -style, ...) take effect.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    // The executable's path as the system's bytes: Qt's applicationFilePath() decodes it, and
    // gives nothing for a folder whose name is not UTF-8.
    const std::string executablePath = tovel::platform::ExecutablePath();
    tovel::ui::platform::StartFailureExit startFailureExit(
        tovel::ProgramNameFromPath(executablePath), tovel::ui::CMapDlg::Measure);
    QApplication application(qtArgc, qtArgv);
    startFailureExit.Release();
    // A signal ends the form as Cancel does, so the run still returns here and cleans up.
    tovel::ui::platform::EndRunOnTerminationSignal();
    // Lets the desktop match the windows (and on Wayland their icon) to the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral(TOVEL_APP_ID));
    // Before any window is built, and outliving them all: Qt's own parts in the user's language.
    const tovel::ui::ScopedQtTranslation qtTranslation;
    // Before any window is built: the focus seen on every button, the default one included.
    // Over the style Qt has already made (the desktop's, or QT_STYLE_OVERRIDE's), rather than a
    // second one of the proxy's own; the application takes the proxy over, and it the style.
    QApplication::setStyle(new tovel::ui::FocusMarkStyle(QApplication::style()));

    tovel::ui::QtMessageBoxPresenter boxes;
    tovel::ui::HelpViewer helpViewer;
    tovel::ui::QtFileChooser chooser;
    tovel::CMapApp app(executablePath, {boxes, helpViewer, chooser});
    return app.InitInstance();
}
