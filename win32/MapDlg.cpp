#include "MapDlg.h"

#include "DialogTemplate.h"
#include "FieldDescription.h"
#include "FieldEdit.h"
#include "FileTypeFilter.h"
#include "LateBound.h"
#include "Placement.h"
#include "WinText.h"

#include <commctrl.h>
#include <commdlg.h>

#include <stdexcept>
#include <string>

namespace tovel::win32 {
namespace {

constexpr int kProgramIconId = 128;
constexpr UINT kAddToolTips = WM_APP + 1;

bool NoShiftCtrlAlt()
{
    return GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
}

// The chooser's filter: each description and pattern followed by a NUL, and one NUL more.
std::wstring ChooserFilter()
{
    std::wstring filter;
    for (const FileType& type : kMapFileTypes) {
        filter += ToWide(type.description);
        filter += L'\0';
        filter += ToWide(type.pattern);
        filter += L'\0';
    }
    return filter;
}

HICON LoadProgramIcon(int widthMetric, int heightMetric)
{
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                   GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), LR_SHARED));
}

} // namespace

CMapDlg::CMapDlg(MapDlgServices services)
    : m_services(services), m_hIcon(LoadProgramIcon(SM_CXICON, SM_CYICON)),
      m_hSmallIcon(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON))
{
    std::size_t at = 0;
    for (const form::FieldTemplate& field : form::kFields) {
        m_group[at++] = field.id;
        for (const form::ButtonTemplate& button : form::kButtons) {
            if (button.besideField == field.id)
                m_group[at++] = button.id;
        }
    }
    for (const form::ButtonTemplate& button : form::kButtons) {
        if (button.besideField == form::kNoId)
            m_group[at++] = button.id;
    }
}

int CMapDlg::DoModal()
{
    const std::vector<std::uint32_t> dialogTemplate = BuildFormTemplate();
    const INT_PTR result = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
        nullptr, &CMapDlg::DialogProc, reinterpret_cast<LPARAM>(this));
    m_hWnd = nullptr;
    return result == kIdOk || result == kIdCancel ? static_cast<int>(result) : -1;
}

INT_PTR CALLBACK CMapDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<CMapDlg*>(lParam)->m_hWnd = window;
    }
    auto* self = reinterpret_cast<CMapDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr)
        return FALSE;
    const INT_PTR handled = self->OnMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY)
        self->m_hWnd = nullptr;
    return handled;
}

INT_PTR CMapDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (!OnInitDialog()) {
            EndDialog(m_hWnd, -1);
            return FALSE;
        }
        return TRUE; // the first tab stop, FILE NAME, takes the focus with its text selected
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED && lParam != 0)
            return FALSE;
        switch (LOWORD(wParam)) {
        case kIdOk:
            OnOK();
            return TRUE;
        case kIdCancel: // the Cancel button, Esc, the close box and Alt+F4
            OnCancel();
            return TRUE;
        case field::kBrowse:
            OnBrowse();
            return TRUE;
        default:
            return FALSE;
        }
    case WM_HELP:
        // F1 with Shift, Ctrl or Alt held asks for nothing.
        if (NoShiftCtrlAlt())
            m_services.help.OnHelp();
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case kAddToolTips:
        AddToolTips();
        return TRUE;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_hIcon);
    default:
        return FALSE;
    }
}

bool CMapDlg::OnInitDialog()
{
    for (const form::FieldTemplate& field : form::kFields) {
        if (HWND edit = FieldWindow(field.id))
            AttachFieldRules(edit, field.holdsPath);
    }
    if (!UpdateData(false))
        return false;
    // The tooltips matter only once the pointer rests on a field: made after the form shows,
    // they do not hold up its first appearance.
    PostMessageW(m_hWnd, kAddToolTips, 0, 0);
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    CentreOnWorkArea();
    return true;
}

// What each field accepts, and the help key, shown when the pointer rests on it: the texts the
// Qt form's tooltips and accessible descriptions show, from the same table.
void CMapDlg::AddToolTips()
{
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    if (tips == nullptr)
        return;
    // Wide enough for a description on a few lines; the help key on a line of its own.
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, 400);
    for (const form::FieldTemplate& field : form::kFields) {
        m_toolTipTexts.push_back(
            ToWide(DescribeField(field) + "\n" + std::string(form::kHelpKeyHint)));
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_hWnd;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(m_hWnd, field.id));
        tool.lpszText = m_toolTipTexts.back().data();
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Centred on the work area of its monitor (what the taskbar and docked bars leave free), frame
// and title bar included, before it first shows.
void CMapDlg::CentreOnWorkArea()
{
    RECT outer = {};
    GetWindowRect(m_hWnd, &outer);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    const RECT& area = monitor.rcWork;
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const int left = CentredStart(area.left, area.right, (area.left + area.right) / 2, width);
    const int top = CentredStart(area.top, area.bottom, (area.top + area.bottom) / 2, height);
    SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CMapDlg::UpdateData(bool saveAndValidate)
{
    return tovel::UpdateData(*this, m_services.messages, saveAndValidate,
                             [this](CDataExchange& dx) { ExchangeMapSettings(dx, m_settings); });
}

void CMapDlg::OnOK()
{
    if (UpdateData(true))
        EndDialog(m_hWnd, kIdOk);
}

void CMapDlg::OnCancel()
{
    EndDialog(m_hWnd, kIdCancel);
}

void CMapDlg::OnBrowse()
{
    // The chooser disables the form, its owner, while it is open.
    const HWND focused = GetFocus();
    std::wstring filter = ChooserFilter();
    const std::wstring defaultExtension = ToWide(kMapFileDefaultExtension);
    std::wstring chosen(kMaxChosenPathLength + 1, L'\0');
    OPENFILENAMEW request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = m_hWnd;
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = chosen.data();
    request.nMaxFile = static_cast<DWORD>(chosen.size());
    request.lpstrDefExt = defaultExtension.c_str();
    // The current folder stays where the program started: the help promises that a relative
    // path typed into FILE NAME starts from there, also after a choice.
    request.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    const auto chooser =
        LateBound<decltype(&GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW");
    const bool accepted = chooser != nullptr && chooser(&request) != FALSE;
    if (focused != nullptr && IsWindow(focused))
        SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focused), TRUE);
    if (!accepted)
        return;
    chosen.resize(wcsnlen(chosen.c_str(), chosen.size()));
    if (!IsTakeablePath(chosen))
        return;
    SetDlgItemTextW(m_hWnd, field::kFileName, chosen.c_str());
}

bool CMapDlg::TakeArrowKey(const MSG& msg)
{
    if (m_hWnd == nullptr || msg.message != WM_KEYDOWN || !NoShiftCtrlAlt() ||
        GetParent(msg.hwnd) != m_hWnd)
        return false;
    int step = 0;
    if (msg.wParam == VK_LEFT || msg.wParam == VK_UP)
        step = -1;
    else if (msg.wParam == VK_RIGHT || msg.wParam == VK_DOWN)
        step = 1;
    if (step == 0 || (SendMessageW(msg.hwnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) == 0)
        return false;
    const int id = GetDlgCtrlID(msg.hwnd);
    const auto count = static_cast<int>(m_group.size());
    for (int i = 0; i < count; ++i) {
        if (m_group[static_cast<std::size_t>(i)] != id)
            continue;
        const int next = m_group[static_cast<std::size_t>((i + step + count) % count)];
        // As Tab moves it: a field reached selects its whole text, a button becomes the default.
        SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(m_hWnd, next)),
                     TRUE);
        return true;
    }
    return false;
}

HWND CMapDlg::FieldWindow(int fieldId) const
{
    return form::FieldIndex(fieldId) && m_hWnd != nullptr ? GetDlgItem(m_hWnd, fieldId) : nullptr;
}

// An exchange step on a field the form does not have is a fault of the exchange table: it stops
// the exchange, which reports an internal error, rather than reading or writing nothing.
std::string CMapDlg::FieldText(int fieldId) const
{
    HWND edit = FieldWindow(fieldId);
    if (edit == nullptr)
        throw std::out_of_range("no field with id " + std::to_string(fieldId));
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return FromWide(text);
}

void CMapDlg::SetFieldText(int fieldId, const std::string& text)
{
    HWND edit = FieldWindow(fieldId);
    if (edit == nullptr)
        throw std::out_of_range("no field with id " + std::to_string(fieldId));
    SetWindowTextW(edit, ToWide(text).c_str());
}

void CMapDlg::SetFieldEntryLimit(int fieldId, int maxBytes)
{
    if (HWND edit = FieldWindow(fieldId))
        SetFieldByteLimit(edit, maxBytes);
}

// Where there is no such field the focus stays where it is: this runs as a failed step ends,
// and the step's own message has been shown.
void CMapDlg::FocusFieldSelectAll(int fieldId)
{
    if (HWND edit = FieldWindow(fieldId)) {
        SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
        SendMessageW(edit, EM_SETSEL, 0, -1);
    }
}

} // namespace tovel::win32
