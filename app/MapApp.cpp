#include "MapApp.h"

#include "AppRun.h"
#include "LocalText.h"
#include "MapDlg.h"
#include "MessageStrings.h"

#include <QApplication>
#include <QGuiApplication>

namespace tovel {
namespace {

// Restores a value when the scope ends.
template <typename T> class ScopedValue final
{
public:
    ScopedValue(T& target, T value) : m_target(target), m_saved(target) { m_target = value; }
    ~ScopedValue() { m_target = m_saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_target;
    T m_saved;
};

class ScopedWaitCursor final
{
public:
    ScopedWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ScopedWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    ScopedWaitCursor(const ScopedWaitCursor&) = delete;
    ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;
};

// The form as the run sequence sees it: while it runs it is the main window; once its window
// is gone there is none, so later messages have no owner.
class MainWindowForm final : public IMapForm
{
public:
    MainWindowForm(ui::CMapDlg& form, QPointer<QWidget>& mainWnd, ui::CMapDlg*& current)
        : m_form(form), m_mainWnd(mainWnd), m_current(current)
    {
    }

    int DoModal() override
    {
        m_mainWnd = &m_form;
        m_current = &m_form;
        const int result = m_form.DoModal();
        m_mainWnd = nullptr;
        return result;
    }
    const CMapSettings& Settings() const override { return m_form.Settings(); }

private:
    ui::CMapDlg& m_form;
    QPointer<QWidget>& m_mainWnd;
    ui::CMapDlg*& m_current;
};

} // namespace

CMapApp::CMapApp(const std::string& executablePath, AppServices services)
    : m_programName(ProgramNameFromPath(executablePath)),
      m_helpFilePath(HelpFilePathFromPath(executablePath)), m_services(services)
{
}

int CMapApp::InitInstance()
{
    ui::CMapDlg form({*this, *this, m_services.chooser});
    MainWindowForm run(form, m_mainWnd, m_form);
    const int status = RunMapTemplateSession(run, *this);
    m_form = nullptr;
    return status;
}

QWidget* CMapApp::MessageBoxOwner() const
{
    QWidget* owner = nullptr;
    if (m_mainWnd && m_mainWnd->isVisible()) {
        // The last active pop-up of the main window: a modal window it owns, or itself.
        owner = m_mainWnd;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && m_mainWnd->isAncestorOf(modal))
            owner = modal;
    } else {
        owner = QApplication::activeWindow();
    }
    return owner != nullptr ? owner->window() : nullptr;
}

int CMapApp::DoMessageBox(std::string_view text, unsigned type, unsigned helpId)
{
    QWidget* owner = MessageBoxOwner();
    ScopedValue<unsigned> context(m_helpContext, HelpContextWhileOpen(m_helpContext, helpId));
    return m_services.boxes.Show(owner, ui::FromLocal8(m_programName), ui::FromLocal8(text),
                                 WithDefaultIcon(type));
}

void CMapApp::OnHelp()
{
    const std::optional<unsigned> topic = HelpTopicForCommand(m_helpContext);
    if (!topic)
        return;
    bool started = false;
    {
        ScopedWaitCursor waitCursor;
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        started =
            m_services.helpViewer.ShowTopic(m_mainWnd, ui::FromLocal8(m_helpFilePath), *topic);
    }
    if (!started)
        AfxMessageBoxById(*this, strings::kFailedToLaunchHelpId, kMbOk);
}

} // namespace tovel
