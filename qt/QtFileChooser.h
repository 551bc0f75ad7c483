#pragma once

#include "Seams.h"

#include <QString>

namespace tovel::ui {

// The save-file chooser on Qt's own file dialog, on every desktop: the native choosers that
// platform themes offer differ from it in ways the form cannot accept (see MakeOwnFileDialog).
// Each opening starts with an empty name and the first type, in the folder of the path last
// chosen through it, which it keeps in memory only.
class QtFileChooser final : public IFileChooser
{
public:
    std::optional<QString> ChooseSaveFile(QWidget* owner, const SaveFileRequest& request) override;

private:
    QString m_lastFolder;
};

} // namespace tovel::ui
