#include "FieldEdit.h"

#include "EntryLimit.h"
#include "LateBound.h"
#include "WinText.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace tovel::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;
// Sets the field's limit in bytes (wParam, -1 for none); the subclass answers it.
constexpr UINT kSetByteLimit = WM_APP + 1;

struct FieldRules
{
    int maxBytes = -1;
    bool applying = false; // the rules' own change of the text is not checked again
};

std::wstring TextOf(HWND edit)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The messages through which text enters an edit control. Each is let through, and what it left
// is then held to the rules against the text before it, as one edit.
bool BringsText(UINT message)
{
    switch (message) {
    case WM_CHAR:
    case WM_UNICHAR:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_PASTE:
    case EM_REPLACESEL:
    case WM_SETTEXT:
        return true;
    default:
        return false;
    }
}

// One file dropped gives its path; several, or one the rule refuses, change nothing.
void TakeDroppedFile(HWND edit, HDROP drop)
{
    // The shell's library is loaded by the drop itself, so these are there.
    const auto query = LateBound<decltype(&DragQueryFileW)>(L"shell32.dll", "DragQueryFileW");
    const auto finish = LateBound<decltype(&DragFinish)>(L"shell32.dll", "DragFinish");
    if (query == nullptr || finish == nullptr)
        return;
    if (query(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        std::wstring path(query(drop, 0, nullptr, 0) + 1, L'\0');
        path.resize(query(drop, 0, path.data(), static_cast<UINT>(path.size())));
        if (IsTakeablePath(path))
            SetWindowTextW(edit, path.c_str());
    }
    finish(drop);
}

LRESULT CALLBACK FieldProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR data)
{
    auto* rules = reinterpret_cast<FieldRules*>(data);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, FieldProc, kSubclassId);
        delete rules;
        return DefSubclassProc(edit, message, wParam, lParam);
    }
    if (message == kSetByteLimit) {
        rules->maxBytes = static_cast<int>(static_cast<INT_PTR>(wParam));
        return TRUE;
    }
    if (message == WM_DROPFILES) {
        TakeDroppedFile(edit, reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    if (!BringsText(message) || rules->applying)
        return DefSubclassProc(edit, message, wParam, lParam);

    const std::wstring before = TextOf(edit);
    const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
    const std::wstring after = TextOf(edit);
    if (after == before)
        return result;
    DWORD caret = 0;
    SendMessageW(edit, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    int cursor = static_cast<int>(caret);
    bool refused = false;
    const std::u16string kept =
        LimitInsertion(AsUtf16(before), AsUtf16(after), cursor, rules->maxBytes, &refused);
    if (kept != AsUtf16(after)) {
        rules->applying = true;
        SetWindowTextW(edit, reinterpret_cast<const wchar_t*>(kept.c_str()));
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(cursor), cursor);
        rules->applying = false;
    }
    if (refused)
        MessageBeep(MB_OK);
    return result;
}

} // namespace

bool IsTakeablePath(std::wstring_view path)
{
    const std::wstring whole(path);
    const DWORD attributes = GetFileAttributesW(whole.c_str());
    return IsTakeablePathText(AsUtf16(path)) &&
           (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0);
}

void AttachFieldRules(HWND edit, bool takesDroppedFile)
{
    // No limit of the control's own (30,000 characters by default): only NAME and DESIGN have
    // one, counted in bytes by the rules.
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(edit, FieldProc, kSubclassId, reinterpret_cast<DWORD_PTR>(new FieldRules));
    // What DragAcceptFiles does, without loading the shell's large library at every start.
    if (takesDroppedFile)
        SetWindowLongPtrW(edit, GWL_EXSTYLE,
                          GetWindowLongPtrW(edit, GWL_EXSTYLE) | WS_EX_ACCEPTFILES);
}

void SetFieldByteLimit(HWND edit, int maxBytes)
{
    SendMessageW(edit, kSetByteLimit, static_cast<WPARAM>(static_cast<INT_PTR>(maxBytes)), 0);
}

} // namespace tovel::win32
