#include "HelpViewer.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace tovel::ui {

QString HelpViewerText(const QString& helpFile, unsigned topic)
{
    const QString topicText = QStringLiteral("0x%1").arg(topic, 5, 16, QLatin1Char('0'));
    QFile file(helpFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("Cannot find the help file\n%1\n\nRequested topic: %2.")
            .arg(helpFile, topicText);
    return QStringLiteral("Topic %1\n\n%2").arg(topicText, QString::fromLocal8Bit(file.readAll()));
}

HelpViewer::~HelpViewer()
{
    delete m_window; // QPointer: already gone if its owner took it along
}

bool HelpViewer::ShowTopic(QWidget* owner, const QString& helpFile, unsigned topic)
{
    if (!m_window) {
        // A window of its own, parented to the owner so that the owner's modality lets it in.
        auto* window = new QWidget(owner != nullptr ? owner->window() : nullptr, Qt::Window);
        window->setObjectName(QStringLiteral("helpViewer"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        m_text = new QPlainTextEdit(window);
        m_text->setObjectName(QStringLiteral("helpText"));
        m_text->setReadOnly(true);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(m_text);
        window->resize(420, 260);
        m_window = window;
    }
    m_window->setWindowTitle(QStringLiteral("Help"));
    m_text->setPlainText(HelpViewerText(helpFile, topic));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return true;
}

} // namespace tovel::ui
