#pragma once
// The program's own help viewer: a window with the page of the requested topic, read from the
// help file beside the program where one is there and usable, else from the built-in pages;
// one line under the page says which.

#include "Seams.h"
#include "platform/ForeignDestroyWatch.h"
#include "platform/SmallRegularFile.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <string>

class QAction;
class QLabel;

namespace tovel::ui {

class HelpBrowser;

// A help file larger than this is not shown: help text is short, and a file of any size (a link
// to an endless device among them) must not exhaust memory.
inline constexpr std::size_t kMaxHelpFileBytes = 1024 * 1024;

// The built-in pages (UTF-8), from the program's resources; empty when they cannot be read.
std::string BuiltInHelpPages();

// The viewer's window, titled "tovel Help". It belongs to the window that asked for help: it
// opens beside it where the screen has room, else centred over it, and it closes when that
// window is hidden or closed. Esc, Ctrl+W and Alt+F4 close it, also where no window manager
// turns a key into a close request; the keyboard then goes back to its owner, as it does when
// another program destroys the window. Links between pages are followed inside it; its Back and
// Forward buttons, Alt+Left and Alt+Right, and the mouse's back and forward buttons move
// through the pages shown. Tab reaches a link as a screen reader's focus. A page never makes it
// read a file or the network: its images show their alternative text, and HTML in it shows as
// written.
class HelpWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner);

    // Shows the page of topic, taking pages from helpFile as read from helpFilePath (the
    // system's bytes; empty for none) where it has them and from builtInPages otherwise.
    void ShowTopic(std::string helpFilePath, tovel::platform::SmallFileResult helpFile,
                   std::string builtInPages, unsigned topic);

    QString Text() const;      // the page as plain text
    QString Note() const;      // the line under it
    QString PageTitle() const; // the page's first line, also its accessible name

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString PageFor(unsigned topic);
    void OnLinkClicked(const QUrl& link);
    void SizeToScreen();
    void PlaceBesideOwner();

    HelpBrowser* m_browser = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QLabel* m_note = nullptr;
    std::string m_helpFilePath;
    tovel::platform::SmallFileResult m_helpFile;
    std::string m_builtInPages;
    // A window destroyed by another program is gone for good: closing it lets the next
    // request open a new one.
    platform::ForeignDestroyWatch m_destroyWatch;
};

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
