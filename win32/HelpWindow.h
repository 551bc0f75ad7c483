#pragma once
// The program's own help viewer on the system's pieces: a window titled "tovel Help" with the
// page of a topic in a read-only rich text control, its headings in larger bold type and its
// links underlined; Tab and Shift+Tab go from link to link, Enter follows one, Esc closes the
// window. Pages come from the help file beside the program (its path with ".HLP") where it has
// them within the same limits as everywhere, else from the built-in pages, which the program
// carries as a resource. One line under a page says where a page from a help file comes from.

#include "platform/SmallRegularFile.h"

#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace tovel::win32 {

// The resource that holds res/help/pages.md.
inline constexpr int kHelpPagesResourceId = 200;

class HelpViewer final
{
public:
    HelpViewer() = default;
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Shows topic in the help window, owned by owner (it closes with it): beside it where the
    // screen has room. A second request reuses the window; one for the page on screen only
    // brings it to the front. False, so that the user hears that help failed to start, only
    // when the built-in pages cannot be read.
    bool ShowTopic(HWND owner, const std::string& helpFilePath, unsigned topic);

    bool IsHelpWindow(HWND window) const { return window != nullptr && window == m_window; }

private:
    struct Link
    {
        LONG start;
        LONG end;
        std::string target;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK TextProc(HWND text, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR data);
    bool Create(HWND owner);
    void Open(unsigned topic);
    void Follow(const std::string& target);
    void SelectLink(bool forwards);
    void FollowSelectedLink();
    void Layout();
    void PlaceBeside(HWND owner);
    void BringToFront();

    HWND m_window = nullptr;
    HWND m_text = nullptr;
    HWND m_note = nullptr;
    HFONT m_noteFont = nullptr;
    std::string m_helpFilePath;
    platform::SmallFileResult m_helpFile;
    std::string m_builtInPages;
    std::optional<unsigned> m_topic;
    std::vector<Link> m_links;
};

} // namespace tovel::win32
