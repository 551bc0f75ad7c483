#pragma once
// The form's text box: a QLineEdit that never holds a line break or a NUL when its field is
// single-line, keeps its entry limit in whole characters, beeps when the limit turns text
// away, and moves the caret with Up and Down as with Left and Right.

#include <QLineEdit>

namespace tovel::ui {

class ByteLimitValidator;

class FieldEdit final : public QLineEdit
{
    Q_OBJECT
public:
    explicit FieldEdit(bool singleLine, QWidget* parent = nullptr);

    // The field's rules for incoming text, including its entry limit.
    ByteLimitValidator* Limit() const { return m_limit; }

signals:
    // The entry limit turned away a keystroke or part of an insertion; the field beeps on it.
    void limitRefused();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ByteLimitValidator* m_limit;
};

} // namespace tovel::ui
