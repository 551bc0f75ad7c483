#pragma once
// The field's rules for incoming text (EntryLimit.h in the core) as a validator, which every edit
// of a QLineEdit passes through whatever its source: a keystroke, a paste, a drop, an input
// method's commit, the program's own setText.

#include <QValidator>

namespace tovel::ui {

// The core's rules of EntryLimit.h on Qt's strings.
QString LimitInsertion(const QString& before, const QString& after, int& cursor, int maxBytes,
                       bool* refused = nullptr);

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
