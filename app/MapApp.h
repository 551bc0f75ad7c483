#pragma once
// The application object: derives the program's name and help file path, runs the form once,
// writes the file after OK, and shows every message under one convention.

#include "MessageBox.h"
#include "Seams.h"

#include <QPointer>
#include <QWidget>
#include <string>

namespace tovel::ui {
class CMapDlg;
}

namespace tovel {

// The platform services the application uses; tests put their own in.
struct AppServices
{
    ui::IMessageBoxPresenter& boxes;
    ui::IHelpViewer& helpViewer;
    ui::IFileChooser& chooser;
};

class CMapApp final : public IMessageRoutine, public ui::IHelpCommand
{
public:
    CMapApp(const std::string& executablePath, AppServices services);

    // The whole run: shows the form once and writes the file only after OK. Returns the exit
    // status: 0 written, 1 not written (cancelled, or no form), 2 the file could not be written.
    int InitInstance();

    // The message-box convention: caption the program name; owner the form while it is open,
    // none after; the icon rule; the help context while the box is open.
    int DoMessageBox(std::string_view text, unsigned type, unsigned helpId) override;

    // The help command: the topic of an open box, else the form's own; nothing once the form
    // has gone.
    void OnHelp() override;

    const std::string& ProgramName() const { return m_programName; }
    const std::string& HelpFilePath() const { return m_helpFilePath; }
    QWidget* MainWindow() const { return m_mainWnd; }
    unsigned HelpContext() const { return m_helpContext; }

    // Hands out the form while it exists, for tests that drive it.
    ui::CMapDlg* Form() const;

private:
    QWidget* MessageBoxOwner() const;

    std::string m_programName;
    std::string m_helpFilePath;
    AppServices m_services;
    QPointer<QWidget> m_mainWnd;
    unsigned m_helpContext = 0;
};

} // namespace tovel
