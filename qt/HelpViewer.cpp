#include "HelpViewer.h"

#include "HelpPages.h"
#include "ModalWindow.h"

#include <QFile>

#include <utility>

namespace tovel::ui {

std::string BuiltInHelpPages()
{
    QFile pages(QStringLiteral(":/help/pages.md"));
    return pages.open(QIODevice::ReadOnly) ? pages.readAll().toStdString() : std::string();
}

HelpViewer::~HelpViewer()
{
    delete m_window; // QPointer: already gone if it was closed or its owner took it along
}

bool HelpViewer::ShowTopic(QWidget* owner, const std::string& helpFile, unsigned topic)
{
    QWidget* window = CurrentOwner(owner);
    // A closed window only waits to be deleted: a request that comes before it is (F1 right
    // after Esc) gets a new one.
    if (m_window && (m_window->parentWidget() != window || !m_window->isVisible()))
        delete m_window;
    // F1 held down asks for the page on screen with every repeat: reading and laying it out
    // again each time would freeze the window for as long as the repeats took to come.
    if (m_window && m_window->ShowsAsItIs(helpFile, topic)) {
        m_window->BringToFront();
        return true;
    }
    std::string builtInPages = BuiltInHelpPages();
    if (builtInPages.empty())
        return false;
    if (!m_window)
        m_window = new HelpWindow(window);
    m_window->ShowTopic(helpFile,
                        helpFile.empty()
                            ? tovel::platform::SmallFileResult{}
                            : tovel::platform::ReadSmallRegularFile(helpFile, kMaxHelpFileBytes),
                        std::move(builtInPages), topic);
    return true;
}

} // namespace tovel::ui
