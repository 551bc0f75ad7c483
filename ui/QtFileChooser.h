#pragma once

#include "Seams.h"

#include <QStringList>

class QFileDialog;

namespace tovel::ui {

// The save-file chooser on Qt's own file dialog, on every desktop: the native choosers that
// platform themes offer differ from it in ways the form cannot accept (see ConfigureSaveDialog).
// Each opening starts with an empty name and the first type, in the folder of the path last
// chosen through it, which it keeps in memory only.
class QtFileChooser final : public IFileChooser
{
public:
    std::optional<QString> ChooseSaveFile(QWidget* owner, const SaveFileRequest& request) override;

private:
    QString m_lastFolder;
};

// The types as the file dialog lists them: "Description (patterns)" entries, in order.
QStringList NameFiltersOf(const std::vector<FileType>& types);

// Sets up a dialog for the request (Qt's own dialog, kind, filters, default extension, overwrite
// prompt); a pattern "*.*" lists every file, names without a dot too, and choosing it leaves the
// typed name as it is. The side bar offers the usual places, and the dialog opens wide enough to
// show each of them and every column whole, Name for a name of 40 letters.
void ConfigureSaveDialog(QFileDialog& dialog, const SaveFileRequest& request);

} // namespace tovel::ui
