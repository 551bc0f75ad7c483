#include "QtFileChooser.h"

#include "FileTypeFilter.h"
#include "LocalText.h"
#include "ModalWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>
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

// Qt's own file dialog on every desktop. The native ones a platform theme hands the request to
// (GTK's, the desktop portal's) check for an existing file before the default extension is
// added, so "plan" replaces plan.txt unasked; they cut the type descriptions at "(", match "*.*"
// their own way, show no title, and keep recent files and settings of their own. The dialog asks
// the platform theme for its native helper while it is being built, before any option of its
// own can be set, and the GTK theme's helper builds GTK's chooser at once, which creates folders
// for its bookmarks and recent files and opens the desktop settings database: native dialogs are
// switched off for the whole application while it is built, and its own option keeps it so when
// it is shown.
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

// The detail view's columns, as the dialog's model numbers them.
enum DetailColumn
{
    kNameColumn,
    kSizeColumn,
    kTypeColumn,
    kDateColumn,
};

// The widest of texts in the view's font, with the room a cell keeps around its text.
int CellWidth(const QTreeView& view, const QStringList& texts)
{
    const QFontMetrics metrics = view.fontMetrics();
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest + 2 * metrics.horizontalAdvance(QLatin1Char('M'));
}

// The width an entry of kNameLetters letters takes in the Name column, its icon before it, as the
// view's delegate lays it out. The letters are as wide as "n", a little wider than the average of
// a name's letters, dots and dashes.
constexpr int kNameLetters = 40;

int NameCellWidth(const QTreeView& view)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = QString(kNameLetters, QLatin1Char('n'));
    // The view's icon size, or where it sets none, the style's, as the view itself falls back.
    const int icon = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(icon, icon);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width();
}

// What the Size, Type and Date columns will show, as the dialog's model writes it: sizes in
// every unit, the type names of the files the filter lists and of a folder, a date and time
// with two-digit fields.
QStringList SampleTexts(int column, const std::vector<FileType>& types)
{
    const QLocale locale = QLocale::system();
    switch (column) {
    case kSizeColumn:
        return {locale.formattedDataSize(1023), locale.formattedDataSize(1023 * 1024 + 1013),
                locale.formattedDataSize(Q_INT64_C(1023) * 1024 * 1024 * 1024 + 1000000000)};
    case kTypeColumn: {
        const QMimeDatabase mimeTypes;
        QStringList names = {mimeTypes.mimeTypeForName(QStringLiteral("inode/directory")).comment(),
                             mimeTypes.mimeTypeForName(QStringLiteral("text/plain")).comment()};
        for (const FileType& type : types) {
            const QString sample =
                FromLocal8(type.pattern).replace(QLatin1Char('*'), QStringLiteral("x"));
            names << mimeTypes.mimeTypeForFile(sample, QMimeDatabase::MatchExtension).comment();
        }
        return names;
    }
    case kDateColumn:
        return {locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 59)),
                                QLocale::ShortFormat)};
    default:
        return {};
    }
}

// Qt's dialog gives Size, Type and Date fixed widths from sample texts of its own ("128.88 GB",
// "mp3Folder") that real entries outgrow ("plain text document"), opens too narrow for all four
// columns, cuts a name of 30 letters in the middle while most of the screen is unused, and keeps
// its side bar narrower than the names of its places. Size, Type and Date now fit their texts as
// the folder's entries come in and Name takes the rest; the side bar is as wide as its widest
// place, and the dialog opens wide enough for both, with Name wide enough for 40 letters, as far
// as the screen allows. The parts are found by the names Qt gives them, which the chooser's tests
// check.
void FitSideBarAndDetailColumns(QFileDialog& dialog, const std::vector<FileType>& types)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* sideBar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    if (view == nullptr || sideBar == nullptr || splitter == nullptr || dialog.layout() == nullptr)
        return;
    QHeaderView* header = view->header();
    int viewNeeds = std::max(header->sectionSize(kNameColumn), NameCellWidth(*view));
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    for (int column = kSizeColumn; column < header->count(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        viewNeeds +=
            std::max(header->sectionSizeHint(column), CellWidth(*view, SampleTexts(column, types)));
    }
    viewNeeds += view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth();
    const int sideBarNeeds = sideBar->sizeHintForColumn(0) + 2 * sideBar->frameWidth();

    // The dialog's layout places the splitter, but the splitter places its panes only once it is
    // shown: until then the view keeps a default width that says nothing about the dialog's. The
    // width is therefore what lies around the splitter, the side bar, the handle and the view.
    dialog.layout()->activate();
    const int sideBarWidth = std::max(sideBar->width(), sideBarNeeds);
    int width =
        dialog.width() - splitter->width() + sideBarWidth + splitter->handleWidth() + viewNeeds;
    if (const QScreen* screen = dialog.screen())
        width = std::max(dialog.width(), std::min(width, screen->availableGeometry().width()));
    const int splitterWidth = splitter->width() + (width - dialog.width());
    dialog.resize(width, dialog.height());
    splitter->setSizes({sideBarWidth, splitterWidth - sideBarWidth - splitter->handleWidth()});
}

// Qt's dialog, saving, gives the typed name the extension of the chosen type's first pattern
// ("plan.txt" becomes "plan.kvt" with "Map files(*.kvt)"), also where that extension is a
// wildcard: with "All (*.*)" it became "plan.*", and a file of that very name was written. The
// type box's choice goes through the dialog's own handling as before (QFileDialog::
// selectNameFilter), but a type whose extension is a wildcard leaves the typed name as it was.
void KeepTypedNameOnWildcardType(QFileDialog& dialog, const std::vector<FileType>& types)
{
    auto* typeBox = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (typeBox == nullptr || nameBox == nullptr ||
        !QObject::disconnect(typeBox, &QComboBox::activated, &dialog, nullptr))
        return; // without the dialog's own handler out of the way, a restored name would be late
    QObject::connect(
        typeBox, &QComboBox::activated, &dialog, [&dialog, typeBox, nameBox, types](int index) {
            const QString typed = nameBox->text();
            dialog.selectNameFilter(typeBox->itemText(index));
            const auto type = static_cast<std::size_t>(index);
            const QString extension = type < types.size()
                                          ? QFileInfo(FromLocal8(types[type].pattern)).suffix()
                                          : QString();
            if (extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')) ||
                extension.contains(QLatin1Char('[')))
                nameBox->setText(typed);
        });
}

// The places a person looks first: the whole computer, the home folder, and the desktop and
// documents folders where the session has them, as the platform names them.
QList<QUrl> StandardPlaces()
{
    QList<QUrl> places = {QUrl(QStringLiteral("file:"))};
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::HomeLocation, QStandardPaths::DesktopLocation,
          QStandardPaths::DocumentsLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        const QUrl place = QUrl::fromLocalFile(path);
        if (!path.isEmpty() && QFileInfo(path).isDir() && !places.contains(place))
            places << place;
    }
    return places;
}

// The types as the file dialog lists them: "Description (patterns)" entries, in order.
QStringList NameFiltersOf(const std::vector<FileType>& types)
{
    QStringList names;
    for (const FileType& type : types) {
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

// Sets up a dialog for the request (kind, filters, default extension, overwrite prompt); a
// pattern "*.*" lists every file, names without a dot too, and choosing it leaves the typed name
// as it is. The side bar offers the usual places, and the dialog opens wide enough to show each
// of them and every column whole, Name for a name of 40 letters.
void ConfigureSaveDialog(QFileDialog& dialog, const SaveFileRequest& request)
{
    dialog.setObjectName(QStringLiteral("saveFileChooser"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    const QStringList names = NameFiltersOf(request.types);
    dialog.setNameFilters(names);
    if (!names.isEmpty())
        dialog.selectNameFilter(names.first());
    dialog.setDefaultSuffix(request.defaultExtension);

    const std::vector<FileType>& types = request.types;
    auto* model = dialog.findChild<QFileSystemModel*>();
    dialog.setSidebarUrls(StandardPlaces());
    FitSideBarAndDetailColumns(dialog, types);
    KeepTypedNameOnWildcardType(dialog, types);
    auto applyPatterns = [model, names, types](const QString& selected) {
        const auto index = names.indexOf(selected);
        if (index >= 0 && static_cast<std::size_t>(index) < types.size())
            model->setNameFilters(
                PatternsForModel(FromLocal8(types[static_cast<std::size_t>(index)].pattern)));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, applyPatterns);
    applyPatterns(dialog.selectedNameFilter());
}

} // namespace

std::optional<QString> QtFileChooser::ChooseSaveFile(QWidget* owner, const SaveFileRequest& request)
{
    const ScopedUnreachableUserSettings noSettings; // outlives the dialog, which saves on exit
    const std::unique_ptr<QFileDialog> dialog = MakeOwnFileDialog();
    ConfigureSaveDialog(*dialog, request);
    // Qt's dialog opens in the last folder it showed, which is not the folder of a full path
    // typed into its name box; a folder gone since is not opened.
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        dialog->setDirectory(m_lastFolder);
    if (ExecOver(*dialog, owner) != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    m_lastFolder = QFileInfo(chosen.first()).absolutePath();
    return chosen.first();
}

} // namespace tovel::ui
