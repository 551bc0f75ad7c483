/*
 * Shows help pages in a top-level window that holds a read-only rich text control and a note line
 * beneath it. ShowTopic reads the help file and the built-in pages on every request and either
 * brings an unchanged page forward or creates, places and fills the window. Open turns the page's
 * blocks into styled text through Append and StartParagraph, and records each link's character
 * range in m_links; those ranges stay valid only until the next Open. WindowProc handles layout,
 * focus, link clicks and teardown, and finds the viewer through the window's user data. TextProc
 * subclasses the text control to take Tab, Enter, Esc and Ctrl+W.
 */
#include "HelpWindow.h"

#include "HelpDocument.h"
#include "HelpPages.h"
#include "HelpStrings.h"
#include "LateBound.h"
#include "Placement.h"
#include "WinText.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>

namespace tovel::win32 {
namespace {

// Registered once per process; Create reuses the class when GetClassInfoExW already finds it.
constexpr wchar_t kWindowClass[] = L"tovelHelp";
// Must match between SetWindowSubclass in Create and RemoveWindowSubclass in TextProc.
constexpr UINT_PTR kTextSubclassId = 1;
constexpr int kProgramIconId = 128;
constexpr int kMargin = 8;

// Sizes in points of the page's text and of its headings by level.
constexpr int kBodyPoints = 10;
// Level 0 or 1 gives 16 points, level 2 gives 13, and every deeper level gives 11.
constexpr int HeadingPoints(int level)
{
    return level <= 1 ? 16 : level == 2 ? 13 : 11;
}

// Twips, the unit of the rich text control's paragraph formats.
constexpr LONG kTwipsPerPoint = 20;
// The hanging indent of a table row, which is also the tab stop of its second cell: 2200 twips is
// 110 points.
constexpr LONG kTableColumnTwips = 2200;
// A list item at level 0 starts at 360 - 180 = 180 twips and hangs 180, so its tab stop is at 360;
// at level 1 it starts at 540 and its tab stop is at 720.
constexpr LONG kListIndentTwips = 360;

// Returns an empty string on any failure, and ShowTopic treats that as help failing to start. The
// resource's bytes carry no terminator, so the length comes from SizeofResource.
std::string BuiltInHelpPages()
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kHelpPagesResourceId), RT_RCDATA);
    HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr)
        return {};
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, resource));
}

// Falls back to Tahoma when the system metrics cannot be read.
std::wstring MessageFontFace()
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return L"Tahoma";
    return metrics.lfMessageFont.lfFaceName;
}

// The defaults give plain body text; Open overrides the fields per run.
struct TextStyle
{
    int points = kBodyPoints;
    bool bold = false;
    bool italic = false;
    bool code = false;
    bool link = false;
};

// Appends text at the end of the control in style; returns where it starts and ends.
std::pair<LONG, LONG> Append(HWND text, const std::wstring& content, const TextStyle& style,
                             const std::wstring& face)
{
    // Both ends at -1 puts the caret after the last character, so the format set below applies to
    // the inserted text.
    CHARRANGE end = {-1, -1};
    SendMessageW(text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    CHARRANGE at = {};
    SendMessageW(text, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&at));
    CHARFORMAT2W format = {};
    format.cbSize = sizeof format;
    format.dwMask =
        CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE | CFM_FACE | CFM_COLOR | CFM_LINK;
    format.dwEffects = (style.bold ? CFE_BOLD : 0) | (style.italic ? CFE_ITALIC : 0) |
                       (style.link ? CFE_UNDERLINE | CFE_LINK : 0);
    format.yHeight = style.points * kTwipsPerPoint;
    // Links get a fixed blue; all other text gets the system's window text colour.
    format.crTextColor = style.link ? RGB(0, 0, 0xCC) : GetSysColor(COLOR_WINDOWTEXT);
    const std::wstring fontFace = style.code ? L"Courier New" : face;
    // Truncates a longer face name to fit LF_FACESIZE, terminator included.
    lstrcpynW(format.szFaceName, fontFace.c_str(), LF_FACESIZE);
    SendMessageW(text, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    SendMessageW(text, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(content.c_str()));
    CHARRANGE after = {};
    SendMessageW(text, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
    // The caret collapses after the replaced text, so after.cpMin is the end. Appending "Help" to
    // a control that holds 10 characters returns {10, 14}.
    return {at.cpMin, after.cpMin};
}

// The paragraph format of what is appended next.
void StartParagraph(HWND text, LONG spaceBeforePoints, LONG indent, LONG hanging)
{
    // The paragraph that holds the caret at the end takes this format, which is why Open calls
    // this after its "\r" separator.
    CHARRANGE end = {-1, -1};
    SendMessageW(text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    PARAFORMAT2 format = {};
    format.cbSize = sizeof format;
    format.dwMask = PFM_SPACEBEFORE | PFM_STARTINDENT | PFM_OFFSET | PFM_TABSTOPS;
    format.dySpaceBefore = spaceBeforePoints * kTwipsPerPoint;
    format.dxStartIndent = indent;
    format.dxOffset = hanging;
    // A single tab stop at indent + hanging exists only with a hanging indent: the list bullet's
    // tab and a table's second cell jump to it, and wrapped lines align under it.
    format.cTabCount = hanging > 0 ? 1 : 0;
    format.rgxTabs[0] = indent + hanging;
    SendMessageW(text, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
}

// Ignores every run's style; used only for a table's column heads.
std::wstring PlainText(const std::vector<HelpRun>& runs)
{
    std::string text;
    for (const HelpRun& run : runs)
        text += run.text;
    return ToWide(text);
}

// A case-sensitive prefix test: rfind with position 0 matches only at the start.
bool IsWebAddress(const std::string& target)
{
    for (const char* scheme : {"https:", "http:", "mailto:"}) {
        if (target.rfind(scheme, 0) == 0)
            return true;
    }
    return false;
}

} // namespace

// WM_NCDESTROY clears the members during this call, so nothing here touches them afterwards.
HelpViewer::~HelpViewer()
{
    if (m_window != nullptr)
        DestroyWindow(m_window);
}

bool HelpViewer::ShowTopic(HWND owner, const std::string& helpFilePath, unsigned topic)
{
    // A window of another owner (the form's, asked again from a message box) gives way to one
    // that belongs to the window asking.
    if (m_window != nullptr && GetWindow(m_window, GW_OWNER) != owner)
        DestroyWindow(m_window);
    // An empty path reads nothing, and the default result then takes part in the comparison below.
    platform::SmallFileResult helpFile =
        helpFilePath.empty() ? platform::SmallFileResult{}
                             : platform::ReadSmallRegularFile(helpFilePath, kMaxHelpFileBytes);
    // Read on every request so that a change to the pages shows up in the comparison below.
    std::string builtInPages = BuiltInHelpPages();
    if (builtInPages.empty())
        return false;
    // The page on screen asked for again (F1 held down, or pressed twice): only to the front.
    const bool same = m_window != nullptr && m_topic == topic && helpFilePath == m_helpFilePath &&
                      helpFile.status == m_helpFile.status && helpFile.text == m_helpFile.text &&
                      builtInPages == m_builtInPages;
    // Stored before either branch so that Open chooses from what was just read.
    m_helpFilePath = helpFilePath;
    m_helpFile = std::move(helpFile);
    m_builtInPages = std::move(builtInPages);
    if (same) {
        BringToFront();
        return true;
    }
    // The window is created and placed only once; a reused window keeps wherever the user moved
    // it.
    if (m_window == nullptr) {
        if (!Create(owner))
            return false;
        PlaceBeside(owner);
    }
    Open(topic);
    ShowWindow(m_window, SW_SHOW);
    BringToFront();
    return true;
}

bool HelpViewer::Create(HWND owner)
{
    // The rich text control's own library, a part of the system.
    if (GetModuleHandleW(L"Msftedit.dll") == nullptr && LoadLibraryW(L"Msftedit.dll") == nullptr)
        return false;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    if (!GetClassInfoExW(instance, kWindowClass, &windowClass)) {
        // This viewer reaches WindowProc as the creation parameter, which WM_NCCREATE keeps in the
        // window's user data.
        windowClass.lpfnWndProc = &HelpViewer::WindowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The system colour index plus one, as window classes expect.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kWindowClass;
        windowClass.hIcon = static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                       GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
        windowClass.hIconSm = static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        if (RegisterClassExW(&windowClass) == 0)
            return false;
    }
    m_window = CreateWindowExW(0, kWindowClass, ToWide(strings::kHelpWindowTitle).c_str(),
                               WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, owner, nullptr, instance, this);
    if (m_window == nullptr)
        return false;
    // The class exists only after Msftedit.dll has been loaded above. The control starts with zero
    // size, and Layout sizes it.
    m_text = CreateWindowExW(WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE |
                                 ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL,
                             0, 0, 0, 0, m_window, nullptr, instance, nullptr);
    // Created without WS_VISIBLE; Open shows it only when the page has a note.
    m_note = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                             m_window, nullptr, instance, nullptr);
    if (m_text == nullptr || m_note == nullptr) {
        // Destroying the window also destroys whichever child was made, and WM_NCDESTROY resets
        // the members.
        DestroyWindow(m_window);
        return false;
    }
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // The viewer owns this font and deletes it in WM_NCDESTROY. If the metrics cannot be read
        // it stays null, and Layout measures with DEFAULT_GUI_FONT.
        m_noteFont = CreateFontIndirectW(&metrics.lfMessageFont);
        SendMessageW(m_note, WM_SETFONT, reinterpret_cast<WPARAM>(m_noteFont), FALSE);
    }
    // Without ENM_LINK no EN_LINK notifications reach WindowProc, and clicks on links would do
    // nothing.
    SendMessageW(m_text, EM_SETEVENTMASK, 0, ENM_LINK);
    SendMessageW(m_text, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
    SetWindowSubclass(m_text, &HelpViewer::TextProc, kTextSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
    return true;
}

// About 90 characters by 34 lines of the page's text, never more than most of the work area;
// beside its owner by the rule of every front-end (Placement.h).
void HelpViewer::PlaceBeside(HWND owner)
{
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(
        MonitorFromWindow(owner != nullptr ? owner : m_window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT area = monitor.rcWork;
    HDC screen = GetDC(nullptr);
    const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // One and a half times the body size in pixels: at 96 pixels per inch, MulDiv(10, 96, 72) = 13
    // and 13 * 3 / 2 = 19. A third of a line serves as a character's width, so 90 characters are
    // 19 * 90 / 3 = 570 pixels wide and 34 lines are 646 pixels high, each capped at nine tenths
    // of the work area.
    const int line = MulDiv(kBodyPoints, pixelsPerInch, 72) * 3 / 2;
    const int width = std::min<int>(line * 90 / 3, (area.right - area.left) * 9 / 10);
    const int height = std::min<int>(line * 34, (area.bottom - area.top) * 9 / 10);
    // Beside the form as narrow as kReadableColumns characters of text, with the margins, the
    // frame and the scroll bar around them.
    const int around = 2 * kMargin + GetSystemMetrics(SM_CXVSCROLL) +
                       4 * GetSystemMetrics(SM_CXSIZEFRAME) + 2 * GetSystemMetrics(SM_CXEDGE);
    // The narrowest width BesideRect may give the window when it squeezes it beside the owner.
    const int least = kReadableColumns * line / 3 + around;
    const ScreenRect areaRect{area.left, area.top, area.right - area.left, area.bottom - area.top};
    ScreenRect placed;
    RECT ownerRect = {};
    if (owner != nullptr && GetWindowRect(owner, &ownerRect)) {
        placed = BesideRect(areaRect, width, height, least,
                            {ownerRect.left, ownerRect.top, ownerRect.right - ownerRect.left,
                             ownerRect.bottom - ownerRect.top});
    } else {
        // Without an owner to stand beside, the window is centred in the work area.
        placed = {CentredStart(area.left, area.right, (area.left + area.right) / 2, width),
                  CentredStart(area.top, area.bottom, (area.top + area.bottom) / 2, height), width,
                  height};
    }
    SetWindowPos(m_window, nullptr, placed.left, placed.top, placed.width, placed.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}
void HelpViewer::Open(unsigned topic)
{
    // ChooseHelpPage decides whether the help file or the built-in pages supply the page, and what
    // the note says.
    const HelpPage page =
        ChooseHelpPage(m_helpFile, m_helpFilePath, kMaxHelpFileBytes, m_builtInPages, topic);
    m_topic = topic;
    // The old ranges point into text that is about to be replaced.
    m_links.clear();
    SetWindowTextW(m_note, ToWide(page.note).c_str());
    ShowWindow(m_note, page.note.empty() ? SW_HIDE : SW_SHOW);
    // Runs after the note's text and visibility are set, so the note's height is measured from the
    // new text.
    Layout();

    // Redraw is off through the many appends and is turned back on with a full invalidate at the
    // end.
    SendMessageW(m_text, WM_SETREDRAW, FALSE, 0);
    SetWindowTextW(m_text, L"");
    const std::wstring face = MessageFontFace();
    std::vector<std::wstring> tableHead;
    bool first = true;
    for (const HelpBlock& block : ReadHelpMarkdown(page.markdown)) {
        // Each run keeps the base's size and boldness, adds its own strong flag, and takes italic,
        // code and link only from itself; each link's range is recorded as it is appended.
        const auto runs = [&](const std::vector<HelpRun>& pieces, TextStyle base) {
            for (const HelpRun& run : pieces) {
                TextStyle style = base;
                style.bold = style.bold || run.strong;
                style.italic = run.emphasis;
                style.code = run.code;
                style.link = !run.link.empty();
                const auto [start, end] = Append(m_text, ToWide(run.text), style, face);
                if (style.link)
                    m_links.push_back({start, end, run.link});
            }
        };
        // Blocks are separated by a paragraph mark rather than ended by one, so the page has no
        // empty last paragraph.
        if (!first)
            Append(m_text, L"\r", {}, face);
        first = false;
        switch (block.kind) {
        case HelpBlockKind::Heading: {
            // A top-level heading has no space before it; lower headings get 10 points.
            StartParagraph(m_text, block.level <= 1 ? 0 : 10, 0, 0);
            TextStyle heading;
            heading.points = HeadingPoints(block.level);
            heading.bold = true;
            runs(block.runs, heading);
            break;
        }
        case HelpBlockKind::Paragraph:
            StartParagraph(m_text, 6, 0, 0);
            runs(block.runs, {});
            break;
        case HelpBlockKind::ListItem: {
            const LONG indent = kListIndentTwips * (block.level + 1) - kListIndentTwips / 2;
            StartParagraph(m_text, 3, indent, kListIndentTwips / 2);
            Append(m_text, L"\u2022\t", {}, face);
            runs(block.runs, {});
            break;
        }
        case HelpBlockKind::Code: {
            StartParagraph(m_text, 6, kListIndentTwips, 0);
            // Only the first run's text is used. Trailing newlines are dropped so that no empty
            // paragraphs follow, and the others become "\r", the control's paragraph break.
            std::wstring code = ToWide(block.runs.empty() ? std::string() : block.runs[0].text);
            while (!code.empty() && code.back() == L'\n')
                code.pop_back();
            std::replace(code.begin(), code.end(), L'\n', L'\r');
            TextStyle style;
            style.code = true;
            Append(m_text, code, style, face);
            break;
        }
        case HelpBlockKind::TableRow: {
            // A row a paragraph: its first cell, then at a tab stop the second, then the others
            // each named by its column's head, so that a long cell wraps under its own column.
            StartParagraph(m_text, block.level == 1 ? 6 : 2, 0, kTableColumnTwips);
            // Level 1 is the head row: its cells' plain text names the later columns, and only its
            // first two cells are shown.
            if (block.level == 1) {
                tableHead.clear();
                for (const auto& cell : block.cells)
                    tableHead.push_back(PlainText(cell));
            }
            TextStyle base;
            base.bold = block.level == 1;
            for (std::size_t i = 0; i < block.cells.size(); ++i) {
                if (block.level == 1 && i >= 2)
                    break;
                if (i == 1)
                    Append(m_text, L"\t", base, face);
                if (i >= 2) {
                    // With heads Key, Action and Note, the row A, B, C becomes "A", a tab, "B",
                    // then " — Note: C"; a column without a head gives " — C".
                    const std::wstring head = i < tableHead.size() ? tableHead[i] : std::wstring();
                    Append(m_text, L" \u2014 " + head + (head.empty() ? L"" : L": "), base, face);
                }
                TextStyle cell = base;
                // The first cell of every row is bold.
                cell.bold = base.bold || i == 0;
                runs(block.cells[i], cell);
            }
            break;
        }
        }
    }
    // The caret goes back to the start, so the first Tab finds the page's first link and the view
    // opens at the top.
    CHARRANGE start = {0, 0};
    SendMessageW(m_text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    SendMessageW(m_text, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_text, nullptr, TRUE);
    SendMessageW(m_text, WM_VSCROLL, SB_TOP, 0);
}

void HelpViewer::Follow(const std::string& target)
{
    // A link to a topic opens in this same window, which replaces m_links.
    if (const std::optional<unsigned> topic = TopicOfLink(target)) {
        Open(*topic);
        return;
    }
    // A help file may point to a web page; anything else (a local file) is not followed.
    if (IsWebAddress(target))
        if (const auto open = LateBound<decltype(&ShellExecuteW)>(L"shell32.dll", "ShellExecuteW"))
            open(m_window, L"open", ToWide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// From the selection, or from the caret where reading left it, to the next or previous link,
// round from the end to the start.
void HelpViewer::SelectLink(bool forwards)
{
    // Tab does nothing on a page without links.
    if (m_links.empty())
        return;
    CHARRANGE selection = {};
    SendMessageW(m_text, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const Link* chosen = nullptr;
    // m_links is in text order because Open appends in order. With links [5,9) and [20,25), a
    // caret at 0 selects [5,9), then [20,25), then finds none and wraps to [5,9).
    if (forwards) {
        for (const Link& link : m_links) {
            if (link.start >= selection.cpMax &&
                !(link.start == selection.cpMin && link.end == selection.cpMax)) {
                chosen = &link;
                break;
            }
        }
        if (chosen == nullptr)
            chosen = &m_links.front();
    } else {
        for (auto link = m_links.rbegin(); link != m_links.rend(); ++link) {
            // Takes the last link that ends at or before the selection's start and starts before
            // it, so the link selected now is passed over.
            if (link->end <= selection.cpMin && link->start < selection.cpMin) {
                chosen = &*link;
                break;
            }
        }
        if (chosen == nullptr)
            chosen = &m_links.back();
    }
    CHARRANGE range = {chosen->start, chosen->end};
    SendMessageW(m_text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    // Scrolls the chosen link into view.
    SendMessageW(m_text, EM_SCROLLCARET, 0, 0);
}

void HelpViewer::FollowSelectedLink()
{
    CHARRANGE selection = {};
    SendMessageW(m_text, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    for (const Link& link : m_links) {
        // Only a selection that matches a link's range exactly is followed; a caret or a partial
        // selection does nothing.
        if (link.start == selection.cpMin && link.end == selection.cpMax) {
            // A copy, because Follow may call Open, which clears m_links and would leave a
            // reference dangling.
            const std::string target = link.target;
            Follow(target);
            return;
        }
    }
}

void HelpViewer::Layout()
{
    if (m_window == nullptr)
        return;
    RECT client = {};
    GetClientRect(m_window, &client);
    int noteHeight = 0;
    // Also measures a note whose text is set while it is still hidden.
    if (IsWindowVisible(m_note) || GetWindowTextLengthW(m_note) > 0) {
        HDC dc = GetDC(m_note);
        const HGDIOBJ old =
            SelectObject(dc, m_noteFont != nullptr ? static_cast<HGDIOBJ>(m_noteFont)
                                                   : GetStockObject(DEFAULT_GUI_FONT));
        std::wstring note(static_cast<std::size_t>(GetWindowTextLengthW(m_note)) + 1, L'\0');
        note.resize(static_cast<std::size_t>(
            GetWindowTextW(m_note, note.data(), static_cast<int>(note.size()))));
        RECT measured = {0, 0, client.right - 2 * kMargin, 0};
        if (!note.empty())
            noteHeight = DrawTextW(dc, note.c_str(), -1, &measured,
                                   DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(m_note, dc);
    }
    // The text area loses the note's height plus one margin only when there is a note; a negative
    // result is clamped to zero below.
    const int textHeight =
        client.bottom - 2 * kMargin - (noteHeight > 0 ? noteHeight + kMargin : 0);
    MoveWindow(m_text, kMargin, kMargin, client.right - 2 * kMargin, std::max(textHeight, 0), TRUE);
    MoveWindow(m_note, kMargin, client.bottom - kMargin - noteHeight, client.right - 2 * kMargin,
               noteHeight, TRUE);
}

void HelpViewer::BringToFront()
{
    SetWindowPos(m_window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(m_window);
    SetForegroundWindow(m_window);
    // Focus goes to the text control so that its keys reach TextProc.
    SetFocus(m_text);
}

LRESULT CALLBACK HelpViewer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages before WM_NCCREATE find no viewer in the user data and go to the default procedure.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<HelpViewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        self->Layout();
        return 0;
    case WM_SETFOCUS:
        SetFocus(self->m_text);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(self->m_text);
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == self->m_text && header->code == EN_LINK) {
            const auto* link = reinterpret_cast<const ENLINK*>(lParam);
            if (link->msg == WM_LBUTTONUP) {
                for (const Link& known : self->m_links) {
                    // The click's position is looked up among the recorded ranges; the target is
                    // copied because Follow may clear m_links.
                    if (link->chrg.cpMin >= known.start && link->chrg.cpMin < known.end) {
                        const std::string target = known.target;
                        self->Follow(target);
                        break;
                    }
                }
                // A nonzero result keeps the control from handling the button-up itself.
                return 1;
            }
        }
        return 0;
    }
    case WM_DESTROY:
        // Closed with the keyboard in it: the keyboard goes back to the window it came from.
        if (HWND owner = GetWindow(window, GW_OWNER); owner != nullptr && IsWindowVisible(owner))
            SetActiveWindow(owner);
        return 0;
    case WM_NCDESTROY:
        if (self->m_noteFont != nullptr)
            DeleteObject(self->m_noteFont);
        self->m_noteFont = nullptr;
        // With every handle cleared, the next ShowTopic creates a new window instead of using a
        // destroyed one.
        self->m_window = self->m_text = self->m_note = nullptr;
        self->m_topic.reset();
        self->m_links.clear();
        return DefWindowProcW(window, message, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK HelpViewer::TextProc(HWND text, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR data)
{
    auto* self = reinterpret_cast<HelpViewer*>(data);
    // A negative key state means the key is down.
    const bool noModifier = GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
    switch (message) {
    case WM_GETDLGCODE:
        // Asks whoever inspects the control's keys to pass all of them on, so Tab, Enter and Esc
        // arrive here as WM_KEYDOWN.
        return DLGC_WANTALLKEYS | DefSubclassProc(text, message, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && noModifier && GetKeyState(VK_SHIFT) >= 0) {
            // Posted rather than sent, so the window closes after this procedure has returned, not
            // while it still runs.
            PostMessageW(self->m_window, WM_CLOSE, 0, 0);
            return 0;
        }
        if (wParam == VK_TAB && noModifier) {
            // Shift held moves to the previous link.
            self->SelectLink(GetKeyState(VK_SHIFT) >= 0);
            return 0;
        }
        if (wParam == VK_RETURN && noModifier) {
            self->FollowSelectedLink();
            return 0;
        }
        if (wParam == 'W' && GetKeyState(VK_CONTROL) < 0) {
            PostMessageW(self->m_window, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_CHAR:
        // Swallows the characters that the keys handled above produce (Tab, Enter, Esc and
        // Ctrl+W), so the control does not get them as well.
        if (wParam == L'\t' || wParam == L'\r' || wParam == 0x1B || wParam == 0x17)
            return 0;
        break;
    case WM_NCDESTROY:
        // The subclass is removed as the control goes, with the same procedure and id that Create
        // used.
        RemoveWindowSubclass(text, &HelpViewer::TextProc, kTextSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(text, message, wParam, lParam);
}

} // namespace tovel::win32
