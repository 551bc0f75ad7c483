#pragma once

#include "Seams.h"

#include <QStringList>

class QFileDialog;

namespace tovel::ui {

// The save-file chooser on Qt's file dialog, native where the platform has one.
class QtFileChooser final : public IFileChooser
{
public:
    std::optional<QString> ChooseSaveFile(QWidget* owner, const SaveFileRequest& request) override;
};

// The filter as the file dialog lists it: "Description (patterns)" entries, in order.
QStringList NameFiltersOf(const QString& filter);

// Sets up a dialog for the request (kind, filters, default extension, overwrite prompt). Where
// the dialog is Qt's own, a pattern "*.*" lists every file, names without a dot too.
void ConfigureSaveDialog(QFileDialog& dialog, const SaveFileRequest& request);

} // namespace tovel::ui
