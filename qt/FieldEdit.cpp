#include "FieldEdit.h"

#include "ByteLimitValidator.h"
#include "FileAddress.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace tovel::ui {
namespace {

// The blank QLineEdit keeps on each side of its text inside the style's contents rectangle.
constexpr int kLineEditTextMargin = 2;

bool CarriesLocalFile(const QMimeData& data)
{
    const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// A line edit takes a drop with the action the source proposed, a move among them; a local file
// is taken as a copy, so that its source keeps it.
void CopyRatherThanMove(QDropEvent& event)
{
    if (event.isAccepted() && event.mimeData() != nullptr && CarriesLocalFile(*event.mimeData()))
        event.setDropAction(Qt::CopyAction);
}

} // namespace

std::optional<QByteArray> DroppedLocalFile(const QMimeData& data)
{
    // The source's own bytes, read by the address rule. QUrl takes "file:relative.txt" and an
    // address with a query for local files, and QUrl::toLocalFile() would decode the bytes as
    // UTF-8, putting U+FFFD for each byte of a name that is not, and that text names another
    // file.
    const QByteArray uriList = data.data(QStringLiteral("text/uri-list"));
    const std::optional<std::string> path = LocalPathOfUriList(
        std::string_view(uriList.constData(), static_cast<std::size_t>(uriList.size())));
    if (!path)
        return std::nullopt;
    return QByteArray(path->data(), static_cast<qsizetype>(path->size()));
}

// The rules sit in the validator because every way text enters a QLineEdit ends in the same
// validation of the whole would-be text: typing, Ctrl+V, Shift+Insert, the context menu, the X11
// selection pasted with the middle button, a drop, an input method's commit string, insert()
// and setText(). None of those paths is virtual on QLineEdit, so overriding each one would miss
// whichever a later Qt adds; the validator sees them all with the text before and after.
FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent), m_limit(new ByteLimitValidator(this))
{
    setValidator(m_limit);
    connect(this, &QLineEdit::textChanged, m_limit, &ByteLimitValidator::SetCurrentText);
    connect(m_limit, &ByteLimitValidator::limitRefused, this, &FieldEdit::OnLimitRefused);
    connect(this, &QLineEdit::textChanged, this, &FieldEdit::UpdateToolTip);
}

void FieldEdit::SetToolTipTexts(const QString& accepts, const QString& lastLine,
                                bool wholeTextWhenCut)
{
    m_accepts = accepts;
    m_toolTipLastLine = lastLine;
    m_wholeTextWhenCut = wholeTextWhenCut;
    UpdateToolTip();
}

void FieldEdit::UpdateToolTip()
{
    QString tip = m_wholeTextWhenCut && TextIsCut() ? text() : m_accepts;
    if (!m_toolTipLastLine.isEmpty())
        tip += QLatin1Char('\n') + m_toolTipLastLine;
    // A tooltip whose first line looks like markup is shown as rich text, and a path such as
    // "<img src=pipe>.txt" would then have it open and read "pipe" from the working folder, or
    // wait on it for ever. Such a text is shown as written instead.
    if (Qt::mightBeRichText(tip))
        tip = Qt::convertFromPlainText(tip, Qt::WhiteSpacePre);
    setToolTip(tip);
}

// The beep alone goes unnoticed where the desktop mutes it: the tooltip, which says what the
// field takes, shows at the field as well.
void FieldEdit::OnLimitRefused()
{
    QApplication::beep();
    ShowToolTipAtField();
    // A paste chosen in the field's context menu comes while the menu still holds the focus (a
    // drop from another program, while that program does), and the focus coming back to the
    // form hides every tooltip: the tip shows again then.
    disconnect(m_showWhenFocused);
    if (QGuiApplication::focusWindow() != window()->windowHandle()) {
        m_showWhenFocused = connect(
            qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* focused) {
                if (focused != nullptr && focused == window()->windowHandle())
                    ShowToolTipAtField();
            },
            Qt::SingleShotConnection);
    }
}

void FieldEdit::ShowToolTipAtField()
{
    // QToolTip puts a tip a pointer's height below and a little right of the point: from the
    // middle of the field's left end, that is just below the field, along it.
    QToolTip::showText(mapToGlobal(QPoint(0, height() / 2)), toolTip(), this);
}

bool FieldEdit::TextIsCut() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    const int room = contents.width() - margins.left() - margins.right() - 2 * kLineEditTextMargin;
    return fontMetrics().horizontalAdvance(displayText()) > room;
}

void FieldEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    UpdateToolTip();
}

void FieldEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateToolTip();
}

// A dropped file's address would reach a field as text ("file:///home/user/drop%20me.txt"),
// which names no file: a field that takes dropped files hands the path on instead, to replace
// its whole text as a path chosen in the chooser does. And no field takes a drop that carries a
// local file as a move, since the file manager it came from then removes the file; a drop that
// can only move it is refused, as is a path the taker refuses. Everything else is text under the
// field's usual rules. True when the drag or drop was dealt with here.
bool FieldEdit::TakeFileDrop(QDropEvent& event, bool dropped)
{
    const QMimeData* mimeData = event.mimeData();
    if (mimeData == nullptr || !CarriesLocalFile(*mimeData))
        return false;
    if ((event.possibleActions() & Qt::CopyAction) == 0) {
        event.ignore();
        return true;
    }
    const std::optional<QByteArray> path =
        m_takeDroppedFile ? DroppedLocalFile(*mimeData) : std::nullopt;
    if (!path)
        return false;
    if (m_takeDroppedFile(*path, dropped)) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    } else {
        event.ignore();
    }
    return true;
}

void FieldEdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!TakeFileDrop(*event, false)) {
        QLineEdit::dragEnterEvent(event);
        CopyRatherThanMove(*event);
    }
}

void FieldEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (!TakeFileDrop(*event, false)) {
        QLineEdit::dragMoveEvent(event);
        CopyRatherThanMove(*event);
    }
}

void FieldEdit::dropEvent(QDropEvent* event)
{
    if (!TakeFileDrop(*event, true)) {
        QLineEdit::dropEvent(event);
        CopyRatherThanMove(*event);
    }
}

void FieldEdit::keyPressEvent(QKeyEvent* event)
{
    // A single-line box takes Up as Left and Down as Right, Shift extending the selection; with
    // Ctrl, Alt or Meta the keys keep QLineEdit's meaning.
    const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    const Qt::KeyboardModifiers others =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!vertical || others != Qt::NoModifier) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent horizontal(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                         event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                         event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                         static_cast<quint16>(event->count()));
    QLineEdit::keyPressEvent(&horizontal);
    event->setAccepted(horizontal.isAccepted());
}

} // namespace tovel::ui
