#pragma once
// Running a window modally over its owner, which takes no input meanwhile.

class QDialog;
class QWidget;

namespace tovel::ui {

// Runs window modally over owner, if any: the owner's window is disabled while it is open and
// enabled and activated again afterwards, and the window stays above it. The window is a
// top-level of its own rather than a child, so disabling the owner leaves the window itself
// usable.
int ExecOver(QDialog& window, QWidget* owner);

} // namespace tovel::ui
