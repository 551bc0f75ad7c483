#pragma once
// A field's rules for text that comes in, applied to every edit whatever its source (a keystroke,
// a paste, a drop, an input method's commit, the program's own setText): every field is a
// single line, so an insertion is kept only up to its first line break or NUL, and the entry
// limit counts bytes of the local 8-bit encoding (UTF-8: Qt 6 takes it to be UTF-8 on Linux
// whatever the locale) rather than UTF-16 units, so a two-byte letter counts two and a character
// is never cut in half. Deletions are never refused.

#include <QValidator>

namespace tovel::ui {

// Given the text before and after one edit, returns the edited text with the inserted part cut:
// at its first CR, LF or NUL, then so that the whole fits in maxBytes (-1: no limit) with whole
// characters only. cursor is the caret after the edit, which marks where the inserted part ends
// (any other value: found by comparing the texts); it is moved to the end of what was kept when
// something was cut. refused, when given, tells whether the limit turned away part of the
// insertion.
QString LimitInsertion(const QString& before, const QString& after, int& cursor, int maxBytes,
                       bool* refused = nullptr);

// True when text holds a character that no single-line field keeps: CR, LF or NUL.
bool HoldsLineBreak(const QString& text);

class ByteLimitValidator final : public QValidator
{
    Q_OBJECT
public:
    explicit ByteLimitValidator(QObject* parent = nullptr) : QValidator(parent) {}

    void SetMaxBytes(int maxBytes) { m_maxBytes = maxBytes; }

    // The text the field held before the edit being validated.
    void SetCurrentText(const QString& text) { m_current = text; }

    State validate(QString& input, int& pos) const override;

signals:
    // The entry limit turned away a keystroke or part of an insertion.
    void limitRefused() const;

private:
    int m_maxBytes = -1; // no limit
    QString m_current;
};

} // namespace tovel::ui
