#pragma once
// A link of a help page as a screen reader meets it: a stand-in widget for the link that Tab has
// reached, and what a reader learns of it.

#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QWidget>

class QAccessibleInterface;

namespace tovel::ui {

// The link that Tab has reached, as a screen reader is told of it. The accessibility bridge
// offers the page as one text without hypertext: a link in it is formatted text, and Tab moving
// onto one moves no focus that a reader sees. So the link gets a stand-in, a hidden widget in
// the text named by the link's text, that a reader is told has the focus. A reader drops an
// object its parent does not list among its children, and the text lists its child widgets.
class HelpLinkStandIn final : public QWidget
{
    Q_OBJECT
public:
    HelpLinkStandIn(QTextBrowser& browser, int start, int end, const QString& text)
        : QWidget(&browser), m_browser(browser), m_start(start), m_end(end)
    {
        setAccessibleName(text);
    }

    QTextBrowser& Browser() const { return m_browser; }

    // Whether the text's selection is the link: Tab's mark on it, not a selection of the user's.
    bool Marked() const
    {
        const QTextCursor selection = m_browser.textCursor();
        return selection.selectionStart() == m_start && selection.selectionEnd() == m_end;
    }

    // The link's target, as the text's format has it.
    QUrl Target() const
    {
        QTextCursor at(m_browser.document());
        at.setPosition(m_start + 1);
        return QUrl(at.charFormat().anchorHref());
    }

    // Where the link is in the text's viewport.
    QRect Area() const
    {
        QTextCursor start(m_browser.document());
        start.setPosition(m_start);
        QTextCursor end(start);
        end.setPosition(m_end);
        return m_browser.cursorRect(start).united(m_browser.cursorRect(end));
    }

private:
    QTextBrowser& m_browser;
    int m_start;
    int m_end;
};

// The accessible object of a link's stand-in, for QAccessible::installFactory; nullptr for any
// other class.
QAccessibleInterface* HelpLinkAccessibleFactory(const QString& className, QObject* object);

} // namespace tovel::ui
