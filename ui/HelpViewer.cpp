#include "HelpViewer.h"

#include "FormGeometry.h"
#include "HelpPages.h"
#include "HelpStrings.h"
#include "LocalText.h"
#include "ProgramIcon.h"
#include "ProgramResources.h"
#include "platform/WindowPlacement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tovel::ui {
namespace {

// HTML in a page shows as written: the import hands HTML to the toolkit's HTML reader, which
// loads style sheets by name and, at a "<br>" in a table, drops the rest of the page.
constexpr QTextDocument::MarkdownFeatures kPageFeatures(QTextDocument::MarkdownDialectGitHub |
                                                        QTextDocument::MarkdownNoHTML);

// Markdown gives a table no room inside its cells: a little, and single rules between them.
void SpaceOutTables(QTextDocument& document)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setCellPadding(3);
            format.setCellSpacing(0);
            format.setBorderCollapse(true);
            table->setFormat(format);
        }
    }
}

// Every image of a page becomes its alternative text, in italics, before the page is laid out.
// The toolkit's own image handler looks for the file and a "name@2x" beside it before it asks
// the browser, and reads the file itself where the answer is not a picture.
void ReplaceImagesWithText(QTextDocument& document)
{
    struct Image
    {
        int position;
        QTextCharFormat format;
    };
    std::vector<Image> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                // Equal images side by side share one fragment.
                for (int i = 0; i < fragment.length(); ++i)
                    images.push_back({fragment.position() + i, fragment.charFormat()});
            }
        }
    }
    QTextCursor cursor(&document);
    for (auto image = images.rbegin(); image != images.rend(); ++image) {
        const QTextImageFormat picture = image->format.toImageFormat();
        QString text = picture.stringProperty(QTextFormat::ImageAltText);
        if (text.isEmpty())
            text = FromLocal8(strings::kHelpImageWithoutText);
        // The rest of its format stays: a link around the image leads on from its text.
        QTextCharFormat format = image->format;
        for (const int property :
             {QTextFormat::ObjectType, QTextFormat::ImageName, QTextFormat::ImageTitle,
              QTextFormat::ImageAltText, QTextFormat::ImageWidth, QTextFormat::ImageHeight})
            format.clearProperty(property);
        format.setFontItalic(true);
        cursor.setPosition(image->position);
        cursor.setPosition(image->position + 1, QTextCursor::KeepAnchor);
        cursor.insertText(text, format);
    }
}

} // namespace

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

// A browser whose pages come from its window, never from files or the network: a "topic:"
// link asks the window for that topic's page.
class HelpBrowser final : public QTextBrowser
{
public:
    using PageLoader = std::function<QString(unsigned topic)>;

    HelpBrowser(PageLoader loader, QWidget* parent)
        : QTextBrowser(parent), m_loader(std::move(loader))
    {
        connect(this, &QTextEdit::cursorPositionChanged, this, &HelpBrowser::TellCursor);
        connect(this, &QTextEdit::selectionChanged, this, &HelpBrowser::TellSelection);
    }
    // The stand-in goes while the text is whole: a reader told of its going asks for its parent.
    ~HelpBrowser() override { ForgetLink(); }
    HelpBrowser(const HelpBrowser&) = delete;
    HelpBrowser& operator=(const HelpBrowser&) = delete;

    // Shows the page of topic; with fresh, the pages before it are forgotten. The pages after
    // the one shown are forgotten either way, as a browser forgets them.
    void Open(unsigned topic, bool fresh)
    {
        if (fresh)
            m_topics.clear();
        else if (!m_topics.empty())
            m_topics.resize(m_at + 1);
        m_topics.push_back(topic);
        m_at = m_topics.size() - 1;
        Show();
    }

    // Back and Forward. The browser's own history is not used: it would show pages through its
    // own Markdown import, which reads HTML.
    void backward() override
    {
        if (m_at == 0)
            return;
        --m_at;
        Show();
    }

    void forward() override
    {
        if (m_at + 1 >= m_topics.size())
            return;
        ++m_at;
        Show();
    }

    // Nothing a page names is ever loaded. Where this answer is empty, the document loads the
    // resource itself: it opens "file:" and relative names (in the working folder, with ".bmp",
    // ".gif" ... tried), waits on a FIFO and reads an endless device. So every kind of resource
    // gets an answer that is not empty: a blank picture for an image, no text for the rest.
    QVariant loadResource(int type, const QUrl&) override
    {
        if (type == QTextDocument::ImageResource) {
            QImage blank(1, 1, QImage::Format_ARGB32);
            blank.fill(Qt::transparent);
            return blank;
        }
        return QByteArray();
    }

protected:
    // Tab and Shift+Tab select the next or previous link; a screen reader is told of it. From a
    // cursor without a selection, where reading with the arrow keys left it, they go on from
    // its line: the text itself would start again from the top (or the bottom), so the links
    // before (or after) that line are passed over.
    bool focusNextPrevChild(bool next) override
    {
        QTextCursor line = textCursor();
        const bool fromCursor = !line.hasSelection();
        line.movePosition(next ? QTextCursor::StartOfLine : QTextCursor::EndOfLine);
        auto passed = [&] {
            const QTextCursor link = textCursor();
            return next ? link.selectionEnd() <= line.position()
                        : link.selectionStart() >= line.position();
        };
        bool moved = QTextBrowser::focusNextPrevChild(next);
        while (fromCursor && hasFocus() && textCursor().hasSelection() && passed())
            moved = QTextBrowser::focusNextPrevChild(next);
        if (hasFocus() && textCursor().hasSelection())
            AnnounceLink();
        return moved;
    }

    // Whatever takes the keyboard next is a reader's focus: the link's stand-in is done.
    void focusOutEvent(QFocusEvent* event) override
    {
        ForgetLink();
        QTextBrowser::focusOutEvent(event);
    }

private:
    void Show()
    {
        // Read into a document of its own, which gets its layout only when it is shown: laid out
        // while it is read, a page costs many times more, since every piece added lays its
        // paragraph out again.
        auto* page = new QTextDocument(this);
        page->setDefaultFont(font());
        page->setMarkdown(m_loader(m_topics[m_at]), kPageFeatures);
        ReplaceImagesWithText(*page);
        SpaceOutTables(*page);
        // A screen reader names the text by the page it shows.
        setAccessibleName(page->firstBlock().text());
        // A reader that had a link as its focus gets the text back, and hears the new page's
        // name. Told before the page is set, so that the reader takes the cursor's move to the
        // page's start as where it already is, not as a line to read.
        if (ForgetLink() && hasFocus()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
        // setDocument deletes only a document of the editor's inner control, its first one;
        // the pages shown before are the browser's own. Deleted later, since a link on the
        // page before may have led here.
        QPointer<QTextDocument> before = document();
        if (before->parent() != this)
            before = nullptr;
        setDocument(page);
        if (before)
            before->deleteLater();
        emit backwardAvailable(m_at > 0);
        emit forwardAvailable(m_at + 1 < m_topics.size());
    }

    // A new stand-in for every link reached, so that a reader that keeps what it was told of
    // an object never hears the link before.
    void AnnounceLink()
    {
        ForgetLink();
        const QTextCursor selection = textCursor();
        QString text = selection.selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
        text.replace(QChar::LineSeparator, QLatin1Char(' '));
        m_link =
            new HelpLinkStandIn(*this, selection.selectionStart(), selection.selectionEnd(), text);
        QAccessibleEvent focus(m_link, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }

    // Whether there was one.
    bool ForgetLink()
    {
        const bool had = !m_link.isNull();
        delete m_link;
        return had;
    }

    // Once the link's stand-in is a reader's focus, the bridge has told the reader that the
    // text lost it, and a reader follows a cursor only in what it has as the focus. So the
    // stand-in tells where the text's cursor goes and what it selects, until the keyboard
    // leaves the text or the page changes. Giving the focus back to the text instead would make
    // the reader announce the text and drop the line that the cursor moved to.
    void TellCursor()
    {
        if (m_link.isNull())
            return;
        QAccessibleTextCursorEvent moved(m_link.data(), textCursor().position());
        QAccessible::updateAccessibility(&moved);
    }

    void TellSelection()
    {
        if (m_link.isNull())
            return;
        const QTextCursor selection = textCursor();
        QAccessibleTextSelectionEvent selected(m_link.data(), selection.selectionStart(),
                                               selection.selectionEnd());
        QAccessible::updateAccessibility(&selected);
    }

    PageLoader m_loader;
    std::vector<unsigned> m_topics;   // the pages shown, in the order they were opened
    std::size_t m_at = 0;             // the one on screen
    QPointer<HelpLinkStandIn> m_link; // the link Tab reached last, while it is a reader's focus
};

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

// Back or Forward: an action of window's, with the style's icon, that starts disabled.
QAction* AddPageAction(QWidget& window, QStyle::StandardPixmap icon, std::string_view text,
                       QKeySequence::StandardKey keys, const QString& name)
{
    auto* action = new QAction(window.style()->standardIcon(icon), FromLocal8(text), &window);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setEnabled(false);
    window.addAction(action);
    return action;
}

QAccessibleInterface* LinkAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(HelpLinkStandIn::staticMetaObject.className()))
        return new HelpLinkAccessible(static_cast<HelpLinkStandIn*>(object));
    return nullptr;
}

} // namespace

std::string BuiltInHelpPages()
{
    RegisterProgramResources();
    QFile pages(QStringLiteral(":/help/pages.md"));
    return pages.open(QIODevice::ReadOnly) ? pages.readAll().toStdString() : std::string();
}

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner), m_destroyWatch(*this, [this] { close(); })
{
    setObjectName(QStringLiteral("helpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the help never ends the run, even when it is the last window on screen (between
    // the form and a message box after it).
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(FromLocal8(strings::kHelpWindowTitle));
    // Its own, since it may have no owner to take one from.
    setWindowIcon(LoadProgramIcon());

    // A reader asks for the accessible object of a link's stand-in by its class; installing the
    // factory again changes nothing.
    QAccessible::installFactory(&LinkAccessibleFactory);
    m_browser = new HelpBrowser([this](unsigned topic) { return PageFor(topic); }, this);
    m_browser->setObjectName(QStringLiteral("helpText"));
    m_browser->setOpenLinks(false);
    m_browser->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::OnLinkClicked);
    // The keys (Alt+Left, Alt+Right and the keyboard's own Back and Forward) work anywhere in
    // the window, as the buttons do.
    m_back = AddPageAction(*this, QStyle::SP_ArrowBack, strings::kHelpBack, QKeySequence::Back,
                           QStringLiteral("helpBack"));
    m_forward = AddPageAction(*this, QStyle::SP_ArrowForward, strings::kHelpForward,
                              QKeySequence::Forward, QStringLiteral("helpForward"));
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("helpNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QHBoxLayout;
    for (QAction* action : {m_back, m_forward}) {
        auto* button = new QToolButton(this);
        button->setObjectName(action->objectName());
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);
    layout->addWidget(m_note);
    SizeToScreen();

    // Without a window manager nothing turns these keys into a close request.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::ALT | Qt::Key_F4)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    if (owner != nullptr)
        owner->installEventFilter(this);
}

void HelpWindow::ShowTopic(std::string helpFilePath, tovel::platform::SmallFileResult helpFile,
                           std::string builtInPages, unsigned topic)
{
    m_helpFilePath = std::move(helpFilePath);
    m_helpFile = std::move(helpFile);
    m_builtInPages = std::move(builtInPages);
    if (!isVisible())
        PlaceBesideOwner();
    show();
    // The mouse's back and forward buttons count anywhere over the window: its native window
    // sees them before any widget in it, some of which (a scroll bar) would take them.
    if (QWindow* native = windowHandle())
        native->installEventFilter(this);
    // Once shown, so that the page is laid out at the window's width: at a new widget's few
    // pixels a long word alone takes seconds.
    m_browser->Open(topic, true);
    raise();
    activateWindow();
    m_browser->setFocus(Qt::OtherFocusReason);
}

QString HelpWindow::PageFor(unsigned topic)
{
    const HelpPage page =
        ChooseHelpPage(m_helpFile, m_helpFilePath, kMaxHelpFileBytes, m_builtInPages, topic);
    // The path in it is display text only: a name that is not UTF-8 shows replacement marks.
    m_note->setText(FromLocal8(page.note));
    return QString::fromUtf8(page.markdown.data(), static_cast<qsizetype>(page.markdown.size()));
}

void HelpWindow::OnLinkClicked(const QUrl& link)
{
    if (const std::optional<unsigned> topic = TopicOfLink(ToLocal8(link.toString()))) {
        m_browser->Open(*topic, false);
        return;
    }
    // A help file may point to a web page; anything else (a local file) is not followed.
    const QString scheme = link.scheme();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
        scheme == QLatin1String("mailto"))
        QDesktopServices::openUrl(link);
}

QString HelpWindow::Text() const
{
    return m_browser->toPlainText();
}

QString HelpWindow::Note() const
{
    return m_note->text();
}

QString HelpWindow::PageTitle() const
{
    return m_browser->document()->firstBlock().text();
}

void HelpWindow::SizeToScreen()
{
    // About 90 characters by 34 lines of the window's font, so that a page reads without
    // scrolling sideways at any scale; never more than most of the screen.
    const QFontMetrics metrics(m_browser->font());
    QSize wanted(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 34);
    const QWidget* owner = parentWidget();
    if (const QScreen* screen =
            owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(wanted);
}

// Beside the window it came from where the screen has room, so that both can be read; else over
// it. The frames come into the rule as the form's does into its centring.
void HelpWindow::PlaceBesideOwner()
{
    platform::PlaceBeforeFirstShow(*this, [](const QRect& area, const QSize& outer,
                                             const QRect& owner) {
        return owner.isNull() ? CentredPosition(area, outer) : BesidePosition(area, outer, owner);
    });
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        QAction* action = button == Qt::BackButton      ? m_back
                          : button == Qt::ForwardButton ? m_forward
                                                        : nullptr;
        if (action != nullptr) {
            // A quick second click comes as a press and a double click: the press counts.
            if (event->type() == QEvent::MouseButtonPress)
                action->trigger();
            return true;
        }
    }
    // The owner going away takes the help along. A modal run only hides its window when it
    // ends, so the hide is what counts; a spontaneous one (the window system minimising the
    // owner) leaves the help alone.
    if (watched == parentWidget() && event->type() == QEvent::Hide && !event->spontaneous())
        close();
    return QDialog::eventFilter(watched, event);
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    // Without a window manager no one hands the keyboard back to the owner.
    if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible())
        owner->activateWindow();
    QDialog::closeEvent(event);
}

HelpViewer::~HelpViewer()
{
    delete m_window; // QPointer: already gone if it was closed or its owner took it along
}

bool HelpViewer::ShowTopic(QWidget* owner, const std::string& helpFile, unsigned topic)
{
    std::string builtInPages = BuiltInHelpPages();
    if (builtInPages.empty())
        return false;
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* window = modal != nullptr ? modal : owner != nullptr ? owner->window() : nullptr;
    // A closed window only waits to be deleted: a request that comes before it is (F1 right
    // after Esc) gets a new one.
    if (m_window && (m_window->parentWidget() != window || !m_window->isVisible()))
        delete m_window;
    if (!m_window)
        m_window = new HelpWindow(window);
    m_window->ShowTopic(helpFile,
                        helpFile.empty()
                            ? tovel::platform::SmallFileResult{}
                            : tovel::platform::ReadSmallRegularFile(helpFile, kMaxHelpFileBytes),
                        std::move(builtInPages), topic);
    return true;
}

} // namespace tovel::ui

#include "HelpViewer.moc"
