#include "HelpLink.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tovel::ui {
namespace {

// What a reader learns of a link's stand-in: a link named by its text, where it is on screen,
// followed when pressed; and, since it takes the reader's focus from the text, the text's
// content, cursor and selection, so that reading goes on line by line from the link.
class HelpLinkAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit HelpLinkAccessible(HelpLinkStandIn* link)
        : QAccessibleWidget(link, QAccessible::Link), m_link(*link)
    {
    }

    using QAccessibleWidget::text;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QRect rect() const override
    {
        const QRect area = m_link.Area();
        return QRect(m_link.Browser().viewport()->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::State state() const override
    {
        const QTextBrowser& browser = m_link.Browser();
        QAccessible::State state;
        state.focusable = true;
        state.focused = browser.hasFocus();
        state.invisible = !browser.isVisible();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    // Pressed, the link is followed, as Enter follows it.
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            emit m_link.Browser().anchorClicked(m_link.Target());
    }

    // The text's own, but for Tab's mark on the link, which is no selection of the user's.
    void selection(int index, int* start, int* end) const override
    {
        if (m_link.Marked())
            *start = *end = 0;
        else
            Page().selection(index, start, end);
    }
    int selectionCount() const override { return m_link.Marked() ? 0 : Page().selectionCount(); }
    void addSelection(int start, int end) override { Page().addSelection(start, end); }
    void removeSelection(int index) override { Page().removeSelection(index); }
    void setSelection(int index, int start, int end) override
    {
        Page().setSelection(index, start, end);
    }
    int cursorPosition() const override { return Page().cursorPosition(); }
    void setCursorPosition(int position) override { Page().setCursorPosition(position); }
    QString text(int start, int end) const override { return Page().text(start, end); }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override
    {
        return Page().textBeforeOffset(offset, boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override
    {
        return Page().textAfterOffset(offset, boundary, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override
    {
        return Page().textAtOffset(offset, boundary, start, end);
    }
    int characterCount() const override { return Page().characterCount(); }
    QRect characterRect(int offset) const override { return Page().characterRect(offset); }
    int offsetAtPoint(const QPoint& point) const override { return Page().offsetAtPoint(point); }
    void scrollToSubstring(int start, int end) override { Page().scrollToSubstring(start, end); }
    QString attributes(int offset, int* start, int* end) const override
    {
        return Page().attributes(offset, start, end);
    }

private:
    QAccessibleTextInterface& Page() const
    {
        return *QAccessible::queryAccessibleInterface(&m_link.Browser())->textInterface();
    }

    HelpLinkStandIn& m_link;
};

} // namespace

QAccessibleInterface* HelpLinkAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(HelpLinkStandIn::staticMetaObject.className()))
        return new HelpLinkAccessible(static_cast<HelpLinkStandIn*>(object));
    return nullptr;
}

} // namespace tovel::ui
