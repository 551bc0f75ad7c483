#include "ModalWindow.h"

#include "platform/ForeignDestroyWatch.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWindow>

namespace tovel::ui {

int ExecOver(QDialog& window, QWidget* owner)
{
    window.setWindowModality(Qt::ApplicationModal);
    QPointer<QWidget> ownerWindow = owner != nullptr ? owner->window() : nullptr;
    if (ownerWindow) {
        window.winId(); // creates the native window, so that it can be given a transient parent
        if (ownerWindow->windowHandle() != nullptr)
            window.windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    // Application modality keeps every input away from the owner while the window is open.
    // Disabling the owner as well would draw each of its controls greyed out.
    // A window another program destroys counts as closed, as by its close box.
    const platform::ForeignDestroyWatch watch(window, [&window] { window.reject(); });
    const int result = window.exec();
    if (ownerWindow) {
        // The owner takes the keyboard back. Window managers usually hand it back by themselves;
        // without one (or offscreen) no window would have it, and the form would take no keys.
        if (ownerWindow->isVisible())
            ownerWindow->activateWindow();
    }
    return result;
}

QWidget* CurrentOwner(QWidget* window)
{
    // A child window is never an owner: its top-level is.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible())
        return modal->window();
    return window != nullptr ? window->window() : nullptr;
}

} // namespace tovel::ui
