#pragma once
// The help viewer's window: the page of a topic, read from the help file where it has one, else
// from the built-in pages; one line under a page from the help file says so, and where a help
// file is there but not used, why.

#include "platform/ForeignDestroyWatch.h"
#include "platform/SmallRegularFile.h"

#include <QDialog>
#include <QString>

#include <cstddef>
#include <string>

class QAction;
class QLabel;

namespace tovel::ui {

class HelpBrowser;

// The viewer's window, titled "tovel Help". It belongs to the window that asked for help: it
// opens beside it, as narrow as the room there down to kReadableColumns characters of text,
// else centred over it, and it closes when that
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

    // Whether the window is on screen with the page of topic, from the help file at
    // helpFilePath as it is now: asking for that page again needs only BringToFront. Looks at
    // the file without opening it.
    bool ShowsAsItIs(const std::string& helpFilePath, unsigned topic) const;

    // Raises the window and gives its text the keyboard.
    void BringToFront();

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

} // namespace tovel::ui
