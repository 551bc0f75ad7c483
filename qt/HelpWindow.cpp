#include "HelpWindow.h"

#include "FormGeometry.h"
#include "HelpBrowser.h"
#include "HelpLink.h"
#include "HelpPages.h"
#include "HelpStrings.h"
#include "LocalText.h"
#include "ProgramIcon.h"
#include "platform/WindowPlacement.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

#include <optional>
#include <string_view>
#include <utility>

namespace tovel::ui {
namespace {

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

} // namespace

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
    QAccessible::installFactory(&HelpLinkAccessibleFactory);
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
    // The same page read again, as where the file's state could not be told for sure: laying it
    // out again would show nothing new, and a held F1 would queue one layout for every repeat.
    const bool same =
        isVisible() && m_browser->CurrentTopic() == topic && helpFilePath == m_helpFilePath &&
        helpFile.status == m_helpFile.status && helpFile.text == m_helpFile.text &&
        helpFile.systemText == m_helpFile.systemText && builtInPages == m_builtInPages;
    m_helpFilePath = std::move(helpFilePath);
    m_helpFile = std::move(helpFile);
    m_builtInPages = std::move(builtInPages);
    if (same) {
        BringToFront();
        return;
    }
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
    BringToFront();
}

bool HelpWindow::ShowsAsItIs(const std::string& helpFilePath, unsigned topic) const
{
    return isVisible() && m_browser->CurrentTopic() == topic && helpFilePath == m_helpFilePath &&
           (helpFilePath.empty() ||
            tovel::platform::SameFileState(m_helpFile.stamp,
                                           tovel::platform::StampOfFile(helpFilePath)));
}

void HelpWindow::BringToFront()
{
    raise();
    // Once it has the keyboard, asking again would only send the window system another request.
    if (!isActiveWindow())
        activateWindow();
    m_browser->setFocus(Qt::OtherFocusReason);
}

QString HelpWindow::PageFor(unsigned topic)
{
    const HelpPage page =
        ChooseHelpPage(m_helpFile, m_helpFilePath, kMaxHelpFileBytes, m_builtInPages, topic);
    // The path in it is display text only: a name that is not UTF-8 shows replacement marks.
    m_note->setText(FromLocal8(page.note));
    // A built-in page with no help file there has nothing to say under it.
    m_note->setHidden(page.note.empty());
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
    // scrolling sideways at any scale; never more than most of the screen. Beside the form on a
    // laptop's screen it may be as narrow as kReadableColumns characters of text, the margins,
    // frame and scroll bar around them added.
    const QFontMetrics metrics(m_browser->font());
    const int around = layout()->contentsMargins().left() + layout()->contentsMargins().right() +
                       2 * m_browser->frameWidth() +
                       2 * qCeil(m_browser->document()->documentMargin()) +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_browser);
    QSize wanted(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 34);
    QSize least(metrics.averageCharWidth() * kReadableColumns + around, 0);
    const QWidget* owner = parentWidget();
    if (const QScreen* screen =
            owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen()) {
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
        least = least.boundedTo(wanted);
    }
    setMinimumWidth(least.width());
    resize(wanted);
}

// Beside the window it came from, so that both can be read: at its size where the screen has
// the room, else as narrow as the room beside it down to a readable width; over it only where
// not even that fits. The frames come into the rule as the form's does into its centring.
void HelpWindow::PlaceBesideOwner()
{
    platform::PlaceBeforeFirstShow(
        *this, [](const QRect& area, const QSize& outer, const QSize& minimum, const QRect& owner) {
            return owner.isNull() ? QRect(CentredPosition(area, outer), outer)
                                  : BesideRect(area, outer, minimum, owner);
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

} // namespace tovel::ui
