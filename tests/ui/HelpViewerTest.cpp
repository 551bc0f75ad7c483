// The help viewer: the page each topic opens on, the help file beside the program (used,
// missing, refused), links between the pages, what assistive technology reads, and the window:
// over its owner, reused, closed by its keys and with its owner.

#include "HelpViewer.h"

#include <QAccessible>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <sys/stat.h>

using tovel::ui::HelpViewer;
using tovel::ui::HelpWindow;

namespace {

// The same number is written into the marker of the file that helpFile makes, which is what ties
// that file's page to this topic.
constexpr unsigned kFormTopic = 0x20066;

// Looks only at direct children, so the help window has to be parented to this very widget; it
// returns null when there is none.
HelpWindow* HelpOf(const QWidget& owner)
{
    return owner.findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

// Finds the page's text view by its object name, anywhere under the help window.
QTextBrowser* BrowserOf(const HelpWindow& help)
{
    return help.findChild<QTextBrowser*>(QStringLiteral("helpText"));
}

// An owner window on screen with a viewer's help window open over it.
struct HelpOverOwner
{
    // Declared before the viewer and the pointer, so it is destroyed after them; the QPointer
    // becomes null by itself once the help window is deleted.
    QWidget owner;
    HelpViewer viewer;
    QPointer<HelpWindow> help;

    // Fails when ShowTopic reports failure or when no help window ends up as a direct child of the
    // owner.
    bool Open(const QString& helpFile, unsigned topic)
    {
        owner.show();
        if (!viewer.ShowTopic(&owner, helpFile, topic))
            return false;
        help = HelpOf(owner);
        return !help.isNull();
    }

    // Gives the help the keyboard, as a window manager would.
    bool Activate()
    {
        // activateWindow only asks for activation; qWaitForWindowActive waits until it is granted
        // and returns false if that never happens.
        help->activateWindow();
        return QTest::qWaitForWindowActive(help);
    }
};

// Lets a closed window's deferred deletion happen.
void SettleDeletes()
{
    // processEvents does not run deferred deletions, so they are sent explicitly first, and then
    // the remaining pending events are handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class HelpViewerTest final : public QObject
{
    Q_OBJECT
private slots:
    void pageOfTopic_data();
    void pageOfTopic();
    void helpFile_data();
    void helpFile();
    void linksAndBack();
    void readByAssistiveTechnology();
    void windowOverOwnerAndReused();
    void windowBelongsToOpenModal();
    void closeKeys_data();
    void closeKeys();
    void closesWithOwner_data();
    void closesWithOwner();

private:
    // Never created, so the tests that use it get the built-in pages and the note naming this
    // path.
    QString MissingHelpFile() const { return m_dir.filePath(QStringLiteral("none.HLP")); }

    // One folder for the whole test object; each helpFile row makes a file named after its kind,
    // so the rows never share a file.
    QTemporaryDir m_dir;
};

void HelpViewerTest::pageOfTopic_data()
{
    QTest::addColumn<unsigned>("topic");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shows");

    QTest::newRow("the form") << kFormTopic << "Making a map template"
                              << "whole number from 1 to 9999";
    QTest::newRow("integer text") << 0x3F110u << "Not a whole number"
                                  << "whole number from 0 to 6";
    QTest::newRow("range") << 0x3F112u << "A number out of range"
                           << "whole number from 1 to 5";
    QTest::newRow("length") << 0x3F114u << "A text too long"
                            << "text of at most 16 bytes (UTF-8): 16 plain letters";
    QTest::newRow("help failure") << 0x3F107u << "Help could not open"
                                  << "install";
    // A topic that no page has still opens, on a page with the form's title.
    QTest::newRow("unknown topic") << 0x3F999u << "Making a map template"
                                   << "whole number from 1 to 250";
}

void HelpViewerTest::pageOfTopic()
{
    QFETCH(unsigned, topic);
    QFETCH(QString, title);
    QFETCH(QString, shows);
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), topic));
    const QPointer<HelpWindow>& help = h.help;
    QCOMPARE(help->PageTitle(), title);
    QVERIFY2(help->Text().contains(shows), qPrintable(help->Text()));
    // With no help file, the page carries a note that starts by naming the path it looked at.
    QVERIFY(help->Note().startsWith(QStringLiteral("No help file at ") + MissingHelpFile()));
}

void HelpViewerTest::helpFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("note");

    QTest::newRow("with the topic") << "text"
                                    << "From the file"
                                    << "Help from %1.";
    QTest::newRow("missing") << "missing"
                             << "Making a map template"
                             << "No help file at %1; these are the built-in pages.";
    // Opening a FIFO with no writer waits for ever unless it is opened without blocking.
    QTest::newRow("a FIFO") << "fifo"
                            << "Making a map template"
                            << "The help file %1 is not used: it is not a regular file. "
                               "These are the built-in pages.";
    QTest::newRow("too large") << "too-large"
                               << "Making a map template"
                               << "The help file %1 is not used: it is larger than 1048576 "
                                  "bytes. These are the built-in pages.";
}

void HelpViewerTest::helpFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, note);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(kind + QStringLiteral(".HLP"));
    QFile file(path);
    // Each kind makes its own file; "missing" makes nothing, so the path does not exist.
    if (kind == QLatin1String("text")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<!-- topic 0x20066 -->\n# From the file\n\nSee [range](topic:0x3F112).\n");
    } else if (kind == QLatin1String("too-large")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over kMaxHelpFileBytes; the row's note spells the limit out, so a change to the
        // constant shows up here.
        file.write(QByteArray(static_cast<int>(tovel::ui::kMaxHelpFileBytes) + 1, 'h'));
    } else if (kind == QLatin1String("fifo")) {
        // Makes a FIFO at the path; a result other than 0 means it could not be made and fails the
        // row.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    file.close();

    HelpOverOwner h;
    QVERIFY(h.Open(path, kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    QCOMPARE(help->PageTitle(), title);
    // %1 in each row's note stands for the full path of the file.
    QCOMPARE(help->Note(), note.arg(path));
}

void HelpViewerTest::linksAndBack()
{
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    QVERIFY(h.Activate());
    QTextBrowser* browser = BrowserOf(*help);
    // After activation the keyboard focus is in the text view, which is where the following keys
    // go.
    QCOMPARE(QApplication::focusWidget(), browser);

    // Tab reaches the first link, the integer text message's; Enter follows it.
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(help->PageTitle(), QStringLiteral("Not a whole number"));
    // The accessible name follows the page now shown.
    QCOMPARE(browser->accessibleName(), QStringLiteral("Not a whole number"));
    // Alt+Left goes back to the page the link was followed from.
    QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(help->PageTitle(), QStringLiteral("Making a map template"));
}

void HelpViewerTest::readByAssistiveTechnology()
{
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), 0x3F112));
    const QPointer<HelpWindow>& help = h.help;

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(help);
    QVERIFY(window);
    // Assistive technology sees a dialog whose name is the window title.
    QCOMPARE(window->role(), QAccessible::Dialog);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("tovel Help"));
    QCOMPARE(help->windowTitle(), QStringLiteral("tovel Help"));

    QTextBrowser* browser = BrowserOf(*help);
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(browser);
    QVERIFY(text && text->textInterface());
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("A number out of range"));
    // The page is read-only, and its whole text can be read through the accessible text interface.
    QVERIFY(text->state().readOnly);
    const QString read = text->textInterface()->text(0, text->textInterface()->characterCount());
    QVERIFY(read.contains(QLatin1String("whole number from 1 to 5")));

    // The text can be selected with the keyboard, to copy it.
    QVERIFY(h.Activate());
    QTest::keyClick(browser, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(browser->textCursor().selectedText().size(), browser->toPlainText().size());

    // Resizable, and never larger than the screen it opens on.
    QVERIFY(help->minimumSize() != help->maximumSize());
    // The available geometry leaves out the screen's panels, so the help has to fit within what is
    // left.
    const QRect area = help->screen()->availableGeometry();
    QVERIFY(help->width() <= area.width() && help->height() <= area.height());
}

void HelpViewerTest::windowOverOwnerAndReused()
{
    HelpOverOwner h;
    // The owner gets a known place and size before the help opens, so that centring over it can be
    // measured.
    h.owner.setGeometry(200, 150, 500, 400);
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow> help = h.help;
    QVERIFY(help->isWindow());
    QVERIFY(help->isVisible());
    // Centred, give or take the rounding of the centres.
    const QPoint offset = help->frameGeometry().center() - h.owner.frameGeometry().center();
    QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
             "the help is not centred over its owner");

    // A second request on the same owner, with another file and topic, has to reuse the open
    // window and switch both its page and its note.
    QVERIFY(h.viewer.ShowTopic(&h.owner, m_dir.filePath(QStringLiteral("other.HLP")), 0x3F110));
    QCOMPARE(HelpOf(h.owner), help.data());
    QCOMPARE(help->PageTitle(), QStringLiteral("Not a whole number"));
    QVERIFY(help->Note().contains(QLatin1String("other.HLP")));
}

void HelpViewerTest::windowBelongsToOpenModal()
{
    // F1 in a message box over the form: the help must take input beside the box, and goes
    // when the box goes.
    QWidget form;
    form.show();
    QDialog box(&form);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    // The box is the active modal widget, so the viewer, given the form as owner, has to put the
    // help under the box.
    QCOMPARE(QApplication::activeModalWidget(), &box);
    HelpViewer viewer;
    QVERIFY(viewer.ShowTopic(&form, MissingHelpFile(), kFormTopic));
    QPointer<HelpWindow> help = HelpOf(box);
    QVERIFY(help);
    // The help is parented to the box instead of the form, which is why hiding the box below is
    // enough to remove it.
    QCOMPARE(help->parentWidget(), &box);
    box.hide();
    SettleDeletes();
    // Once the deferred deletion has run, the help window is gone.
    QVERIFY(!help);
}

void HelpViewerTest::closeKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    // Keys are stored as int and cast back to Qt::Key when they are pressed.
    QTest::newRow("Esc") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Alt+F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers(Qt::AltModifier);
}

void HelpViewerTest::closeKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    QVERIFY(h.Activate());
    // Keys go to the widget that has the focus in the help, or to the window itself when none has
    // it, as a real key press would.
    QWidget* focused = help->focusWidget() != nullptr ? help->focusWidget() : help.data();
    QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
    SettleDeletes();
    QVERIFY(!help);
    // Each close key removes only the help; its owner stays on screen.
    QVERIFY(h.owner.isVisible());
}

void HelpViewerTest::closesWithOwner_data()
{
    QTest::addColumn<bool>("byClose");

    QTest::newRow("owner hidden, as when a modal run ends") << false;
    QTest::newRow("owner closed") << true;
}

void HelpViewerTest::closesWithOwner()
{
    QFETCH(bool, byClose);
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    // Both hiding and closing the owner have to remove the help window.
    if (byClose)
        h.owner.close();
    else
        h.owner.hide();
    SettleDeletes();
    QVERIFY(!help);
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(HelpViewerTest)
#include "HelpViewerTest.moc"
