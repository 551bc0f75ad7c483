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
#include <QtTest>

using namespace tovel;
using namespace tovel::test;

namespace {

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
    const WhenShown formDriver(
        QStringLiteral("mapDialog"),
        [&](QWidget& form) {
            QCOMPARE(form.windowTitle(), QStringLiteral("tovel"));
            QLineEdit* level = Field(form, "levelEdit");
            Replace(level, QStringLiteral("abc"));
            const WhenShown boxDriver(
                QStringLiteral("messageBox"),
                [&](QWidget& box) {
                    QCOMPARE(static_cast<QMessageBox&>(box).text(),
                             QStringLiteral("Please enter an integer."));
                    boxSeen = true;
                    static_cast<QMessageBox&>(box).button(QMessageBox::Ok)->click();
                },
                WhenShown::Ready::Exposed);
            QTest::keyClick(level, Qt::Key_Return);
            QVERIFY2(boxSeen, "no message box came on screen");
            QVERIFY(form.isVisible());

            Replace(level, QStringLiteral("4"));
            Replace(Field(form, "fileNameEdit"), path);
            Replace(Field(form, "widthEdit"), QStringLiteral("2"));
            Replace(Field(form, "heightEdit"), QStringLiteral("1"));
            QTest::keyClick(Field(form, "heightEdit"), Qt::Key_Return);
        },
        WhenShown::Ready::Exposed);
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
