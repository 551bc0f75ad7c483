#include "ModalWindow.h"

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
    const bool disable = ownerWindow && ownerWindow->isEnabled();
    if (disable)
        ownerWindow->setEnabled(false);
    const int result = window.exec();
    if (disable && ownerWindow)
        ownerWindow->setEnabled(true);
    return result;
}

} // namespace tovel::ui
