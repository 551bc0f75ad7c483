#include "HelpBrowser.h"

#include "HelpLink.h"
#include "HelpStrings.h"
#include "LocalText.h"

#include <QAccessible>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <utility>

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

HelpBrowser::HelpBrowser(PageLoader loader, QWidget* parent)
    : QTextBrowser(parent), m_loader(std::move(loader))
{
    connect(this, &QTextEdit::cursorPositionChanged, this, &HelpBrowser::TellCursor);
    connect(this, &QTextEdit::selectionChanged, this, &HelpBrowser::TellSelection);
}

HelpBrowser::~HelpBrowser()
{
    ForgetLink();
}

void HelpBrowser::Open(unsigned topic, bool fresh)
{
    if (fresh)
        m_topics.clear();
    else if (!m_topics.empty())
        m_topics.resize(m_at + 1);
    m_topics.push_back(topic);
    m_at = m_topics.size() - 1;
    Show();
}

std::optional<unsigned> HelpBrowser::CurrentTopic() const
{
    if (m_at >= m_topics.size())
        return std::nullopt;
    return m_topics[m_at];
}

void HelpBrowser::backward()
{
    if (m_at == 0)
        return;
    --m_at;
    Show();
}

void HelpBrowser::forward()
{
    if (m_at + 1 >= m_topics.size())
        return;
    ++m_at;
    Show();
}

QVariant HelpBrowser::loadResource(int type, const QUrl&)
{
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    return QByteArray();
}

bool HelpBrowser::focusNextPrevChild(bool next)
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

void HelpBrowser::focusOutEvent(QFocusEvent* event)
{
    ForgetLink();
    QTextBrowser::focusOutEvent(event);
}

void HelpBrowser::Show()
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

void HelpBrowser::AnnounceLink()
{
    ForgetLink();
    const QTextCursor selection = textCursor();
    QString text = selection.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    m_link = new HelpLinkStandIn(*this, selection.selectionStart(), selection.selectionEnd(), text);
    QAccessibleEvent focus(m_link, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool HelpBrowser::ForgetLink()
{
    const bool had = !m_link.isNull();
    delete m_link;
    return had;
}

void HelpBrowser::TellCursor()
{
    if (m_link.isNull())
        return;
    QAccessibleTextCursorEvent moved(m_link.data(), textCursor().position());
    QAccessible::updateAccessibility(&moved);
}

void HelpBrowser::TellSelection()
{
    if (m_link.isNull())
        return;
    const QTextCursor selection = textCursor();
    QAccessibleTextSelectionEvent selected(m_link.data(), selection.selectionStart(),
                                           selection.selectionEnd());
    QAccessible::updateAccessibility(&selected);
}

} // namespace tovel::ui
