#pragma once
// The program's own help viewer: shows the requested topic in a help window, with the help file
// beside the program where one is there and usable, else the built-in pages.

#include "HelpWindow.h"
#include "Seams.h"

#include <QPointer>

#include <string>

namespace tovel::ui {

// The built-in pages (UTF-8), from the program's resources; empty when they cannot be read.
std::string BuiltInHelpPages();

// Shows help topics in a HelpWindow. A second request from the same window reuses it.
class HelpViewer final : public IHelpViewer
{
public:
    HelpViewer() = default;
    ~HelpViewer() override;
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // The window is owned by the modal window open at the time (the form, or a message box
    // over it), else by owner. False, so that the user hears that help failed to start, only
    // when the built-in pages cannot be read.
    bool ShowTopic(QWidget* owner, const std::string& helpFile, unsigned topic) override;

private:
    QPointer<HelpWindow> m_window;
};

} // namespace tovel::ui
