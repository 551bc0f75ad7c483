#include "MapApp.h"

#include "AppRun.h"
#include "LocalText.h"
#include "MapDlg.h"
#include "MessageStrings.h"
#include "ModalWindow.h"
#include "RunStatus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScopedValueRollback>

namespace tovel {
namespace {

class ScopedWaitCursor final
{
public:
    ScopedWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ScopedWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;
};

} // namespace

ui::CMapDlg* CMapApp::Form() const
{
    return qobject_cast<ui::CMapDlg*>(m_mainWnd.data());
}

CMapApp::CMapApp(const std::string& executablePath, AppServices services)
    : m_programName(ProgramNameFromPath(executablePath)),
      m_helpFilePath(HelpFilePathFromPath(executablePath)), m_services(services)
{
}

int CMapApp::InitInstance()
{
    ui::CMapDlg form({*this, *this, m_services.chooser});
    int result = 0;
    {
        // While its window exists the form is the main window; once it has closed there is
        // none, so the writer's messages have no owner.
        const QScopedValueRollback<QPointer<QWidget>> mainWindow(m_mainWnd, &form);
        result = form.DoModal();
    }
    const int status = FinishRun(result, form.Settings(), *this);
    // Decided: should the display stop answering while the form's window goes, a signal that
    // ends the run then does not change what it reports.
    SettleStatus(status);
    return status;
}

QWidget* CMapApp::MessageBoxOwner() const
{
    // The last active pop-up of the main window: a modal window over it, or itself.
    if (m_mainWnd && m_mainWnd->isVisible())
        return ui::CurrentOwner(m_mainWnd);
    QWidget* active = QApplication::activeWindow();
    return active != nullptr ? active->window() : nullptr;
}

int CMapApp::DoMessageBox(std::string_view text, unsigned type, unsigned helpId)
{
    QWidget* owner = MessageBoxOwner();
    const QScopedValueRollback<unsigned> context(m_helpContext,
                                                 HelpContextWhileOpen(m_helpContext, helpId));
    return m_services.boxes.Show(owner, ui::FromLocal8(m_programName), ui::FromLocal8(text),
                                 WithDefaultIcon(type), *this);
}

void CMapApp::OnHelp()
{
    // The help command goes to the main window; once the form has gone there is none, and a
    // message box shown after it (the writer's) has no help to offer.
    if (!m_mainWnd)
        return;
    const std::optional<unsigned> topic = HelpTopicForCommand(m_helpContext);
    if (!topic)
        return;
    bool started = false;
    {
        ScopedWaitCursor waitCursor;
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        started = m_services.helpViewer.ShowTopic(m_mainWnd, m_helpFilePath, *topic);
    }
    if (!started)
        AfxMessageBoxById(*this, strings::kFailedToLaunchHelpId, kMbOk);
}

} // namespace tovel
