#include "ByteLimitValidator.h"

#include "LocalText.h"

#include <algorithm>

namespace tovel::ui {
namespace {

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(u'\0');
}

bool IsSurrogatePairAt(const QString& text, qsizetype i)
{
    return i >= 0 && i + 1 < text.size() && text[i].isHighSurrogate() &&
           text[i + 1].isLowSurrogate();
}

// The part of after that the edit inserted, as [start, end): it replaced before[start,
// before.size() - (after.size() - end)). Both ends fall between whole characters: a pasted
// character whose first UTF-16 unit equals that of the one it replaces (two emoji of one block)
// must not leave that unit behind as half a character.
struct Inserted
{
    qsizetype start;
    qsizetype end;
};

Inserted FindInserted(const QString& before, const QString& after, int cursor)
{
    qsizetype suffix = -1;
    // The caret ends where the insertion ends, which also settles which of several equal letters
    // was inserted ("b" pasted between "a" and "b").
    if (cursor >= 0 && cursor <= after.size()) {
        const qsizetype tail = after.size() - cursor;
        if (tail <= before.size() &&
            QStringView(after).right(tail) == QStringView(before).right(tail))
            suffix = tail;
    }
    if (suffix < 0) {
        qsizetype prefix = 0;
        while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
            ++prefix;
        suffix = 0;
        while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
               before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
    }
    qsizetype start = 0;
    const qsizetype startLimit = std::min(before.size() - suffix, after.size() - suffix);
    while (start < startLimit && before[start] == after[start])
        ++start;
    if (IsSurrogatePairAt(after, start - 1))
        --start;
    qsizetype end = after.size() - suffix;
    if (IsSurrogatePairAt(after, end - 1))
        ++end;
    return {start, std::max(start, end)};
}

} // namespace

bool HoldsLineBreak(const QString& text)
{
    return std::any_of(text.begin(), text.end(), IsLineBreak);
}

QString LimitInsertion(const QString& before, const QString& after, int& cursor, int maxBytes,
                       bool* refused)
{
    if (refused != nullptr)
        *refused = false;
    const bool needsLineCut = HoldsLineBreak(after);
    // An edit that adds no bytes (a deletion, or a letter typed over a wider one) is never
    // refused. Counting UTF-16 units instead would let a two-byte letter typed over a one-byte
    // selection pass a full field's limit.
    const int afterBytes = Local8Length(after);
    if (!needsLineCut &&
        (maxBytes < 0 || afterBytes <= maxBytes || afterBytes <= Local8Length(before)))
        return after;

    const Inserted inserted = FindInserted(before, after, cursor);
    const QString head = after.left(inserted.start);
    const QString tail = after.mid(inserted.end);
    QString insertion = after.mid(inserted.start, inserted.end - inserted.start);
    // As a single-line box takes a multi-line paste: the first line, nothing after it.
    const auto lineEnd = std::find_if(insertion.begin(), insertion.end(), IsLineBreak);
    insertion.truncate(lineEnd - insertion.begin());

    QString kept = insertion;
    const QString whole = head + insertion + tail;
    if (maxBytes >= 0 && Local8Length(whole) > maxBytes &&
        Local8Length(whole) > Local8Length(before)) {
        const int room = maxBytes - Local8Length(head) - Local8Length(tail);
        kept.clear();
        for (qsizetype i = 0; i < insertion.size();) {
            const qsizetype length = IsSurrogatePairAt(insertion, i) ? 2 : 1;
            const QString character = insertion.mid(i, length);
            if (Local8Length(kept + character) > room)
                break;
            kept += character;
            i += length;
        }
        if (refused != nullptr)
            *refused = true;
    }
    cursor = static_cast<int>(head.size() + kept.size());
    return head + kept + tail;
}

QValidator::State ByteLimitValidator::validate(QString& input, int& pos) const
{
    bool refused = false;
    input = LimitInsertion(m_current, input, pos, m_maxBytes, &refused);
    if (refused)
        emit limitRefused();
    return Acceptable;
}

} // namespace tovel::ui
