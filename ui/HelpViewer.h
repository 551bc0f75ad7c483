#pragma once

#include "Seams.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>

class QPlainTextEdit;

namespace tovel::ui {

// A help file larger than this is not shown: help text is short, and a file of any size (a link
// to an endless device among them) must not exhaust memory.
inline constexpr std::size_t kMaxHelpFileBytes = 1024 * 1024;

// The viewer's window. It belongs to the window that asked for help: it opens over it, and it
// closes when that window is hidden or closed. Esc, Ctrl+W and Alt+F4 close it, also where no
// window manager turns a key into a close request; the keyboard then goes back to its owner.
class HelpWindow final : public QWidget
{
public:
    explicit HelpWindow(QWidget* owner);

    void ShowText(const QString& text);
    QString Text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceOverOwner();

    QPlainTextEdit* m_text = nullptr;
};

// A small help viewer of the program's own: one window that shows the help file's text with
// the requested topic, or says plainly that the help file cannot be read. A second request
// from the same window reuses it.
class HelpViewer final : public IHelpViewer
{
public:
    HelpViewer() = default;
    ~HelpViewer() override;
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // The window is owned by the modal window open at the time (the form, or a message box
    // over it), else by owner.
    bool ShowTopic(QWidget* owner, const QString& helpFile, unsigned topic) override;

private:
    QPointer<HelpWindow> m_window;
};

// The viewer's text for a help file and topic. Only a regular file of at most
// kMaxHelpFileBytes is read, and opening it never waits.
QString HelpViewerText(const QString& helpFile, unsigned topic);

} // namespace tovel::ui
