#pragma once
// Message boxes on QMessageBox: the type's buttons and icon, F1 passed on as the help command.

#include "Seams.h"

namespace tovel::ui {

class QtMessageBoxPresenter final : public IMessageBoxPresenter
{
public:
    int Show(QWidget* owner, const QString& caption, const QString& text, unsigned type,
             IHelpCommand& help) override;
};

} // namespace tovel::ui
