#pragma once
// Running a window modally over its owner, which takes no input meanwhile.

class QDialog;
class QWidget;

namespace tovel::ui {

// Runs window application-modally over owner, if any: the owner takes no input while it is open
// but looks unchanged, the window stays above it, and the owner is activated again afterwards.
// The window is a top-level of its own rather than a child of the owner.
int ExecOver(QDialog& window, QWidget* owner);

} // namespace tovel::ui
