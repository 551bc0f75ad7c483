#pragma once
// An entry limit counted in bytes of the local 8-bit encoding rather than in UTF-16 units, so a
// two-byte letter counts two. Typed or pasted text that would pass the limit is cut to what
// fits; text put in by the program and deletions are never refused.

#include <QValidator>

namespace tovel::ui {

// Given the text before and after one edit, returns the edited text with the inserted part cut
// so that the whole fits in maxBytes; cursor is moved to the end of what was kept.
QString LimitInsertion(const QString& before, const QString& after, int& cursor, int maxBytes);

class ByteLimitValidator final : public QValidator
{
    Q_OBJECT
public:
    explicit ByteLimitValidator(QObject* parent = nullptr) : QValidator(parent) {}

    void SetMaxBytes(int maxBytes) { m_maxBytes = maxBytes; }
    int MaxBytes() const { return m_maxBytes; }

    // The text the field held before the edit being validated.
    void SetCurrentText(const QString& text) { m_current = text; }

    State validate(QString& input, int& pos) const override;

private:
    int m_maxBytes = -1; // no limit
    QString m_current;
};

} // namespace tovel::ui
