// Entry point: one pass from the form to the file, then the process ends.

#include "HelpViewer.h"
#include "LocalText.h"
#include "MapApp.h"
#include "QtFileChooser.h"
#include "QtMessageBoxPresenter.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The command line carries no meaning for the tool; Qt sees only the program's path, so
    // not even its own options (-platform, -style, ...) take effect.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);

    tovel::ui::QtMessageBoxPresenter boxes;
    tovel::ui::HelpViewer helpViewer;
    tovel::ui::QtFileChooser chooser;
    tovel::CMapApp app(tovel::ui::ToLocal8(QCoreApplication::applicationFilePath()),
                       {boxes, helpViewer, chooser});
    return app.InitInstance();
}
