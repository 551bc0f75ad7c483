#include "MapApp.h"

#include "AppRun.h"
#include "MapDlg.h"
#include "MessageStrings.h"
#include "WinText.h"

#include <utility>

namespace tovel::win32 {
namespace {

// The application whose form and boxes the message filter serves: the system calls the filter
// without any data of the caller's, so it finds the application here while InitInstance runs.
thread_local CMapApp* t_running = nullptr;

template <typename T> class ScopedValue final
{
public:
    ScopedValue(T& variable, T value) : m_variable(variable), m_old(std::exchange(variable, value))
    {
    }
    ~ScopedValue() { m_variable = m_old; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_variable;
    T m_old;
};

bool IsDialogWindow(HWND window)
{
    wchar_t name[16] = {};
    return GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770";
}

} // namespace

CMapApp::CMapApp(const std::string& executablePath)
    : m_programName(ProgramNameFromPath(executablePath)),
      m_helpFilePath(HelpFilePathFromPath(executablePath))
{
}

int CMapApp::InitInstance()
{
    // The keys the form and its boxes take before the dialog manager does: F1, and the arrow
    // keys on push buttons. A message filter sees the messages of every dialog's loop of this
    // thread, the message boxes' among them.
    const ScopedValue<CMapApp*> running(t_running, this);
    HHOOK filter =
        SetWindowsHookExW(WH_MSGFILTER, &CMapApp::MessageFilter, nullptr, GetCurrentThreadId());
    CMapDlg form({*this, *this});
    int result = 0;
    {
        // While its window exists the form is the main window; once it has closed there is
        // none, so the writer's messages have no owner.
        const ScopedValue<CMapDlg*> mainWindow(m_mainWnd, &form);
        result = form.DoModal();
    }
    if (filter != nullptr)
        UnhookWindowsHookEx(filter);
    return FinishRun(result, form.Settings(), *this);
}

LRESULT CALLBACK CMapApp::MessageFilter(int code, WPARAM wParam, LPARAM lParam)
{
    if ((code == MSGF_DIALOGBOX || code == MSGF_MESSAGEBOX) && t_running != nullptr &&
        t_running->FilterMessage(*reinterpret_cast<const MSG*>(lParam)))
        return TRUE;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// F1, pressed in the form or in one of its message boxes and without Shift, Ctrl or Alt, issues
// the help command; in the chooser (whose overwrite question included) it is the chooser's own.
bool CMapApp::FilterMessage(const MSG& msg)
{
    if (m_mainWnd == nullptr || m_mainWnd->Window() == nullptr)
        return false;
    if (m_mainWnd->TakeArrowKey(msg))
        return true;
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_F1)
        return false;
    const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    const bool inForm = root == m_mainWnd->Window() && IsWindowEnabled(root);
    // Nothing else opens a dialog while one of the program's boxes is open: no chooser, and the
    // help is a window of another class.
    const bool inBox = m_openBoxes > 0 && root != m_mainWnd->Window() && IsDialogWindow(root);
    if (!inForm && !inBox)
        return false;
    if (GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0)
        OnHelp();
    return true;
}

HWND CMapApp::MessageBoxOwner() const
{
    // The last active pop-up of the main window: a box over it, or itself.
    if (m_mainWnd != nullptr && m_mainWnd->Window() != nullptr &&
        IsWindowVisible(m_mainWnd->Window()))
        return GetLastActivePopup(m_mainWnd->Window());
    return nullptr;
}

int CMapApp::DoMessageBox(std::string_view text, unsigned type, unsigned helpId)
{
    const HWND owner = MessageBoxOwner();
    const ScopedValue<unsigned> context(m_helpContext, HelpContextWhileOpen(m_helpContext, helpId));
    const ScopedValue<int> boxes(m_openBoxes, m_openBoxes + 1);
    // With no owner the box must still come to the front: the form has just gone.
    const UINT extra = owner == nullptr ? MB_SETFOREGROUND : 0;
    return MessageBoxW(owner, ToWide(text).c_str(), ToWide(m_programName).c_str(),
                       WithDefaultIcon(type) | extra);
}

void CMapApp::OnHelp()
{
    // The help command goes to the main window; once the form has gone there is none, and a
    // message box shown after it (the writer's) has no help to offer.
    if (m_mainWnd == nullptr || m_mainWnd->Window() == nullptr)
        return;
    // A disabled form with none of the program's boxes over it has the chooser over it, whose
    // own help request (passed on to its owner) is not the program's.
    if (!IsWindowEnabled(m_mainWnd->Window()) && m_openBoxes == 0)
        return;
    const std::optional<unsigned> topic = HelpTopicForCommand(m_helpContext);
    if (!topic)
        return;
    bool started = false;
    {
        const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        ReleaseCapture();
        // Owned by the box open over the form, if one is, so that it stays above it; never by
        // the help itself, the form's last active window once it has been used.
        HWND owner = GetLastActivePopup(m_mainWnd->Window());
        if (m_helpViewer.IsHelpWindow(owner))
            owner = GetWindow(owner, GW_OWNER);
        started = m_helpViewer.ShowTopic(owner, m_helpFilePath, *topic);
        SetCursor(previous);
    }
    if (!started)
        AfxMessageBoxById(*this, strings::kFailedToLaunchHelpId, kMbOk);
}

} // namespace tovel::win32
