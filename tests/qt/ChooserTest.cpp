// "Brows...": the request the form makes, what a choice or a cancel does to FILE NAME (a path
// read with U+FFFD is taken only where it names what it was read from), the form
// disabled while the chooser runs; then the real save dialog: Qt's own whatever the platform
// theme offers, its title, file types, default extension, the "All (*.*)" type listing names
// without a dot and leaving the typed name as it is, the overwrite prompt also for a name that only
// the default extension makes an existing file's, that it keeps nothing in the user's settings,
// that it opens wide enough for every column of its detail view and a name of 40 letters, that
// its side bar offers the usual places, that it opens in the folder of the last choice with an
// empty name and the first type, and that Qt's dialog still has the parts it is fitted by. Besides
// the offscreen run, CTest runs this program on a private X server with a window manager, under
// Qt's own platform theme and under the GTK one a GNOME desktop gives Qt.

#include "MapSettings.h"
#include "QtFileChooser.h"
#include "UiTestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace tovel;
using namespace tovel::test;

namespace {

const std::vector<FileType> kFileTypes = {
    {"Map files(*.txt)", "*.txt"}, {"Map files(*.kvt)", "*.kvt"}, {"All (*.*)", "*.*"}};

QPushButton* BrowseButton(QWidget& form)
{
    return form.findChild<QPushButton*>(QStringLiteral("browseButton"));
}

// The folder this run uses as the user's configuration home; see initMain().
QTemporaryDir& ConfigHome()
{
    static QTemporaryDir folder;
    return folder;
}

// The folder this run uses as the user's home: it has a desktop folder but no documents folder.
QTemporaryDir& Home()
{
    static QTemporaryDir folder;
    return folder;
}

// The names the dialog's model lists in folder, sorted.
QStringList Listed(QFileDialog& dialog, const QString& folder)
{
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return {QStringLiteral("<no model>")};
    const QModelIndex root = model->index(folder);
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A folder holding a.txt, b.kvt and noext, under its canonical path as the dialog reports it.
struct ChooserFolder
{
    ChooserFolder()
    {
        WriteFile(Path("a.txt"), "existing a\n");
        WriteFile(Path("b.kvt"), "existing b\n");
        WriteFile(Path("noext"), "existing noext\n");
    }
    QString Path(const QString& name) const { return root + QLatin1Char('/') + name; }

    QTemporaryDir folder;
    QString root = QDir(folder.path()).canonicalPath();
};

QLineEdit* DialogNameEdit(QFileDialog& dialog)
{
    // The dialog's own name box; its object name is the dialog's, not the form's.
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

} // namespace

class ChooserTest final : public QObject
{
    Q_OBJECT
public:
    // Before the application exists: the user's configuration home becomes a folder of this
    // run, so that the test can see what the dialog reads and writes there and never touches
    // the developer's own settings.
    static void initMain()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome().path()));
        qputenv("HOME", QFile::encodeName(Home().path()));
        QDir(Home().path()).mkdir(QStringLiteral("Desktop"));
    }

private slots:
    // The settings test runs first, before any dialog of this process has visited a folder.
    void realChooserKeepsNothingInTheUserSettings();
    void requestAndBlockedForm();
    void choiceReplacesFileNameOnly();
    void cancelLeavesFileNameAlone();
    void chosenPathLength_data();
    void chosenPathLength();
    void chosenPathNamesWhatItWasReadFrom_data();
    void chosenPathNamesWhatItWasReadFrom();
    void realChooserShowsTheRequest();
    void realChooserTakesTheTypedName_data();
    void realChooserTakesTheTypedName();
    void realChooserConfirmsOverwrite_data();
    void realChooserConfirmsOverwrite();
    void realChooserColumnsReadInFull();
    void realChooserOffersTheUsualPlaces();
    void realChooserOpensWhereTheLastChoiceWas_data();
    void realChooserOpensWhereTheLastChoiceWas();
    void realChooserHasThePartsItIsFittedBy_data();
    void realChooserHasThePartsItIsFittedBy();
};

void ChooserTest::realChooserKeepsNothingInTheUserSettings()
{
    QVERIFY(ConfigHome().isValid());
    // Settings another Qt program left behind: a last folder the chooser must not start in, and
    // a view it must not take over.
    QTemporaryDir elsewhere;
    const QString settingsPath = ConfigHome().filePath(QStringLiteral("QtProject.conf"));
    const QByteArray planted =
        "[FileDialog]\nlastVisited=" + QUrl::fromLocalFile(elsewhere.path()).toEncoded() +
        "\nviewMode=List\n";
    WriteFile(settingsPath, planted);

    ChooserFolder chooserFolder;
    FormWithRealChooser f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        WhenShown chooser(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            auto& dialog = static_cast<QFileDialog&>(window);
            QVERIFY(QDir(dialog.directory()).canonicalPath() !=
                    QDir(elsewhere.path()).canonicalPath());
            QCOMPARE(dialog.viewMode(), QFileDialog::Detail); // its own default
            dialog.setDirectory(chooserFolder.root);
            DialogNameEdit(dialog)->setFocus(Qt::MouseFocusReason);
            Type(QStringLiteral("kept"));
            Press(Qt::Key_Return);
        });
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QVERIFY(chooser.Ran());
        QCOMPARE(Field(form, "fileNameEdit")->text(), chooserFolder.Path("kept.txt"));
        Press(Qt::Key_Escape);
    });
    QCOMPARE(ReadFile(settingsPath), planted);
    QCOMPARE(QDir(ConfigHome().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("QtProject.conf")});
}

void ChooserTest::requestAndBlockedForm()
{
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QCOMPARE(f.chooser.calls.size(), std::size_t{1});
        const ScriptedFileChooser::Call& first = f.chooser.calls[0];
        QCOMPARE(first.owner.data(), static_cast<QWidget*>(&form));
        QVERIFY(first.request.types == kFileTypes);
        QCOMPARE(first.request.defaultExtension, QStringLiteral("txt"));
        QVERIFY(first.request.confirmOverwrite);
        QVERIFY(first.ownerEnabled); // never greyed out; the real chooser blocks its input

        // Enabled again, the focus back on "Brows...", and the form takes keys.
        QVERIFY(form.isEnabled());
        QCOMPARE(FocusName(), QStringLiteral("browseButton"));
        Press(Qt::Key_Tab);
        QCOMPARE(FocusName(), QStringLiteral("nameEdit"));

        // A second click starts afresh: the same request, whatever FILE NAME holds now.
        TypeInto(Field(form, "fileNameEdit"), QStringLiteral("/maps/old.txt"));
        BrowseButton(form)->setFocus(Qt::MouseFocusReason);
        Press(Qt::Key_Space);
        QCOMPARE(f.chooser.calls.size(), std::size_t{2});
        QVERIFY(f.chooser.calls[1].request.types == kFileTypes);
        QCOMPARE(f.chooser.calls[1].request.defaultExtension, QStringLiteral("txt"));
        QVERIFY(f.chooser.calls[1].request.confirmOverwrite);
        Press(Qt::Key_Escape);
    });
    QVERIFY(f.messages.shown.empty());
}

void ChooserTest::choiceReplacesFileNameOnly()
{
    FormWithFakes f;
    f.chooser.answer = QStringLiteral("/maps/plan.txt");
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), QStringLiteral("old name, longer than the new"));
        TypeInto(Field(form, "widthEdit"), QStringLiteral("40"));
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QCOMPARE(Field(form, "fileNameEdit")->text(), QStringLiteral("/maps/plan.txt"));
        QCOMPARE(Field(form, "widthEdit")->text(), QStringLiteral("40"));
        QVERIFY(form.Settings().m_fileName.empty()); // taken only on OK
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    });
    QCOMPARE(result, kIdOk);
    QCOMPARE(QString::fromStdString(f.form.Settings().m_fileName),
             QStringLiteral("/maps/plan.txt"));
}

void ChooserTest::cancelLeavesFileNameAlone()
{
    FormWithFakes f; // the chooser answers nothing, as when cancelled
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), QStringLiteral("keep.txt"));
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QCOMPARE(f.chooser.calls.size(), std::size_t{1});
        QCOMPARE(Field(form, "fileNameEdit")->text(), QStringLiteral("keep.txt"));
        QVERIFY(form.Settings().m_fileName.empty());
        QCOMPARE(FocusName(), QStringLiteral("browseButton"));
        QVERIFY(form.isEnabled());
        Press(Qt::Key_Left);
        Press(Qt::Key_Return);
    });
    QCOMPARE(result, kIdOk);
    QCOMPARE(QString::fromStdString(f.form.Settings().m_fileName), QStringLiteral("keep.txt"));
    QVERIFY(f.messages.shown.empty());
}

void ChooserTest::chosenPathLength_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("taken");

    const auto path = [](int bytes, const QString& end = QString()) {
        const QString start = QStringLiteral("/maps/");
        const int endBytes = static_cast<int>(end.toUtf8().size());
        return start + QString(bytes - start.size() - endBytes, QLatin1Char('p')) + end;
    };
    const QString twoByte = QStringLiteral("\u00e9");
    QTest::newRow("259 bytes") << path(259) << true;
    QTest::newRow("260 bytes") << path(260) << false;
    QTest::newRow("259 bytes ending in a two-byte letter") << path(259, twoByte) << true;
    QTest::newRow("260 bytes in 259 letters") << path(260, twoByte) << false;
}

void ChooserTest::chosenPathLength()
{
    QFETCH(QString, chosen);
    QFETCH(bool, taken);
    FormWithFakes f;
    f.chooser.answer = chosen;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), QStringLiteral("old.txt"));
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QCOMPARE(Field(form, "fileNameEdit")->text(), taken ? chosen : QStringLiteral("old.txt"));
        Press(Qt::Key_Escape);
    });
    QVERIFY(f.messages.shown.empty());
}

void ChooserTest::chosenPathNamesWhatItWasReadFrom_data()
{
    QTest::addColumn<QByteArrayList>("present"); // made first, by their bytes; "/" ends a folder
    QTest::addColumn<QString>("chosen");         // in that folder
    QTest::addColumn<bool>("taken");

    const QByteArray latin1 = "caf\xE9";              // not UTF-8
    const QByteArray replacement = "caf\xEF\xBF\xBD"; // U+FFFD in UTF-8
    const QString read = QStringLiteral("caf\uFFFD"); // how Qt reads either
    // clang-format off
    QTest::newRow("name with U+FFFD of its own") << QByteArrayList{replacement + ".txt"} << read + ".txt" << true;
    QTest::newRow("new name typed with U+FFFD") << QByteArrayList{} << read + ".txt" << true;
    QTest::newRow("name not UTF-8") << QByteArrayList{latin1 + ".txt"} << read + ".txt" << false;
    QTest::newRow("two names read the same") << QByteArrayList{replacement + ".txt", latin1 + ".txt"} << read + ".txt" << false;
    QTest::newRow("in a folder not UTF-8") << QByteArrayList{latin1 + "/"} << read + "/plan.txt" << false;
    QTest::newRow("in a folder with U+FFFD of its own") << QByteArrayList{replacement + "/"} << read + "/plan.txt" << true;
    QTest::newRow("a folder") << QByteArrayList{"maps/"} << "maps" << false;
    // clang-format on
}

// Qt reads a name that is not UTF-8 with U+FFFD for each byte it cannot decode; written back,
// that text names another file. A chosen path is taken only where it names what it was read
// from.
void ChooserTest::chosenPathNamesWhatItWasReadFrom()
{
    QFETCH(QByteArrayList, present);
    QFETCH(QString, chosen);
    QFETCH(bool, taken);
    const ByteNamedFolder folder(present);
    QVERIFY(folder.Made());
    FormWithFakes f;
    f.chooser.answer = folder.Path() + QLatin1Char('/') + chosen;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), QStringLiteral("old.txt"));
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QCOMPARE(Field(form, "fileNameEdit")->text(),
                 taken ? *f.chooser.answer : QStringLiteral("old.txt"));
        Press(Qt::Key_Escape);
    });
}

void ChooserTest::realChooserShowsTheRequest()
{
    ChooserFolder chooserFolder;
    FormWithRealChooser f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), chooserFolder.Path("a.txt"));
        const QStringList expectedTypes = {QStringLiteral("Map files(*.txt)"),
                                           QStringLiteral("Map files(*.kvt)"),
                                           QStringLiteral("All (*.*)")};
        auto verifyFreshDialog = [&](QFileDialog& dialog) {
            // Qt's own dialog, even where the platform theme has a native one to offer.
            QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
            QVERIFY(dialog.findChild<QFileSystemModel*>() != nullptr);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Save As"));
            QCOMPARE(dialog.nameFilters(), expectedTypes);
            QCOMPARE(dialog.selectedNameFilter(), expectedTypes.first());
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog.defaultSuffix(), QStringLiteral("txt"));
            QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(DialogNameEdit(dialog)->text(), QString()); // not FILE NAME's text
            QVERIFY(BlockedButNotGreyed(form));
        };

        WhenShown first(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            auto& dialog = static_cast<QFileDialog&>(window);
            verifyFreshDialog(dialog);
            if (QTest::currentTestFailed())
                return;
            dialog.setDirectory(chooserFolder.root);
            QVERIFY(QTest::qWaitFor([&] {
                return Listed(dialog, chooserFolder.root).contains(QLatin1String("a.txt"));
            }));
            QCOMPARE(Listed(dialog, chooserFolder.root), QStringList{QStringLiteral("a.txt")});

            // The last type, chosen with the keyboard, lists names without a dot too.
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types != nullptr);
            types->setFocus(Qt::TabFocusReason);
            Press(Qt::Key_End);
            QCOMPARE(dialog.selectedNameFilter(), expectedTypes.last());
            const QStringList all = {QStringLiteral("a.txt"), QStringLiteral("b.kvt"),
                                     QStringLiteral("noext")};
            QVERIFY(QTest::qWaitFor([&] { return Listed(dialog, chooserFolder.root) == all; }));
            Press(Qt::Key_Escape);
        });
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QVERIFY(first.Ran());
        QCOMPARE(Field(form, "fileNameEdit")->text(), chooserFolder.Path("a.txt"));
        QVERIFY(form.isEnabled());
        // The form is activated again through a queued window-system event.
        QTRY_COMPARE(FocusName(), QStringLiteral("browseButton"));

        // The next opening starts afresh: first type, empty name.
        WhenShown second(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            verifyFreshDialog(static_cast<QFileDialog&>(window));
            Press(Qt::Key_Escape);
        });
        Press(Qt::Key_Space);
        QVERIFY(second.Ran());
        Press(Qt::Key_Escape);
    });
}

void ChooserTest::realChooserTakesTheTypedName_data()
{
    // Steps in the dialog: "type:TEXT" types TEXT over the name; on the file-type box, "next"
    // presses Down (the next type), "last" presses End ("All (*.*)"), and "again" opens its
    // list and takes the type already chosen.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("chosenName");
    // clang-format off
    QTest::newRow("no extension gets txt") << QStringList{"type:plan"} << "plan.txt";
    QTest::newRow("own extension kept") << QStringList{"type:plan.kvt"} << "plan.kvt";
    QTest::newRow("All keeps the typed name") << QStringList{"type:plan.txt", "last"} << "plan.txt";
    QTest::newRow("All keeps another extension") << QStringList{"type:plan.kvt", "last"} << "plan.kvt";
    QTest::newRow("All chosen again keeps the name") << QStringList{"last", "type:plan.txt", "again"} << "plan.txt";
    QTest::newRow("All, then no extension gets txt") << QStringList{"last", "type:plan"} << "plan.txt";
    QTest::newRow("kvt type gives its extension") << QStringList{"type:plan.txt", "next"} << "plan.kvt";
    QTest::newRow("kvt type, then no extension gets txt") << QStringList{"next", "type:newmap"} << "newmap.txt";
    // clang-format on
}

// What is typed in the dialog, whatever file type is chosen before or after, is the name that
// comes back; only a type with a real extension gives a typed name that extension, and a name
// typed without one gets the default extension.
void ChooserTest::realChooserTakesTheTypedName()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, chosenName);
    ChooserFolder chooserFolder;
    FormWithRealChooser f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        WhenShown chooser(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            auto& dialog = static_cast<QFileDialog&>(window);
            dialog.setDirectory(chooserFolder.root);
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types != nullptr);
            for (const QString& step : steps) {
                if (step.startsWith(QLatin1String("type:"))) {
                    TypeInto(DialogNameEdit(dialog), step.mid(5));
                    continue;
                }
                types->setFocus(Qt::TabFocusReason);
                if (step == QLatin1String("again")) {
                    Press(Qt::Key_F4);
                    QTRY_VERIFY(types->view()->isVisible());
                    Press(Qt::Key_Return);
                    QTRY_VERIFY(!types->view()->isVisible());
                    // The closed list does not hand the focus back offscreen.
                    dialog.activateWindow();
                    QTRY_COMPARE(QGuiApplication::focusWindow(), dialog.windowHandle());
                } else {
                    Press(step == QLatin1String("last") ? Qt::Key_End : Qt::Key_Down);
                }
            }
            DialogNameEdit(dialog)->setFocus(Qt::MouseFocusReason);
            Press(Qt::Key_Return);
        });
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QVERIFY(chooser.Ran());
        QCOMPARE(Field(form, "fileNameEdit")->text(), chooserFolder.Path(chosenName));
        Press(Qt::Key_Escape);
    });
    QVERIFY(!QFile::exists(chooserFolder.Path(chosenName)));
}

void ChooserTest::realChooserConfirmsOverwrite_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("replace");
    // A bare name asks too: the default extension makes it the existing file's name.
    // clang-format off
    QTest::newRow("full name, replace") << "a.txt" << true;
    QTest::newRow("full name, decline, then cancel") << "a.txt" << false;
    QTest::newRow("bare name, replace") << "a" << true;
    QTest::newRow("bare name, decline, then cancel") << "a" << false;
    // clang-format on
}

void ChooserTest::realChooserConfirmsOverwrite()
{
    QFETCH(QString, typed);
    QFETCH(bool, replace);
    ChooserFolder chooserFolder;
    FormWithRealChooser f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), QStringLiteral("before.txt"));
        WhenShown chooser(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            auto& dialog = static_cast<QFileDialog&>(window);
            dialog.setDirectory(chooserFolder.root);
            DialogNameEdit(dialog)->setFocus(Qt::MouseFocusReason);
            Type(typed);
            WhenShown prompt(
                [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                [&](QWidget& promptWindow) {
                    auto& box = static_cast<QMessageBox&>(promptWindow);
                    QVERIFY(box.text().contains(QLatin1String("a.txt")));
                    QAbstractButton* answer =
                        box.button(replace ? QMessageBox::Yes : QMessageBox::No);
                    QVERIFY(answer != nullptr);
                    QTest::mouseClick(answer, Qt::LeftButton);
                });
            Press(Qt::Key_Return);
            QVERIFY(prompt.Ran());
            QCOMPARE(dialog.isVisible(), !replace);
            if (dialog.isVisible()) {
                // Declined: the chooser waits with the name as typed, FILE NAME as it was.
                QCOMPARE(DialogNameEdit(dialog)->text(), typed);
                QCOMPARE(Field(form, "fileNameEdit")->text(), QStringLiteral("before.txt"));
                // The dialog's own prompt does not hand the focus back offscreen.
                dialog.activateWindow();
                QTRY_COMPARE(QGuiApplication::focusWindow(), dialog.windowHandle());
                Press(Qt::Key_Escape);
            }
        });
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QVERIFY(chooser.Ran());
        QCOMPARE(Field(form, "fileNameEdit")->text(),
                 replace ? chooserFolder.Path("a.txt") : QStringLiteral("before.txt"));
        Press(Qt::Key_Escape);
    });
    // Choosing a file opens nothing: it is written only after the form's OK.
    QCOMPARE(ReadFile(chooserFolder.Path("a.txt")), QByteArray("existing a\n"));
}

// Qt's dialog opened so narrow that Size, Type and Date were cut ("1,0...tes", "pla...ent"), and
// Name read "a-rather-l...e-name.txt". As it opens, with the entries of a folder listed in every
// type, a name of 40 letters among them, each column is at least as wide as its header and its
// widest entry ask for, and the view needs no sideways scrolling. CTest runs this again at twice
// the scale.
void ChooserTest::realChooserColumnsReadInFull()
{
    ChooserFolder chooserFolder;
    QVERIFY(QDir(chooserFolder.root).mkdir(QStringLiteral("a folder")));
    const QString longName = QStringLiteral("a-rather-long-course-name-for-spring.txt");
    QCOMPARE(longName.size(), 40);
    WriteFile(chooserFolder.Path(longName), "");
    FormWithRealChooser f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        WhenShown chooser(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            auto& dialog = static_cast<QFileDialog&>(window);
            const QSize opened = dialog.size();
            dialog.setDirectory(chooserFolder.root);
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types != nullptr);
            types->setFocus(Qt::TabFocusReason);
            Press(Qt::Key_End); // "All (*.*)"
            // The view's own measure of its widest entry, public on the base class.
            QAbstractItemView* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(view != nullptr && view->isVisible());
            QVERIFY(
                QTest::qWaitFor([&] { return Listed(dialog, chooserFolder.root).size() == 5; }));
            QHeaderView* header = static_cast<QTreeView*>(view)->header();
            const auto readsInFull = [&](int column) {
                const int wanted =
                    std::max(header->sectionSizeHint(column), view->sizeHintForColumn(column));
                return header->sectionSize(column) >= wanted;
            };
            for (int column = 0; column < header->count(); ++column) {
                QTRY_VERIFY2(readsInFull(column),
                             qPrintable(QStringLiteral("column %1: %2 px for %3 px of text")
                                            .arg(column)
                                            .arg(header->sectionSize(column))
                                            .arg(view->sizeHintForColumn(column))));
            }
            QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
            // Beside the view's own measure, the font's: the whole name and the icon before it.
            const int iconAndName = view->fontMetrics().horizontalAdvance(longName) +
                                    view->style()->pixelMetric(QStyle::PM_SmallIconSize);
            QVERIFY2(header->sectionSize(0) > iconAndName,
                     qPrintable(QStringLiteral("Name: %1 px for %2 px of icon and name")
                                    .arg(header->sectionSize(0))
                                    .arg(iconAndName)));
            QVERIFY(dialog.width() <= dialog.screen()->availableGeometry().width());
            QCOMPARE(dialog.size(), opened);
            Press(Qt::Key_Escape);
        });
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QVERIFY(chooser.Ran());
        Press(Qt::Key_Escape);
    });
}

// The side bar: the whole computer, then home and its desktop folder as the platform's standard
// locations give them, each name in full; this home has no documents folder, so none is offered.
void ChooserTest::realChooserOffersTheUsualPlaces()
{
    FormWithRealChooser f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        WhenShown chooser(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            const QString home = Home().path();
            QCOMPARE(static_cast<QFileDialog&>(window).sidebarUrls(),
                     (QList<QUrl>{QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(home),
                                  QUrl::fromLocalFile(home + QStringLiteral("/Desktop"))}));
            // Each place reads in full: the side bar needs no sideways scrolling.
            auto* sideBar = window.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
            QVERIFY(sideBar != nullptr);
            QCOMPARE(sideBar->horizontalScrollBar()->maximum(), 0);
            Press(Qt::Key_Escape);
        });
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QVERIFY(chooser.Ran());
        Press(Qt::Key_Escape);
    });
}

void ChooserTest::realChooserOpensWhereTheLastChoiceWas_data()
{
    // One opening a step: "FOLDER:TYPED" shows FOLDER, types TYPED as the name and presses Enter;
    // "FOLDER:" shows FOLDER and cancels. A and B are two folders; %A and %B their paths. The
    // opening after the last step shows expected.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("picked") << QStringList{"A:plan"} << "A";
    QTest::newRow("typed as a full path") << QStringList{"A:%B/plan.txt"} << "B";
    QTest::newRow("the later of two") << QStringList{"A:plan", "B:plan"} << "B";
    QTest::newRow("a cancel leaves it") << QStringList{"A:plan", "B:"} << "A";
    // A folder that does not exist is not opened; the dialog shows the one it last showed.
    QTest::newRow("typed into a missing folder") << QStringList{"A:%B/missing/plan.txt"} << "A";
    // clang-format on
}

// Each opening starts with an empty name and the first type, in the folder of the last path
// chosen in this run, picked or typed whole: after a full path typed into the name, Qt's dialog
// opened in the folder it had shown instead. A cancelled opening chooses nothing.
void ChooserTest::realChooserOpensWhereTheLastChoiceWas()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    const ChooserFolder a;
    const ChooserFolder b;
    const auto resolved = [&](QString text) {
        return text.replace(QLatin1String("%A"), a.root).replace(QLatin1String("%B"), b.root);
    };
    FormWithRealChooser f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        for (const QString& step : steps) {
            const QString folder =
                step.section(QLatin1Char(':'), 0, 0) == QLatin1String("A") ? a.root : b.root;
            const QString typed = resolved(step.section(QLatin1Char(':'), 1));
            WhenShown chooser(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
                auto& dialog = static_cast<QFileDialog&>(window);
                dialog.setDirectory(folder);
                if (typed.isEmpty()) {
                    Press(Qt::Key_Escape);
                    return;
                }
                TypeInto(DialogNameEdit(dialog), typed);
                Press(Qt::Key_Return);
            });
            const QString before = Field(form, "fileNameEdit")->text();
            QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
            QVERIFY(chooser.Ran());
            const QString chosen = typed.isEmpty() ? before
                                   : typed.startsWith(QLatin1Char('/'))
                                       ? typed
                                       : folder + "/" + typed + ".txt";
            QCOMPARE(Field(form, "fileNameEdit")->text(), chosen);
        }
        WhenShown last(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            auto& dialog = static_cast<QFileDialog&>(window);
            QCOMPARE(QDir(dialog.directory()).canonicalPath(),
                     expected == QLatin1String("A") ? a.root : b.root);
            QCOMPARE(DialogNameEdit(dialog)->text(), QString());
            QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("Map files(*.txt)"));
            Press(Qt::Key_Escape);
        });
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QVERIFY(last.Ran());
        Press(Qt::Key_Escape);
    });
}

void ChooserTest::realChooserHasThePartsItIsFittedBy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("usedFor");
    // clang-format off
    QTest::newRow("detail view") << "treeView" << "QTreeView" << "the columns' widths";
    QTest::newRow("side bar") << "sidebar" << "QAbstractItemView" << "the side bar's width";
    QTest::newRow("splitter") << "splitter" << "QSplitter" << "the side bar's width";
    QTest::newRow("type box") << "fileTypeCombo" << "QComboBox" << "keeping the typed name on All (*.*)";
    QTest::newRow("name box") << "fileNameEdit" << "QLineEdit" << "keeping the typed name on All (*.*)";
    // clang-format on
}

// The chooser reaches into Qt's dialog by the object names of its parts, which are not Qt's
// promise: where a Qt update renames one, the chooser quietly goes without that fitting, so this
// says which part is gone.
void ChooserTest::realChooserHasThePartsItIsFittedBy()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, usedFor);
    FormWithRealChooser f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        WhenShown chooser(QStringLiteral("saveFileChooser"), [&](QWidget& window) {
            const QObject* part = window.findChild<QObject*>(name);
            QVERIFY2(part != nullptr && part->inherits(qPrintable(kind)),
                     qPrintable(QStringLiteral("Qt's file dialog has no %1 named \"%2\"; the "
                                               "chooser needs it for %3")
                                    .arg(kind, name, usedFor)));
            Press(Qt::Key_Escape);
        });
        QTest::mouseClick(BrowseButton(form), Qt::LeftButton);
        QVERIFY(chooser.Ran());
        Press(Qt::Key_Escape);
    });
}

QTEST_MAIN(ChooserTest)
#include "ChooserTest.moc"
