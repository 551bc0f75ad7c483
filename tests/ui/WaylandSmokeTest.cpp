// The whole run on a Wayland compositor: the form opens, a failed check shows a real message
// box, and OK writes the file. Run by tests/support/desktop-session.sh in its wayland column.
//
// The keys go straight to the widgets: the compositor of the test session has no seat, so no
// window ever gets the keyboard focus there and nothing could type through it.

#include "AppRun.h"
#include "MapApp.h"
#include "MapDlg.h"
#include "QtMessageBoxPresenter.h"
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace tovel;
using namespace tovel::test;

namespace {

// A visible top-level window of the given object name, once it is on screen.
QWidget* ExposedWindow(const QString& objectName)
{
    QWidget* window = nullptr;
    const bool exposed = QTest::qWaitFor([&] {
        window = VisibleWindowNamed(objectName);
        return window != nullptr && window->windowHandle() != nullptr &&
               window->windowHandle()->isExposed();
    });
    return exposed ? window : nullptr;
}

// Closes a window that a failed check left open, so that its loop does not hang the test.
class CloseWhenDone final
{
public:
    explicit CloseWhenDone(QWidget* window) : m_window(window) {}
    CloseWhenDone(const CloseWhenDone&) = delete;
    CloseWhenDone& operator=(const CloseWhenDone&) = delete;
    ~CloseWhenDone()
    {
        if (auto* dialog = qobject_cast<QDialog*>(m_window.data()); dialog && dialog->isVisible())
            dialog->done(kLeftOpen);
    }

private:
    QPointer<QWidget> m_window;
};

class NoHelpViewer final : public ui::IHelpViewer
{
public:
    bool ShowTopic(QWidget*, const std::string&, unsigned) override { return false; }
};

void Replace(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClicks(field, text);
}

} // namespace

class WaylandSmokeTest final : public QObject
{
    Q_OBJECT
private slots:
    void runsOnWayland();
    void checkMessageThenTheFile();
};

void WaylandSmokeTest::runsOnWayland()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
}

void WaylandSmokeTest::checkMessageThenTheFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plan.txt"));
    ui::QtMessageBoxPresenter boxes;
    NoHelpViewer viewer;
    ScriptedFileChooser chooser;
    CMapApp app("/opt/x/tovel", {boxes, viewer, chooser});

    bool boxSeen = false;
    QTimer::singleShot(0, [&] {
        QWidget* form = ExposedWindow(QStringLiteral("mapDialog"));
        const CloseWhenDone formGuard(form);
        QVERIFY2(form != nullptr, "the form never came on screen");
        QCOMPARE(form->windowTitle(), QStringLiteral("tovel"));

        QLineEdit* level = Field(*form, "levelEdit");
        Replace(level, QStringLiteral("abc"));
        // The box is modal: it is answered from the timer while Return is still being handled.
        QTimer::singleShot(0, [&] {
            auto* box = static_cast<QMessageBox*>(ExposedWindow(QStringLiteral("messageBox")));
            const CloseWhenDone boxGuard(box);
            QVERIFY2(box != nullptr, "no message box came on screen");
            QCOMPARE(box->text(), QStringLiteral("Please enter an integer."));
            boxSeen = true;
            box->button(QMessageBox::Ok)->click();
        });
        QTest::keyClick(level, Qt::Key_Return);
        QVERIFY(boxSeen);
        QVERIFY(form->isVisible());

        Replace(level, QStringLiteral("4"));
        Replace(Field(*form, "fileNameEdit"), path);
        Replace(Field(*form, "widthEdit"), QStringLiteral("2"));
        Replace(Field(*form, "heightEdit"), QStringLiteral("1"));
        QTest::keyClick(Field(*form, "heightEdit"), Qt::Key_Return);
    });
    const int status = app.InitInstance();

    QVERIFY(boxSeen);
    QCOMPARE(status, kExitWritten);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray("map\r\ntest course\r\nVARNE\r\n4\r\n3000\r\n2\r\n1\r\n3\r\n"
                        "0\r\nbb\r\n"));
}

QTEST_MAIN(WaylandSmokeTest)
#include "WaylandSmokeTest.moc"
