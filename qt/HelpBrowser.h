#pragma once
// The help window's text: Markdown pages that never read a file or the network, its own Back
// and Forward, and Tab from link to link as a screen reader follows it.

#include <QPointer>
#include <QTextBrowser>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace tovel::ui {

class HelpLinkStandIn;

// A browser whose pages come from its window, never from files or the network: a "topic:"
// link asks the window for that topic's page.
class HelpBrowser final : public QTextBrowser
{
public:
    using PageLoader = std::function<QString(unsigned topic)>;

    HelpBrowser(PageLoader loader, QWidget* parent);
    // The stand-in goes while the text is whole: a reader told of its going asks for its parent.
    ~HelpBrowser() override;
    HelpBrowser(const HelpBrowser&) = delete;
    HelpBrowser& operator=(const HelpBrowser&) = delete;

    // Shows the page of topic; with fresh, the pages before it are forgotten. The pages after
    // the one shown are forgotten either way, as a browser forgets them.
    void Open(unsigned topic, bool fresh);

    // The topic of the page on screen, if one is.
    std::optional<unsigned> CurrentTopic() const;

    // Back and Forward. The browser's own history is not used: it would show pages through its
    // own Markdown import, which reads HTML.
    void backward() override;
    void forward() override;

    // Nothing a page names is ever loaded. Where this answer is empty, the document loads the
    // resource itself: it opens "file:" and relative names (in the working folder, with ".bmp",
    // ".gif" ... tried), waits on a FIFO and reads an endless device. So every kind of resource
    // gets an answer that is not empty: a blank picture for an image, no text for the rest.
    QVariant loadResource(int type, const QUrl&) override;

protected:
    // Tab and Shift+Tab select the next or previous link; a screen reader is told of it. From a
    // cursor without a selection, where reading with the arrow keys left it, they go on from
    // its line: the text itself would start again from the top (or the bottom), so the links
    // before (or after) that line are passed over.
    bool focusNextPrevChild(bool next) override;

    // Whatever takes the keyboard next is a reader's focus: the link's stand-in is done.
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Show();

    // A new stand-in for every link reached, so that a reader that keeps what it was told of
    // an object never hears the link before.
    void AnnounceLink();

    // Whether there was one.
    bool ForgetLink();

    // Once the link's stand-in is a reader's focus, the bridge has told the reader that the
    // text lost it, and a reader follows a cursor only in what it has as the focus. So the
    // stand-in tells where the text's cursor goes and what it selects, until the keyboard
    // leaves the text or the page changes. Giving the focus back to the text instead would make
    // the reader announce the text and drop the line that the cursor moved to.
    void TellCursor();
    void TellSelection();

    PageLoader m_loader;
    std::vector<unsigned> m_topics;   // the pages shown, in the order they were opened
    std::size_t m_at = 0;             // the one on screen
    QPointer<HelpLinkStandIn> m_link; // the link Tab reached last, while it is a reader's focus
};

} // namespace tovel::ui
