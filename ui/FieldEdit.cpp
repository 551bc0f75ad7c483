#include "FieldEdit.h"

#include "ByteLimitValidator.h"

#include <QApplication>
#include <QKeyEvent>

namespace tovel::ui {

// The rules sit in the validator because every way text enters a QLineEdit ends in the same
// validation of the whole would-be text: typing, Ctrl+V, Shift+Insert, the context menu, the X11
// selection pasted with the middle button, a drop, an input method's commit string, insert()
// and setText(). None of those paths is virtual on QLineEdit, so overriding each one would miss
// whichever a later Qt adds; the validator sees them all with the text before and after.
FieldEdit::FieldEdit(bool singleLine, QWidget* parent)
    : QLineEdit(parent), m_limit(new ByteLimitValidator(this))
{
    m_limit->SetSingleLine(singleLine);
    m_limit->SetRefusalHandler([this] { emit limitRefused(); });
    setValidator(m_limit);
    connect(this, &QLineEdit::textChanged, m_limit, &ByteLimitValidator::SetCurrentText);
    connect(this, &FieldEdit::limitRefused, this, [] { QApplication::beep(); });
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
