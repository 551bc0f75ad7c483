#include "HelpViewer.h"

#include "HelpPages.h"
#include "HelpStrings.h"
#include "LocalText.h"
#include "ProgramIcon.h"
#include "ProgramResources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QVBoxLayout>

#include <functional>
#include <optional>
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

// A browser whose pages come from its window, never from files or the network: a "topic:"
// link asks the window for that topic's page.
class HelpBrowser final : public QTextBrowser
{
public:
    using PageLoader = std::function<QString(unsigned topic)>;

    HelpBrowser(PageLoader loader, QWidget* parent)
        : QTextBrowser(parent), m_loader(std::move(loader))
    {
    }

    // Shows the page of topic; with fresh, the pages before it are forgotten.
    void Open(unsigned topic, bool fresh)
    {
        if (fresh)
            m_topics.clear();
        m_topics.push_back(topic);
        Show(topic);
    }

    // Alt+Left. The browser's own history is not used: it would show pages through its own
    // Markdown import, which reads HTML.
    void backward() override
    {
        if (m_topics.size() < 2)
            return;
        m_topics.pop_back();
        Show(m_topics.back());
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

private:
    void Show(unsigned topic)
    {
        // Read into a document of its own, which gets its layout only when it is shown: laid out
        // while it is read, a page costs many times more, since every piece added lays its
        // paragraph out again.
        auto* page = new QTextDocument(this);
        page->setDefaultFont(font());
        page->setMarkdown(m_loader(topic), kPageFeatures);
        ReplaceImagesWithText(*page);
        SpaceOutTables(*page);
        // setDocument deletes only a document of the editor's inner control, its first one;
        // the pages shown before are the browser's own. Deleted later, since a link on the
        // page before may have led here.
        QPointer<QTextDocument> before = document();
        if (before->parent() != this)
            before = nullptr;
        setDocument(page);
        if (before)
            before->deleteLater();
        // A screen reader names the text by the page it shows.
        setAccessibleName(page->firstBlock().text());
    }

    PageLoader m_loader;
    std::vector<unsigned> m_topics; // those that led here, the one shown last
};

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

    m_browser = new HelpBrowser([this](unsigned topic) { return PageFor(topic); }, this);
    m_browser->setObjectName(QStringLiteral("helpText"));
    m_browser->setOpenLinks(false);
    m_browser->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::OnLinkClicked);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("helpNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_note->setForegroundRole(QPalette::PlaceholderText); // a quiet line, not a warning
    auto* layout = new QVBoxLayout(this);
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
        PlaceOverOwner();
    show();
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

void HelpWindow::PlaceOverOwner()
{
    const QWidget* owner = parentWidget();
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    const QPoint centre = owner != nullptr ? owner->frameGeometry().center() : area.center();
    QRect placed(QPoint(), size());
    placed.moveCenter(centre);
    if (area.isValid()) {
        // Keep the title bar on the screen where the owner is near an edge.
        placed.moveLeft(
            qBound(area.left(), placed.left(), qMax(area.left(), area.right() - placed.width())));
        placed.moveTop(
            qBound(area.top(), placed.top(), qMax(area.top(), area.bottom() - placed.height())));
    }
    move(placed.topLeft());
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event)
{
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
