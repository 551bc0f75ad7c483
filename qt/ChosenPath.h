#pragma once
// What a path from outside FILE NAME must be before it replaces the field's text: one chosen in
// the chooser or dropped from a file manager. The field holds text, which the writer turns into
// the file's name as UTF-8, so a path is taken only where that text gives back the very file
// that was chosen or dropped.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tovel::ui {

// The text of a path given as the file system's bytes, where that text gives back exactly those
// bytes; nothing for a name that is not UTF-8, which no text in the field can name.
std::optional<QString> PathText(const QByteArray& path);

// Whether a chosen or dropped path may replace FILE NAME's text: not empty, without a line
// break (the field would keep only what comes before it, another file's name), of at most
// kMaxChosenPathLength bytes, not a folder (the chooser never hands one back), and naming what
// it was read from. Qt reads a name that is not UTF-8 with U+FFFD for each byte it cannot
// decode (a file address written with raw bytes, the chooser's own folder), and that text names
// another file, or none; so each name in the path that holds U+FFFD must be, in its folder, the
// one entry that reads as it and that entry's own name, or (a new name typed with U+FFFD) no
// entry at all.
bool IsTakeablePath(const QString& path);

} // namespace tovel::ui
