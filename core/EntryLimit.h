#pragma once
// A field's rules for text that comes in, whatever its source (a keystroke, a paste, a drop, an
// input method, the program's own text): every field is a single line, so an insertion is kept
// only up to its first line break or NUL, and the entry limit counts the bytes of UTF-8 the core
// will hold rather than UTF-16 units, so a two-byte letter counts two and a character is never
// cut in half. Deletions are never refused. Both front-ends' text boxes hold UTF-16 and apply
// these rules after each edit.

#include <string>
#include <string_view>

namespace tovel {

// Given the text before and after one edit, returns the edited text with the inserted part cut:
// at its first CR, LF or NUL, then so that the whole fits in maxBytes (-1: no limit) with whole
// characters only. cursor is the caret after the edit, which marks where the inserted part ends
// (any other value: found by comparing the texts); it is moved to the end of what was kept when
// something was cut. refused, when given, tells whether the limit turned away part of the
// insertion.
std::u16string LimitInsertion(std::u16string_view before, std::u16string_view after, int& cursor,
                              int maxBytes, bool* refused = nullptr);

// True when text holds a character that no single-line field keeps: CR, LF or NUL.
bool HoldsLineBreak(std::u16string_view text);

// Whether a path chosen in a chooser or dropped on FILE NAME may replace the field's text, as far
// as its text tells: not empty, without a line break (the field would keep only what comes
// before it, another file's name), and of at most kMaxChosenPathLength bytes. A front-end adds
// what only its system can tell (that the path names what it was read from, that it is no
// folder).
bool IsTakeablePathText(std::u16string_view path);

} // namespace tovel
