#include "QtFileChooser.h"

#include "FileTypeFilter.h"
#include "LocalText.h"
#include "ModalWindow.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace tovel::ui {
namespace {

// Qt's own file dialog reads its state (last folder, history, view) from the user's shared
// "QtProject" settings when it is built and writes it back when it is destroyed; no option turns
// that off. The tool reads and writes no settings, so while a dialog exists the user's settings
// path names a folder below a device file: no user, root included, can create it, so the dialog
// finds nothing to read and its write fails without touching the disk. A temporary folder would
// depend on TMPDIR being usable, and fall back to the real settings when it is not. (Where the
// native format is a registry, as on Windows, the path cannot be moved and this changes nothing.)
class ScopedUnreachableUserSettings final
{
public:
    ScopedUnreachableUserSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("/dev/null/tovel-keeps-no-settings"));
    }
    ~ScopedUnreachableUserSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    ScopedUnreachableUserSettings(const ScopedUnreachableUserSettings&) = delete;
    ScopedUnreachableUserSettings& operator=(const ScopedUnreachableUserSettings&) = delete;
};

// A file dialog asks the platform theme for its native helper while it is being built, before
// any option can be set, and the GTK theme's helper builds GTK's own chooser at once, which
// creates folders for its bookmarks and recent files and opens the desktop settings database.
// Native dialogs are switched off for the whole application while the dialog is built; the
// dialog's own option keeps it so afterwards.
class ScopedNoNativeDialogs final
{
public:
    ScopedNoNativeDialogs() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    ~ScopedNoNativeDialogs()
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, m_before);
    }
    ScopedNoNativeDialogs(const ScopedNoNativeDialogs&) = delete;
    ScopedNoNativeDialogs& operator=(const ScopedNoNativeDialogs&) = delete;

private:
    bool m_before = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
};

// Qt's own file dialog, never a native one; see ConfigureSaveDialog.
std::unique_ptr<QFileDialog> MakeOwnFileDialog()
{
    const ScopedNoNativeDialogs noNativeDialogs;
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

// On the system the filter comes from, "*.*" matches every name; a glob here wants a dot.
QStringList PatternsForModel(const QString& pattern)
{
    QStringList patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& one : patterns) {
        one = one.trimmed();
        if (one == QLatin1String("*.*"))
            one = QStringLiteral("*");
    }
    return patterns;
}

} // namespace

QStringList NameFiltersOf(const QString& filter)
{
    QStringList names;
    for (const FileType& type : ParseFileTypeFilter(ToLocal8(filter))) {
        const QString description = FromLocal8(type.description);
        // The description is shown as written; the dialog reads its patterns from the
        // parentheses, so the pattern is added only when the description lacks it.
        const QString pattern = FromLocal8(type.pattern);
        names << (description.contains(QLatin1Char('(') + pattern + QLatin1Char(')'))
                      ? description
                      : QStringLiteral("%1 (%2)").arg(description, pattern));
    }
    return names;
}

void ConfigureSaveDialog(QFileDialog& dialog, const SaveFileRequest& request)
{
    dialog.setObjectName(QStringLiteral("saveFileChooser"));
    // Qt's own dialog on every desktop. The native ones a platform theme hands the request to
    // (GTK's, the desktop portal's) check for an existing file before the default extension is
    // added, so "plan" replaces plan.txt unasked; they cut the type descriptions at "(", match
    // "*.*" their own way, show no title, and keep recent files and settings of their own.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    const QStringList names = NameFiltersOf(request.filter);
    dialog.setNameFilters(names);
    if (!names.isEmpty())
        dialog.selectNameFilter(names.first());
    dialog.setDefaultSuffix(request.defaultExtension);

    const std::vector<FileType> types = ParseFileTypeFilter(ToLocal8(request.filter));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return; // a native dialog applies the patterns itself
    auto applyPatterns = [model, names, types](const QString& selected) {
        const auto index = names.indexOf(selected);
        if (index >= 0 && static_cast<std::size_t>(index) < types.size())
            model->setNameFilters(
                PatternsForModel(FromLocal8(types[static_cast<std::size_t>(index)].pattern)));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, applyPatterns);
    applyPatterns(dialog.selectedNameFilter());
}

std::optional<QString> QtFileChooser::ChooseSaveFile(QWidget* owner, const SaveFileRequest& request)
{
    const ScopedUnreachableUserSettings noSettings; // outlives the dialog, which saves on exit
    const std::unique_ptr<QFileDialog> dialog = MakeOwnFileDialog();
    ConfigureSaveDialog(*dialog, request);
    if (ExecOver(*dialog, owner) != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace tovel::ui
