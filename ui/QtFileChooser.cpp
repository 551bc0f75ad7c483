#include "QtFileChooser.h"

#include "FileTypeFilter.h"
#include "LocalText.h"
#include "ModalWindow.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tovel::ui {
namespace {

// Qt's own file dialog reads its state (last folder, history, view) from the user's shared
// "QtProject" settings when it is built and writes it back when it is destroyed; no option turns
// that off. The tool reads and writes no settings, so while a dialog exists the user's settings
// path points at an empty folder of its own, removed afterwards. (Where the native format is a
// registry, as on Windows, the path cannot be moved and this changes nothing.)
class ScopedThrowawayUserSettings final
{
public:
    ScopedThrowawayUserSettings()
    {
        if (m_folder.isValid())
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
    }
    ~ScopedThrowawayUserSettings()
    {
        if (m_folder.isValid())
            QSettings::setPath(
                QSettings::NativeFormat, QSettings::UserScope,
                QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    ScopedThrowawayUserSettings(const ScopedThrowawayUserSettings&) = delete;
    ScopedThrowawayUserSettings& operator=(const ScopedThrowawayUserSettings&) = delete;

private:
    QTemporaryDir m_folder;
};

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
    const ScopedThrowawayUserSettings noSettings; // outlives the dialog, which saves on exit
    QFileDialog dialog;
    ConfigureSaveDialog(dialog, request);
    if (ExecOver(dialog, owner) != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace tovel::ui
