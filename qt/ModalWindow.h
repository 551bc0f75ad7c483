#pragma once
// Running a window modally over its owner, which takes no input meanwhile, and finding the
// owner of a window that opens now.

class QDialog;
class QWidget;

namespace tovel::ui {

// Runs window application-modally over owner, if any: the owner takes no input while it is open
// but looks unchanged, the window stays above it, and the owner is activated again afterwards.
// The window is a top-level of its own rather than a child of the owner.
int ExecOver(QDialog& window, QWidget* owner);

// The owner of a window that opens now on behalf of window: the last modal window opened (the
// form, or a box or chooser over it), else window's top-level; nullptr for none.
QWidget* CurrentOwner(QWidget* window);

} // namespace tovel::ui
