#pragma once
// The application object: derives the program's name and help file path, runs the form once,
// writes the file after OK, and shows every message under one convention, through the system's
// message boxes.

#include "HelpWindow.h"
#include "MessageBox.h"
#include "Services.h"

#include <string>

namespace tovel::win32 {

class CMapDlg;

class CMapApp final : public IMessageRoutine, public IHelpCommand
{
public:
    explicit CMapApp(const std::string& executablePath);
    CMapApp(const CMapApp&) = delete;
    CMapApp& operator=(const CMapApp&) = delete;

    // The whole run: shows the form once and writes the file only after OK. Returns the exit
    // status: 0 written, 1 not written (cancelled, or no form), 2 the file could not be written.
    int InitInstance();

    // The message-box convention: caption the program name; owner the form while it is open
    // (the last window it made active: a box or the chooser over it), none after; the icon
    // rule; the help context while the box is open.
    int DoMessageBox(std::string_view text, unsigned type, unsigned helpId) override;

    // The help command: the topic of an open box, else the form's own; nothing once the form
    // has gone.
    void OnHelp() override;

private:
    static LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam);
    bool FilterMessage(const MSG& msg);
    HWND MessageBoxOwner() const;

    std::string m_programName;
    std::string m_helpFilePath;
    CMapDlg* m_mainWnd = nullptr;
    unsigned m_helpContext = 0;
    int m_openBoxes = 0;
    HelpViewer m_helpViewer;
};

} // namespace tovel::win32
