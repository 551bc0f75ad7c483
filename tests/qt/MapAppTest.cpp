// The application object around the form: the message-box convention (caption, owner, icon,
// help context), the help command with its topics, and the one pass from the form to the file;
// once through a real message box.

#include "MapApp.h"
#include "AppRun.h"
#include "MapDlg.h"
#include "ModalWindow.h"
#include "ProgramIcon.h"
#include "QtMessageBoxPresenter.h"
#include "UiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace tovel;
using namespace tovel::test;

namespace {

// Every error box in these tests is expected with this type: an OK box with the exclamation icon.
constexpr unsigned kExclamationOk = kMbOk | kMbIconExclamation;
// The help file path checked below is this path with ".HLP" added, so both names follow from the
// one path.
const std::string kExecutable = "/opt/x/MAPTOOL";
const std::string kHelpFile = "/opt/x/MAPTOOL.HLP";

// Shows nothing; remembers each box with what the application held while it was open, and can
// act once from inside the first box, as a user pressing F1 there would.
class RecordingPresenter final : public ui::IMessageBoxPresenter
{
public:
    // A snapshot of the application's state, taken at the moment each box is shown.
    struct Shown
    {
        // A QPointer reads as null once the widget is destroyed, so hadOwner keeps whether an
        // owner was passed at all.
        QPointer<QWidget> owner;
        bool hadOwner = false;
        QString caption;
        QString text;
        unsigned type = 0;
        unsigned helpContext = 0;
        bool mainWindowSet = false;
        bool formVisible = false;
    };

    int Show(QWidget* owner, const QString& caption, const QString& text, unsigned type,
             ui::IHelpCommand& help) override
    {
        helpCommands.push_back(&help);
        // The help context, main window and form visibility are read while the box is open, which
        // is the only moment they can be checked.
        shown.push_back({owner, owner != nullptr, caption, text, type, app->HelpContext(),
                         app->MainWindow() != nullptr,
                         app->Form() != nullptr && app->Form()->isVisible()});
        // std::exchange empties whileOpen before calling it. It therefore runs once, and a box
        // shown from inside it does not run it again.
        if (whileOpen)
            std::exchange(whileOpen, {})();
        // Every box is answered as if OK had been pressed.
        return kIdOk;
    }

    CMapApp* app = nullptr;
    std::function<void()> whileOpen;
    std::vector<Shown> shown;
    std::vector<ui::IHelpCommand*> helpCommands;
};

class RecordingHelpViewer final : public ui::IHelpViewer
{
public:
    struct Request
    {
        QPointer<QWidget> owner;
        std::string helpFile;
        unsigned topic = 0;
    };

    bool ShowTopic(QWidget* owner, const std::string& helpFile, unsigned topic) override
    {
        requests.push_back({owner, helpFile, topic});
        // Returns starts, so a test can make the viewer report that it failed to launch.
        return starts;
    }

    bool starts = true;
    std::vector<Request> requests;
};

struct AppWithFakes
{
    // app is the last member, so boxes, viewer and chooser already exist when CMapApp receives
    // references to them. Only the presenter's back pointer has to wait for the constructor body.
    AppWithFakes() { boxes.app = &app; }

    RecordingPresenter boxes;
    RecordingHelpViewer viewer;
    ScriptedFileChooser chooser;
    CMapApp app{kExecutable, {boxes, viewer, chooser}};
};

// Runs the whole pass, with script acting in the form while it is open.
int RunApp(CMapApp& app, const std::function<void(ui::CMapDlg&)>& script)
{
    // The driver checks that the window shown as mapDialog is the form the application holds, then
    // runs the script inside it.
    const WhenShown driver(QStringLiteral("mapDialog"), [&](QWidget& window) {
        QCOMPARE(static_cast<QWidget*>(app.Form()), &window);
        script(static_cast<ui::CMapDlg&>(window));
    });
    // InitInstance returns the exit status once the form has closed; the script runs while the
    // form is open.
    return app.InitInstance();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file yields a marker, so the comparison fails with a readable value
    // instead of an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class MapAppTest final : public QObject
{
    Q_OBJECT
private slots:
    void programNameAndHelpFile();
    void messageBoxConvention_data();
    void messageBoxConvention();
    void helpCommandFromTheForm_data();
    void helpCommandFromTheForm();
    void helpWhileAMessageBoxIsOpen();
    void viewerThatFailsToStart();
    void boxOverAnotherModalWindowIsOwnedByIt();
    void okWritesTheFile();
    void cancelWritesNothing();
    void fileThatCannotBeOpened();
    void realMessageBox();
    void realMessageBoxAfterTheForm();
};

// The names come from the executable's path by the run's rules, whose cases the core's tests
// hold; here only that the application takes them from the path it was given.
void MapAppTest::programNameAndHelpFile()
{
    RecordingPresenter boxes;
    RecordingHelpViewer viewer;
    ScriptedFileChooser chooser;
    // Only the path is given; names are read without running anything.
    const CMapApp app(kExecutable, {boxes, viewer, chooser});
    QCOMPARE(app.ProgramName(), std::string("MAPTOOL"));
    QCOMPARE(app.HelpFilePath(), kHelpFile);
}

void MapAppTest::messageBoxConvention_data()
{
    QTest::addColumn<QString>("levelText");
    QTest::addColumn<QString>("message");
    QTest::addColumn<unsigned>("helpContext");
    // Asked for as a plain OK box; shown with the exclamation icon all the same.
    // clang-format off
    QTest::newRow("integer text") << "abc" << "Please enter an integer." << 0x3F110u;
    // Each message carries its own help context. The box is asked for with kMbOk but is expected
    // with the exclamation icon.
    QTest::newRow("range") << "9" << "Please enter an integer between 1 and 5." << 0x3F112u;
    // clang-format on
}

void MapAppTest::messageBoxConvention()
{
    QFETCH(QString, levelText);
    QFETCH(QString, message);
    QFETCH(unsigned, helpContext);
    AppWithFakes a;
    const int status = RunApp(a.app, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "levelEdit"), levelText);
        Press(Qt::Key_Return);
        // The box is recorded during the Return press itself, before the press returns.
        QCOMPARE(a.boxes.shown.size(), std::size_t{1});
        const RecordingPresenter::Shown& box = a.boxes.shown[0];
        QCOMPARE(box.caption, QStringLiteral("MAPTOOL"));
        QCOMPARE(box.text, message);
        QCOMPARE(box.type, kExclamationOk);
        QCOMPARE(box.owner.data(), static_cast<QWidget*>(&form));
        // The help context is set while the box is open, and the check two lines later requires it
        // back at 0 afterwards.
        QCOMPARE(box.helpContext, helpContext);
        // The help command handed to the presenter is the application itself, so F1 in any box
        // reaches CMapApp.
        QCOMPARE(a.boxes.helpCommands[0], static_cast<ui::IHelpCommand*>(&a.app));
        QCOMPARE(a.app.HelpContext(), 0u);
        Press(Qt::Key_Escape);
    });
    QCOMPARE(status, kExitNotWritten);
}

void MapAppTest::helpCommandFromTheForm_data()
{
    QTest::addColumn<QString>("focus");
    // Whichever field or button has the focus, F1 must ask for the same topic, 0x20066.
    QTest::newRow("in FILE NAME") << "fileNameEdit";
    QTest::newRow("in TYPE") << "typeEdit";
    QTest::newRow("on Cancel") << "cancelButton";
}

void MapAppTest::helpCommandFromTheForm()
{
    QFETCH(QString, focus);
    AppWithFakes a;
    RunApp(a.app, [&](ui::CMapDlg& form) {
        form.findChild<QWidget*>(focus)->setFocus(Qt::MouseFocusReason);
        Press(Qt::Key_F1);
        QCOMPARE(a.viewer.requests.size(), std::size_t{1});
        QCOMPARE(a.viewer.requests[0].topic, 0x20066u);
        QCOMPARE(a.viewer.requests[0].helpFile, kHelpFile);
        QCOMPARE(a.viewer.requests[0].owner.data(), static_cast<QWidget*>(&form));
        Press(Qt::Key_Escape);
    });
    // Help from the form opens the viewer and shows no box.
    QVERIFY(a.boxes.shown.empty());
}

void MapAppTest::helpWhileAMessageBoxIsOpen()
{
    AppWithFakes a;
    // F1 inside the box for "abc" asks for the box's topic, 0x3F110, and not for the form's.
    a.boxes.whileOpen = [&] { a.app.OnHelp(); };
    RunApp(a.app, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "widthEdit"), QStringLiteral("abc"));
        Press(Qt::Key_Return);
        QCOMPARE(a.boxes.shown.size(), std::size_t{1});
        QCOMPARE(a.viewer.requests.size(), std::size_t{1});
        QCOMPARE(a.viewer.requests[0].topic, 0x3F110u);
        QCOMPARE(a.viewer.requests[0].helpFile, kHelpFile);
        Press(Qt::Key_Escape);
    });
}

void MapAppTest::viewerThatFailsToStart()
{
    AppWithFakes a;
    a.viewer.starts = false;
    // Only one request and one box are allowed. The F1 inside the failure box asks the viewer for
    // nothing more, and no second box follows.
    a.boxes.whileOpen = [&] { a.app.OnHelp(); }; // F1 while the failure is shown
    const int status = RunApp(a.app, [&](ui::CMapDlg& form) {
        Press(Qt::Key_F1);
        QCOMPARE(a.viewer.requests.size(), std::size_t{1});
        QCOMPARE(a.boxes.shown.size(), std::size_t{1});
        const RecordingPresenter::Shown& box = a.boxes.shown[0];
        QCOMPARE(box.text, QStringLiteral("Failed to launch help."));
        QCOMPARE(box.type, kExclamationOk);
        // The failure box has its own help context, 0x3F107, and the application's context is back
        // at 0 once the box has gone.
        QCOMPARE(box.helpContext, 0x3F107u);
        QCOMPARE(box.owner.data(), static_cast<QWidget*>(&form));
        // The form stays open and usable.
        QVERIFY(form.isVisible());
        QCOMPARE(a.app.HelpContext(), 0u);
        Press(Qt::Key_Escape);
    });
    QCOMPARE(status, kExitNotWritten);
}

// The owner is the last pop-up of the form: a modal window open over it (a box over a box, say),
// not the form beneath.
void MapAppTest::boxOverAnotherModalWindowIsOwnedByIt()
{
    AppWithFakes a;
    RunApp(a.app, [&](ui::CMapDlg& form) {
        QDialog over;
        over.setObjectName(QStringLiteral("overForm"));
        const WhenShown driver(QStringLiteral("overForm"), [&](QWidget&) {
            // The box is asked for while over is the last modal window open, so over must become
            // its owner rather than the form beneath.
            a.app.DoMessageBox("over", kMbOk, 0);
            over.accept();
        });
        // ExecOver runs over modally above the form. The driver's accept ends it after the box.
        ui::ExecOver(over, &form);
        QVERIFY(driver.Ran());
        QCOMPARE(a.boxes.shown.size(), std::size_t{1});
        QCOMPARE(a.boxes.shown[0].owner.data(), static_cast<QWidget*>(&over));
        Press(Qt::Key_Escape);
    });
}

void MapAppTest::okWritesTheFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plan.txt"));
    AppWithFakes a;
    const int status = RunApp(a.app, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), path);
        TypeInto(Field(form, "widthEdit"), QStringLiteral("3"));
        TypeInto(Field(form, "heightEdit"), QStringLiteral("2"));
        // Return confirms the form; no box may appear on the way to the file.
        Press(Qt::Key_Return);
    });
    QCOMPARE(status, kExitWritten);
    QVERIFY(a.boxes.shown.empty());
    // The whole file is compared byte for byte, with CRLF line endings.
    QCOMPARE(ReadFile(path),
             QByteArray("map\r\ntest course\r\nVARNE\r\n3\r\n3000\r\n3\r\n2\r\n3\r\n"
                        "0\r\nbbb\r\nbbb\r\n"));
    // Once the pass ends, the application holds neither a main window nor a form.
    QVERIFY(a.app.MainWindow() == nullptr);
    QVERIFY(a.app.Form() == nullptr);
}

void MapAppTest::cancelWritesNothing()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plan.txt"));
    AppWithFakes a;
    const int status = RunApp(a.app, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), path);
        Press(Qt::Key_Escape);
    });
    QCOMPARE(status, kExitNotWritten);
    QVERIFY(a.boxes.shown.empty());
    // Cancel leaves the folder empty: not even an empty file is created.
    QVERIFY(QDir(folder.path()).isEmpty());
}

void MapAppTest::fileThatCannotBeOpened()
{
    QTemporaryDir folder;
    // The subfolder does not exist, so opening the file fails after the form has closed.
    const QString path = folder.filePath(QStringLiteral("missing/plan.txt"));
    AppWithFakes a;
    // This F1 comes after the form has gone, so it must not reach the viewer.
    a.boxes.whileOpen = [&] { a.app.OnHelp(); }; // F1 in the box, after the form has gone
    const int status = RunApp(a.app, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), path);
        Press(Qt::Key_Return);
    });
    QCOMPARE(status, kExitWriteFailed);
    QVERIFY2(a.viewer.requests.empty(), "help opened after the form had gone");
    QCOMPARE(a.boxes.shown.size(), std::size_t{1});
    const RecordingPresenter::Shown& box = a.boxes.shown[0];
    QCOMPARE(box.text, QStringLiteral("File cannot Open!"));
    QCOMPARE(box.caption, QStringLiteral("MAPTOOL"));
    QCOMPARE(box.type, kExclamationOk);
    // The form has closed: no main window, and the box has no owner.
    QVERIFY(!box.hadOwner);
    QVERIFY(!box.mainWindowSet);
    QVERIFY(!box.formVisible);
    // No help context is set for this box, since the form is no longer there.
    QCOMPARE(box.helpContext, 0u);
    QVERIFY(QDir(folder.path()).isEmpty());
}

void MapAppTest::realMessageBox()
{
    ui::QtMessageBoxPresenter boxes;
    RecordingHelpViewer viewer;
    ScriptedFileChooser chooser;
    CMapApp app(kExecutable, {boxes, viewer, chooser});

    const int status = RunApp(app, [&](ui::CMapDlg& form) {
        WhenShown shown(QStringLiteral("messageBox"), [&](QWidget& window) {
            auto& box = static_cast<QMessageBox&>(window);
            QCOMPARE(box.windowTitle(), QStringLiteral("MAPTOOL"));
            QCOMPARE(box.text(), QStringLiteral("Please enter an integer."));
            QCOMPARE(box.icon(), QMessageBox::Warning);
            QCOMPARE(box.buttons().size(), 1);
            QCOMPARE(box.standardButton(box.buttons().first()), QMessageBox::Ok);
            QVERIFY(box.isModal());
            QVERIFY(box.windowHandle() != nullptr);
            // The box's window is transient for the form's window, so the window system keeps it
            // above the form.
            QCOMPARE(box.windowHandle()->transientParent(), form.windowHandle());
            // The form must be blocked by the modal box without being drawn as disabled.
            QVERIFY(BlockedButNotGreyed(form));

            // F1 in the box asks for the box's topic.
            Press(Qt::Key_F1);
            QCOMPARE(viewer.requests.size(), std::size_t{1});
            QCOMPARE(viewer.requests[0].topic, 0x3F110u);

            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        });
        TypeInto(Field(form, "levelEdit"), QStringLiteral("abc"));
        Press(Qt::Key_Return);
        QVERIFY(shown.Ran());
        QVERIFY(form.isVisible());
        QVERIFY(form.isEnabled());
        QCOMPARE(app.HelpContext(), 0u);
        // The form is activated again through a queued window-system event.
        QTRY_COMPARE(FocusName(), QStringLiteral("levelEdit"));
        QVERIFY(WholeTextSelected(Field(form, "levelEdit")));
        Press(Qt::Key_Escape);
    });
    QCOMPARE(status, kExitNotWritten);
}

void MapAppTest::realMessageBoxAfterTheForm()
{
    QTemporaryDir folder;
    ui::QtMessageBoxPresenter boxes;
    RecordingHelpViewer viewer;
    ScriptedFileChooser chooser;
    CMapApp app(kExecutable, {boxes, viewer, chooser});
    // The icon is rendered at 32 pixels up front, to compare with the icon on the ownerless box.
    const QImage programIcon = ui::LoadProgramIcon().pixmap(32).toImage();

    // Registered before RunApp, because this box appears after the form has closed and outside the
    // script.
    const WhenShown shown(QStringLiteral("messageBox"), [&](QWidget& window) {
        auto& box = static_cast<QMessageBox&>(window);
        QCOMPARE(box.text(), QStringLiteral("File cannot Open!"));
        // No form exists any longer, so the box has no parent.
        QVERIFY(box.parentWidget() == nullptr);
        // No owner to take an icon from: the box carries the program's own.
        QCOMPARE(box.windowIcon().pixmap(32).toImage(), programIcon);
        Press(Qt::Key_F1);
        // As with the recording presenter, F1 in a box shown after the form has gone opens no
        // help.
        QVERIFY2(viewer.requests.empty(), "F1 opened help after the form had gone");
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    });
    const int status = RunApp(app, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), folder.filePath(QStringLiteral("missing/plan.txt")));
        Press(Qt::Key_Return);
    });
    QVERIFY(shown.Ran());
    // A failed write gives its own exit status, distinct from both the written and the not-written
    // cases.
    QCOMPARE(status, kExitWriteFailed);
}

QTEST_MAIN(MapAppTest)
#include "MapAppTest.moc"
