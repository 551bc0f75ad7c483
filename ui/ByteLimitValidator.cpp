#include "ByteLimitValidator.h"

#include "LocalText.h"

namespace tovel::ui {

QString LimitInsertion(const QString& before, const QString& after, int& cursor, int maxBytes)
{
    // An edit that adds no bytes (a deletion, or a letter typed over a wider one) is never
    // refused. Counting UTF-16 units instead would let a two-byte letter typed over a one-byte
    // selection pass a full field's limit.
    const int afterBytes = Local8Length(after);
    if (maxBytes < 0 || afterBytes <= maxBytes || afterBytes <= Local8Length(before))
        return after;

    // The edit replaced before[prefix, before.size() - suffix) by after[prefix, insertEnd).
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const qsizetype insertEnd = after.size() - suffix;

    const QString head = after.left(prefix);
    const QString tail = after.mid(insertEnd);
    const int room = maxBytes - Local8Length(head) - Local8Length(tail);
    QString kept;
    for (qsizetype i = prefix; i < insertEnd;) {
        // Never split a surrogate pair.
        const qsizetype length = after[i].isHighSurrogate() && i + 1 < insertEnd ? 2 : 1;
        const QString character = after.mid(i, length);
        if (Local8Length(kept + character) > room)
            break;
        kept += character;
        i += length;
    }
    cursor = static_cast<int>(head.size() + kept.size());
    return head + kept + tail;
}

QValidator::State ByteLimitValidator::validate(QString& input, int& pos) const
{
    input = LimitInsertion(m_current, input, pos, m_maxBytes);
    return Acceptable;
}

} // namespace tovel::ui
