#include "HelpViewer.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <string>

namespace tovel::ui {

QString HelpViewerText(const QString& helpFile, unsigned topic)
{
    const QString topicText = QStringLiteral("0x%1").arg(topic, 5, 16, QLatin1Char('0'));
    std::string content;
    if (!platform::ReadSmallRegularFile(QFile::encodeName(helpFile).toStdString(),
                                        kMaxHelpFileBytes, content))
        return QStringLiteral("Cannot find the help file\n%1\n\nRequested topic: %2.")
            .arg(helpFile, topicText);
    return QStringLiteral("Topic %1\n\n%2").arg(topicText, QString::fromLocal8Bit(content));
}

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("helpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the help never ends the run, even when it is the last window on screen (between
    // the form and a message box after it).
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Help"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("helpText"));
    m_text->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    resize(420, 260);

    // Without a window manager nothing turns these keys into a close request.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::ALT | Qt::Key_F4)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    if (owner != nullptr)
        owner->installEventFilter(this);
}

void HelpWindow::ShowText(const QString& text)
{
    m_text->setPlainText(text);
    if (!isVisible())
        PlaceOverOwner();
    show();
    raise();
    activateWindow();
}

QString HelpWindow::Text() const
{
    return m_text->toPlainText();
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
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    // Without a window manager no one hands the keyboard back to the owner.
    if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible())
        owner->activateWindow();
    QWidget::closeEvent(event);
}

HelpViewer::~HelpViewer()
{
    delete m_window; // QPointer: already gone if it was closed or its owner took it along
}

bool HelpViewer::ShowTopic(QWidget* owner, const QString& helpFile, unsigned topic)
{
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* window = modal != nullptr ? modal : owner != nullptr ? owner->window() : nullptr;
    if (m_window && m_window->parentWidget() != window)
        delete m_window;
    if (!m_window)
        m_window = new HelpWindow(window);
    m_window->ShowText(HelpViewerText(helpFile, topic));
    return true;
}

} // namespace tovel::ui
