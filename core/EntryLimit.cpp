#include "EntryLimit.h"

#include "FileTypeFilter.h"
#include "WideText.h"

#include <algorithm>

namespace tovel {
namespace {

bool IsLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\0';
}

std::size_t Bytes(std::u16string_view text)
{
    return Utf8Length(text);
}

// The part of after that the edit inserted, as [start, end): it replaced before[start,
// before.size() - (after.size() - end)). Both ends fall between whole characters: a pasted
// character whose first UTF-16 unit equals that of the one it replaces (two emoji of one block)
// must not leave that unit behind as half a character.
struct Inserted
{
    std::size_t start;
    std::size_t end;
};

Inserted FindInserted(std::u16string_view before, std::u16string_view after, int cursor)
{
    std::size_t suffix = 0;
    bool suffixKnown = false;
    // The caret ends where the insertion ends, which also settles which of several equal letters
    // was inserted ("b" pasted between "a" and "b").
    if (cursor >= 0 && static_cast<std::size_t>(cursor) <= after.size()) {
        const std::size_t tail = after.size() - static_cast<std::size_t>(cursor);
        if (tail <= before.size() &&
            after.substr(after.size() - tail) == before.substr(before.size() - tail)) {
            suffix = tail;
            suffixKnown = true;
        }
    }
    if (!suffixKnown) {
        std::size_t prefix = 0;
        while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
            ++prefix;
        while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
               before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
    }
    std::size_t start = 0;
    const std::size_t startLimit = std::min(before.size() - suffix, after.size() - suffix);
    while (start < startLimit && before[start] == after[start])
        ++start;
    if (start > 0 && IsSurrogatePairAt(after, start - 1))
        --start;
    std::size_t end = after.size() - suffix;
    if (end > 0 && IsSurrogatePairAt(after, end - 1))
        ++end;
    return {start, std::max(start, end)};
}

} // namespace

bool HoldsLineBreak(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(), IsLineBreak);
}

std::u16string LimitInsertion(std::u16string_view before, std::u16string_view after, int& cursor,
                              int maxBytes, bool* refused)
{
    if (refused != nullptr)
        *refused = false;
    const bool needsLineCut = HoldsLineBreak(after);
    // An edit that adds no bytes (a deletion, or a letter typed over a wider one) is never
    // refused. Counting UTF-16 units instead would let a two-byte letter typed over a one-byte
    // selection pass a full field's limit.
    const std::size_t afterBytes = Bytes(after);
    const auto limit = static_cast<std::size_t>(maxBytes);
    if (!needsLineCut && (maxBytes < 0 || afterBytes <= limit || afterBytes <= Bytes(before)))
        return std::u16string(after);

    const Inserted inserted = FindInserted(before, after, cursor);
    const std::u16string_view head = after.substr(0, inserted.start);
    const std::u16string_view tail = after.substr(inserted.end);
    std::u16string_view insertion = after.substr(inserted.start, inserted.end - inserted.start);
    // As a single-line box takes a multi-line paste: the first line, nothing after it.
    insertion = insertion.substr(
        0, static_cast<std::size_t>(std::find_if(insertion.begin(), insertion.end(), IsLineBreak) -
                                    insertion.begin()));

    std::u16string_view kept = insertion;
    const std::size_t wholeBytes = Bytes(head) + Bytes(insertion) + Bytes(tail);
    if (maxBytes >= 0 && wholeBytes > limit && wholeBytes > Bytes(before)) {
        const std::size_t around = Bytes(head) + Bytes(tail);
        const std::size_t room = around < limit ? limit - around : 0;
        std::size_t keptUnits = 0;
        std::size_t keptBytes = 0;
        while (keptUnits < insertion.size()) {
            const std::size_t length = IsSurrogatePairAt(insertion, keptUnits) ? 2 : 1;
            const std::size_t bytes = Bytes(insertion.substr(keptUnits, length));
            if (keptBytes + bytes > room)
                break;
            keptBytes += bytes;
            keptUnits += length;
        }
        kept = insertion.substr(0, keptUnits);
        if (refused != nullptr)
            *refused = true;
    }
    cursor = static_cast<int>(head.size() + kept.size());
    std::u16string result(head);
    result.append(kept).append(tail);
    return result;
}

bool IsTakeablePathText(std::u16string_view path)
{
    return !path.empty() && !HoldsLineBreak(path) && Utf8Length(path) <= kMaxChosenPathLength;
}

} // namespace tovel
