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
#include <QTextTable>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace tovel::ui {
namespace {

QUrl TopicUrl(unsigned topic)
{
    return QUrl(QStringLiteral("topic:") + FromLocal8(TopicName(topic)));
}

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

    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::MarkdownResource) {
            if (const std::optional<unsigned> topic = TopicOfLink(ToLocal8(name.toString())))
                return m_loader(*topic);
        }
        return {};
    }

private:
    PageLoader m_loader;
};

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

} // namespace

std::string BuiltInHelpPages()
{
    RegisterProgramResources();
    QFile pages(QStringLiteral(":/help/pages.md"));
    return pages.open(QIODevice::ReadOnly) ? pages.readAll().toStdString() : std::string();
}

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("helpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the help never ends the run, even when it is the last window on screen (between
    // the form and a message box after it).
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(FromLocal8(strings::kHelpWindowTitle));
    // Its own, since it may have no owner to take one from.
    setWindowIcon(LoadProgramIcon());

    auto* browser = new HelpBrowser([this](unsigned topic) { return PageFor(topic); }, this);
    m_browser = browser;
    m_browser->setObjectName(QStringLiteral("helpText"));
    m_browser->setOpenLinks(false);
    m_browser->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::OnLinkClicked);
    // A screen reader names the text by the page it shows.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        m_browser->setAccessibleName(PageTitle());
        SpaceOutTables(*m_browser->document());
    });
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

void HelpWindow::ShowTopic(const QString& helpFilePath, platform::SmallFileResult helpFile,
                           std::string builtInPages, unsigned topic)
{
    m_helpFilePath = helpFilePath;
    m_helpFile = std::move(helpFile);
    m_builtInPages = std::move(builtInPages);
    m_browser->clearHistory();
    m_browser->setSource(TopicUrl(topic), QTextDocument::MarkdownResource);
    if (!isVisible())
        PlaceOverOwner();
    show();
    raise();
    activateWindow();
    m_browser->setFocus(Qt::OtherFocusReason);
}

QString HelpWindow::PageFor(unsigned topic)
{
    const HelpPage page = ChooseHelpPage(m_helpFile, ToLocal8(m_helpFilePath), kMaxHelpFileBytes,
                                         m_builtInPages, topic);
    m_note->setText(FromLocal8(page.note));
    return QString::fromUtf8(page.markdown.data(), static_cast<qsizetype>(page.markdown.size()));
}

void HelpWindow::OnLinkClicked(const QUrl& link)
{
    if (TopicOfLink(ToLocal8(link.toString()))) {
        m_browser->setSource(link, QTextDocument::MarkdownResource);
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

bool HelpViewer::ShowTopic(QWidget* owner, const QString& helpFile, unsigned topic)
{
    std::string builtInPages = BuiltInHelpPages();
    if (builtInPages.empty())
        return false;
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* window = modal != nullptr ? modal : owner != nullptr ? owner->window() : nullptr;
    if (m_window && m_window->parentWidget() != window)
        delete m_window;
    if (!m_window)
        m_window = new HelpWindow(window);
    m_window->ShowTopic(helpFile,
                        platform::ReadSmallRegularFile(QFile::encodeName(helpFile).toStdString(),
                                                       kMaxHelpFileBytes),
                        std::move(builtInPages), topic);
    return true;
}

} // namespace tovel::ui
