#pragma once

#include "Seams.h"

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;

namespace tovel::ui {

// A small help viewer of the program's own: one window that shows the help file's text with
// the requested topic, or says plainly that the help file cannot be found. It stays open beside
// the form, and a second request reuses it.
class HelpViewer final : public IHelpViewer
{
public:
    HelpViewer() = default;
    ~HelpViewer() override;
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    bool ShowTopic(QWidget* owner, const QString& helpFile, unsigned topic) override;

    QWidget* Window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
    QPlainTextEdit* m_text = nullptr;
};

// The viewer's text for a help file and topic.
QString HelpViewerText(const QString& helpFile, unsigned topic);

} // namespace tovel::ui
