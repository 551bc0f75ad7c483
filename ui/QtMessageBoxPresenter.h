#pragma once

#include "Seams.h"

namespace tovel::ui {

// Message boxes on QMessageBox: the type's buttons and icon, F1 passed on as the help command.
class QtMessageBoxPresenter final : public IMessageBoxPresenter
{
public:
    explicit QtMessageBoxPresenter(IHelpCommand* help = nullptr) : m_help(help) {}
    void SetHelpCommand(IHelpCommand* help) { m_help = help; }

    int Show(QWidget* owner, const QString& caption, const QString& text, unsigned type) override;

private:
    IHelpCommand* m_help;
};

} // namespace tovel::ui
