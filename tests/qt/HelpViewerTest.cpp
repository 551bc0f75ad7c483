// The help viewer: the page each topic opens on, the help file beside the program (used,
// missing, refused, none at all), hostile pages in it (images of FIFOs, devices and other files,
// HTML, pages too costly to lay out), links between the pages, Back and Forward by buttons, keys
// and the mouse, what assistive technology reads (a link reached with Tab among it), the line
// under the page in light and dark colours, and the window: beside or over its owner, reused,
// closed by its keys and with its owner.

#include "HelpViewer.h"
#include "HelpPages.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <ctime>

#include <QTextDocument>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using tovel::ui::HelpViewer;
using tovel::ui::HelpWindow;

namespace {

constexpr unsigned kFormTopic = 0x20066;

HelpWindow* HelpOf(const QWidget& owner)
{
    return owner.findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

QTextBrowser* BrowserOf(const HelpWindow& help)
{
    return help.findChild<QTextBrowser*>(QStringLiteral("helpText"));
}

// A path as the viewer takes it: the system's bytes.
std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// An owner window on screen with a viewer's help window open over it.
struct HelpOverOwner
{
    QWidget owner;
    HelpViewer viewer;
    QPointer<HelpWindow> help;

    bool Open(const QString& helpFile, unsigned topic)
    {
        owner.show();
        if (!viewer.ShowTopic(&owner, Bytes(helpFile), topic))
            return false;
        help = HelpOf(owner);
        return !help.isNull();
    }

    // Gives the help the keyboard, as a window manager would.
    bool Activate()
    {
        help->activateWindow();
        return QTest::qWaitForWindowActive(help);
    }
};

// Notes every file opened in a folder (inotify), from the moment it is made. A file that the
// program must not touch is checked this way from inside, whatever opened it.
class OpenWatch final
{
public:
    explicit OpenWatch(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0 &&
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Watching() const { return m_fd >= 0; }

    // The names opened so far.
    QStringList Opened() const
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                names << (event->len > 0 ? QFile::decodeName(event->name)
                                         : QStringLiteral("(the folder)"));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
};

// The topics' first links on the form's page, in order.
const QStringList kFormPageLinks = {
    QStringLiteral("Please enter an integer."),
    QStringLiteral("Please enter an integer between smallest and largest."),
    QStringLiteral("Please enter no more than limit characters."),
    QStringLiteral("Failed to launch help.")};

// The children of text's accessible object that are links: the one Tab reached, if any.
QList<QAccessibleInterface*> LinksIn(QTextBrowser* text)
{
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(text);
    QList<QAccessibleInterface*> links;
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i)->role() == QAccessible::Link)
            links << parent->child(i);
    }
    return links;
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them; a
// colour that is not opaque is first laid over the background it is drawn on.
double Luminance(const QColor& colour)
{
    auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& text, const QColor& background)
{
    const double alpha = text.alphaF();
    const QColor drawn =
        QColor::fromRgbF(float(text.redF() * alpha + background.redF() * (1 - alpha)),
                         float(text.greenF() * alpha + background.greenF() * (1 - alpha)),
                         float(text.blueF() * alpha + background.blueF() * (1 - alpha)));
    const double a = Luminance(drawn) + 0.05;
    const double b = Luminance(background) + 0.05;
    return a > b ? a / b : b / a;
}

// Whether the file's status last changed more than 2.5 s ago: a file system keeps its times in
// steps of up to 2 s, and a file read within one step of its change is read again.
bool ChangedLongAgo(const QString& path)
{
    struct stat info = {};
    struct timespec now = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 ||
        ::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    const auto ns = [](const struct timespec& t) {
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    return ns(info.st_ctim) < ns(now) - 2500000000;
}

bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Lets a closed window's deferred deletion happen.
void SettleDeletes()
{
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
    void hostilePages_data();
    void hostilePages();
    void everyResourceAnswered();
    void linksAndBack();
    void backAndForward_data();
    void backAndForward();
    void readByAssistiveTechnology();
    void linkReachedByTab_data();
    void linkReachedByTab();
    void readingGoesOnFromALink();
    void noteContrast_data();
    void noteContrast();
    void windowOverOwnerAndReused();
    void heldF1OnlyRaises();
    void windowBesideOwner_data();
    void windowBesideOwner();
    void windowBelongsToOpenModal();
    void closeKeys_data();
    void closeKeys();
    void reopenedRightAfterClosing();
    void closesWithOwner_data();
    void closesWithOwner();

private:
    QString MissingHelpFile() const { return m_dir.filePath(QStringLiteral("none.HLP")); }

    QTemporaryDir m_dir;
    int m_folders = 0; // one folder for each case that watches its files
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
                            << "text of at most 16 letters; accented letters such as";
    QTest::newRow("help failure") << 0x3F107u << "Help could not open"
                                  << "install";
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
    // No help file there: nothing under the page speaks of one; only a topic without a page
    // has a line, which says so.
    const bool known = title != QLatin1String("Making a map template") || topic == kFormTopic;
    QCOMPARE(help->Note(), known ? QString()
                                 : QStringLiteral("There is no help page for topic 0x3F999; "
                                                  "this is the form's page."));
    QCOMPARE(help->findChild<QLabel*>(QStringLiteral("helpNote"))->isHidden(), known);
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
                             << "";
    // Opening a FIFO with no writer waits for ever unless it is opened without blocking.
    QTest::newRow("a FIFO") << "fifo"
                            << "Making a map template"
                            << "The help file %1 is not used: it is not a regular file. "
                               "These are the built-in pages.";
    QTest::newRow("too large") << "too-large"
                               << "Making a map template"
                               << "The help file %1 is not used: it is larger than 1048576 "
                                  "bytes. These are the built-in pages.";
    // The program's own path is not known: nothing is looked for, in the working folder least.
    QTest::newRow("no path") << "none"
                             << "Making a map template"
                             << "";
}

void HelpViewerTest::helpFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, note);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(kind + QStringLiteral(".HLP"));
    QFile file(path);
    if (kind == QLatin1String("text")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<!-- topic 0x20066 -->\n# From the file\n\nSee [range](topic:0x3F112).\n");
    } else if (kind == QLatin1String("too-large")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(static_cast<int>(tovel::kMaxHelpFileBytes) + 1, 'h'));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    file.close();

    HelpOverOwner h;
    QVERIFY(h.Open(kind == QLatin1String("none") ? QString() : path, kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    QCOMPARE(help->PageTitle(), title);
    QCOMPARE(help->Note(), note.contains(QLatin1String("%1")) ? note.arg(path) : note);
    // A line with nothing to say takes no room under the page.
    QCOMPARE(help->findChild<QLabel*>(QStringLiteral("helpNote"))->isHidden(), note.isEmpty());
}

void HelpViewerTest::hostilePages_data()
{
    QTest::addColumn<QByteArray>("page");  // the form's page in the help file; %1: the folder
    QTest::addColumn<QString>("shows");    // a text in the page shown
    QTest::addColumn<bool>("fromTheFile"); // the file's page, "Hostile"; else the built-in
                                           // page, with a note that says why

    const QByteArray form = "<!-- topic 0x20066 -->\n# Hostile\n\n";
    // Each image would open a file if it were loaded: a FIFO (waiting for ever for a writer),
    // an endless device, a file of the user's, a name in the working folder (tried with ".bmp",
    // ".gif" ... added). Each shows its alternative text instead.
    QTest::newRow("image of a FIFO, by URL") << form + "![fifo picture](file://%1/fifo) after\n"
                                             << "fifo picture after" << true;
    QTest::newRow("image of a FIFO, by path") << form + "![fifo by path](%1/fifo)\n"
                                              << "fifo by path" << true;
    QTest::newRow("image of an endless device") << form + "![zeros](file:///dev/zero)\n"
                                                << "zeros" << true;
    QTest::newRow("image of a local file") << form + "![secret](file://%1/secret.txt)\n"
                                           << "secret" << true;
    QTest::newRow("image by a relative name") << form + "![relative](rel.txt)\n"
                                              << "relative" << true;
    // Qt 6.4 leaves out an image without a text; later versions keep it, shown as "(image)".
    QTest::newRow("image without a text") << form + "before ![](rel.txt) after\n"
                                          << "after" << true;
    QTest::newRow("image in a table cell")
        << form + "| head |\n|---|\n| ![cell picture](file://%1/fifo) |\n"
        << "cell picture" << true;
    QTest::newRow("image in a link") << form + "[![to the range page](rel.txt)](topic:0x3F112)\n"
                                     << "to the range page" << true;
    // HTML shows as written, and the rest of the page stays.
    QTest::newRow("HTML in a table")
        << form + "| one<br>two | x |\n|---|---|\n| three | y |\n\nAfter the table.\n"
        << "After the table." << true;
    QTest::newRow("a style sheet in HTML")
        << form + "<link rel=\"stylesheet\" href=\"file://%1/fifo\">\n\nText after.\n"
        << "Text after." << true;
    QTest::newRow("an image in HTML") << form + "<img src=\"file://%1/secret.txt\"> and text\n"
                                      << "<img src=" << true;
    // Pages that would take minutes to lay out: refused before they reach the toolkit.
    QTest::newRow("a thousand field tables")
        << form + QByteArray("<!-- fields -->\n").repeated(1000) << "whole number from 1 to 250"
        << false;
    QTest::newRow("one line of nearly a mebibyte")
        << form + QByteArray("word ").repeated(200000) + "\n"
        << "whole number from 1 to 250" << false;
    QTest::newRow("thousands of emphases in one paragraph")
        << form + QByteArray("*a* ").repeated(5000) + "\n"
        << "whole number from 1 to 250" << false;
}

void HelpViewerTest::hostilePages()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, shows);
    QFETCH(bool, fromTheFile);
    QVERIFY(m_dir.isValid());
    const QString watched = m_dir.filePath(QStringLiteral("watched-%1").arg(++m_folders));
    const QString helpFile = m_dir.filePath(QStringLiteral("hostile.HLP"));
    QVERIFY(QDir().mkpath(watched));
    QVERIFY(QDir::setCurrent(watched));
    const auto backHome = qScopeGuard([] { QDir::setCurrent(QDir::tempPath()); });
    QCOMPARE(::mkfifo(QFile::encodeName(watched + QStringLiteral("/fifo")).constData(), 0600), 0);
    for (const QString& name : {QStringLiteral("secret.txt"), QStringLiteral("rel.txt"),
                                QStringLiteral("rel.txt.bmp"), QStringLiteral("rel.txt.gif")}) {
        QFile file(watched + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("GIF89a not a picture");
    }
    QFile file(helpFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(page.replace("%1", QFile::encodeName(watched)));
    file.close();
    const OpenWatch watch(watched);
    QVERIFY(watch.Watching());

    HelpOverOwner h;
    QVERIFY(h.Open(helpFile, kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    // Laid out and drawn, as on screen.
    help->grab();
    QCOMPARE(watch.Opened(), QStringList());
    QCOMPARE(help->PageTitle(),
             fromTheFile ? QStringLiteral("Hostile") : QStringLiteral("Making a map template"));
    QVERIFY2(help->Text().contains(shows), qPrintable(help->Text().left(2000)));
    QCOMPARE(help->Note(),
             fromTheFile ? QStringLiteral("Help from %1.").arg(helpFile)
                         : QStringLiteral("The help file %1 has a page for topic 0x20066 that "
                                          "would take too long to lay out; this is the built-in "
                                          "page.")
                               .arg(helpFile));
}

void HelpViewerTest::everyResourceAnswered()
{
    // What a page names is never loaded by the document itself, which would open it by name:
    // a FIFO would hold this test for ever, a relative name would be read from the working folder.
    QVERIFY(m_dir.isValid());
    const QString watched = m_dir.filePath(QStringLiteral("resources"));
    QVERIFY(QDir().mkpath(watched));
    QVERIFY(QDir::setCurrent(watched));
    const auto backHome = qScopeGuard([] { QDir::setCurrent(QDir::tempPath()); });
    const QString fifo = watched + QStringLiteral("/fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile relative(watched + QStringLiteral("/page.md"));
    QVERIFY(relative.open(QIODevice::WriteOnly));
    relative.write("# Not to be read\n");
    relative.close();
    const OpenWatch watch(watched);
    QVERIFY(watch.Watching());

    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    QTextDocument* document = BrowserOf(*h.help)->document();
    for (const int type : {QTextDocument::HtmlResource, QTextDocument::ImageResource,
                           QTextDocument::StyleSheetResource, QTextDocument::MarkdownResource,
                           QTextDocument::UserResource}) {
        for (const QUrl& name : {QUrl::fromLocalFile(fifo), QUrl(QStringLiteral("page.md"))}) {
            const QVariant answer = document->resource(type, name);
            QVERIFY2(answer.isValid() && !answer.isNull(),
                     qPrintable(QStringLiteral("type %1, %2").arg(type).arg(name.toString())));
        }
    }
    QCOMPARE(watch.Opened(), QStringList());
}

void HelpViewerTest::linksAndBack()
{
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    QVERIFY(h.Activate());
    QTextBrowser* browser = BrowserOf(*help);
    QCOMPARE(QApplication::focusWidget(), browser);

    // Tab reaches the first link, the integer text message's; Enter follows it.
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(help->PageTitle(), QStringLiteral("Not a whole number"));
    QCOMPARE(browser->accessibleName(), QStringLiteral("Not a whole number"));
    QTest::keyClick(browser, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(help->PageTitle(), QStringLiteral("Making a map template"));
    // The pages shown before are let go: one document is left, the page on screen.
    QTRY_COMPARE(
        browser->findChildren<QTextDocument*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(browser->document()->parent(), browser);

    // A link followed from a page gone back to forgets the pages after it, as a browser does.
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(help->PageTitle(), QStringLiteral("A number out of range"));
    QVERIFY(!help->findChild<QToolButton*>(QStringLiteral("helpForward"))->isEnabled());

    // A click on a link follows it: the window's watch for the mouse's back and forward buttons
    // lets every other button through.
    QTextCursor link = browser->document()->find(QStringLiteral("the form's page"));
    QVERIFY(!link.isNull());
    link.setPosition(link.selectionStart() + 2);
    browser->setTextCursor(link);
    browser->ensureCursorVisible();
    const QPoint onLink =
        browser->viewport()->mapTo(help.data(), browser->cursorRect(link).center());
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, Qt::NoModifier, onLink);
    QCOMPARE(help->PageTitle(), QStringLiteral("Making a map template"));
}

void HelpViewerTest::backAndForward_data()
{
    QTest::addColumn<QString>("way");  // buttons, keys or mouse
    QTest::addColumn<QString>("over"); // the widget that has the keyboard or is under the mouse

    QTest::newRow("Back and Forward clicked") << "buttons"
                                              << "";
    QTest::newRow("Alt+Left and Alt+Right in the text") << "keys"
                                                        << "helpText";
    QTest::newRow("Alt+Left and Alt+Right on a button") << "keys"
                                                        << "helpBack";
    QTest::newRow("the mouse's buttons over the text") << "mouse"
                                                       << "helpText";
    QTest::newRow("the mouse's buttons over a button") << "mouse"
                                                       << "helpBack";
    QTest::newRow("the mouse's buttons over the line under the page") << "mouse"
                                                                      << "helpNote";
    // A scroll bar takes every button press it gets.
    QTest::newRow("the mouse's buttons over the scroll bar") << "mouse"
                                                             << "scroll bar";
}

void HelpViewerTest::backAndForward()
{
    QFETCH(QString, way);
    QFETCH(QString, over);
    // A help file that is refused: the line under the page says why, and the mouse's buttons
    // over it count too.
    const QString refused = m_dir.filePath(QStringLiteral("refused-%1.HLP").arg(m_folders++));
    QCOMPARE(::mkfifo(QFile::encodeName(refused).constData(), 0600), 0);
    HelpOverOwner h;
    QVERIFY(h.Open(refused, kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    QVERIFY(h.Activate());
    QTextBrowser* browser = BrowserOf(*help);
    auto* back = help->findChild<QToolButton*>(QStringLiteral("helpBack"));
    auto* forward = help->findChild<QToolButton*>(QStringLiteral("helpForward"));
    QVERIFY(back != nullptr && forward != nullptr);
    QVERIFY(!back->isEnabled() && !forward->isEnabled());
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(help->PageTitle(), QStringLiteral("Not a whole number"));
    QVERIFY(back->isEnabled() && !forward->isEnabled());

    // Whether the page overflows depends on the fonts and the window's size; the scroll bar is
    // made to show, so that the row tests the scroll bar wherever it runs.
    if (over == QLatin1String("scroll bar"))
        browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QWidget* target = over == QLatin1String("scroll bar") ? browser->verticalScrollBar()
                                                          : help->findChild<QWidget*>(over);
    QVERIFY(way == QLatin1String("buttons") || (target != nullptr && target->isVisible()));
    auto go = [&](bool backward) {
        if (way == QLatin1String("buttons")) {
            QTest::mouseClick(backward ? back : forward, Qt::LeftButton);
        } else if (way == QLatin1String("keys")) {
            target->setFocus(Qt::OtherFocusReason);
            QWidget* keyboard = QApplication::focusWidget();
            QVERIFY(keyboard != nullptr);
            QTest::keyClick(keyboard, backward ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
        } else {
            // Through the native window, as the window system delivers them.
            QTest::mouseClick(help->windowHandle(), backward ? Qt::BackButton : Qt::ForwardButton,
                              Qt::NoModifier, target->mapTo(help.data(), target->rect().center()));
        }
    };
    go(true);
    QCOMPARE(help->PageTitle(), QStringLiteral("Making a map template"));
    QVERIFY(!back->isEnabled() && forward->isEnabled());
    go(false);
    QCOMPARE(help->PageTitle(), QStringLiteral("Not a whole number"));
    QVERIFY(back->isEnabled() && !forward->isEnabled());
    // Where there is nowhere to go, nothing happens.
    go(false);
    QCOMPARE(help->PageTitle(), QStringLiteral("Not a whole number"));
}

void HelpViewerTest::readByAssistiveTechnology()
{
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), 0x3F112));
    const QPointer<HelpWindow>& help = h.help;

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(help);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Dialog);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("tovel Help"));
    QCOMPARE(help->windowTitle(), QStringLiteral("tovel Help"));

    QTextBrowser* browser = BrowserOf(*help);
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(browser);
    QVERIFY(text && text->textInterface());
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("A number out of range"));
    QVERIFY(text->state().readOnly);
    const QString read = text->textInterface()->text(0, text->textInterface()->characterCount());
    QVERIFY(read.contains(QLatin1String("whole number from 1 to 5")));

    // The text can be selected with the keyboard, to copy it.
    QVERIFY(h.Activate());
    QTest::keyClick(browser, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(browser->textCursor().selectedText().size(), browser->toPlainText().size());

    // Resizable, and never larger than the screen it opens on.
    QVERIFY(help->minimumSize() != help->maximumSize());
    const QRect area = help->screen()->availableGeometry();
    QVERIFY(help->width() <= area.width() && help->height() <= area.height());

    // Back and Forward are buttons named by their texts, unavailable with nowhere to go.
    for (const char* name : {"helpBack", "helpForward"}) {
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(help->findChild<QToolButton*>(name));
        QVERIFY(button != nullptr);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name),
                 QString::fromLatin1(name) == QLatin1String("helpBack")
                     ? QStringLiteral("Back")
                     : QStringLiteral("Forward"));
        QVERIFY(button->state().disabled);
    }
}

void HelpViewerTest::linkReachedByTab_data()
{
    QTest::addColumn<QList<int>>("keys"); // key combinations, pressed in the text
    QTest::addColumn<int>("link");        // the link of the form's page reached
    QTest::addColumn<QString>("leadsTo"); // the title of the page Enter then shows

    const int tab = Qt::Key_Tab;
    const int backtab = QKeyCombination(Qt::ShiftModifier, Qt::Key_Tab).toCombined();
    const int down = Qt::Key_Down;
    const int up = Qt::Key_Up;
    const int end = QKeyCombination(Qt::ControlModifier, Qt::Key_End).toCombined();
    QTest::newRow("Tab from the top") << QList<int>{tab} << 0 << "Not a whole number";
    QTest::newRow("Tab from a link") << QList<int>{tab, tab} << 1 << "A number out of range";
    QTest::newRow("Shift+Tab from a link")
        << QList<int>{tab, tab, backtab} << 0 << "Not a whole number";
    QTest::newRow("Shift+Tab from the end")
        << QList<int>{end, backtab} << 3 << "Help could not open";
    // From the cursor, where reading with the arrow keys left it, not from the top.
    QTest::newRow("Tab from the cursor's line")
        << QList<int>{tab, tab, down, tab} << 2 << "A text too long";
    QTest::newRow("Shift+Tab from the cursor's line")
        << QList<int>{tab, tab, tab, up, backtab} << 1 << "A number out of range";
}

void HelpViewerTest::linkReachedByTab()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, link);
    QFETCH(QString, leadsTo);
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    QVERIFY(h.Activate());
    QTextBrowser* browser = BrowserOf(*help);
    for (const int key : keys) {
        const QKeyCombination combination = QKeyCombination::fromCombined(key);
        QTest::keyClick(browser, combination.key(), combination.keyboardModifiers());
    }
    QCOMPARE(QApplication::focusWidget(), browser);
    QCOMPARE(browser->textCursor().selectedText(), kFormPageLinks[link]);

    // The link has an accessible object of its own that is focused, named by the link's text,
    // and listed among the text's children: a screen reader drops one its parent does not list.
    // (The reader is told of it by a focus event, which the platform here does not send; the
    // end-to-end run with a screen reader hears it.)
    const QList<QAccessibleInterface*> links = LinksIn(browser);
    QCOMPARE(links.size(), 1);
    QAccessibleInterface* reached = links.front();
    QCOMPARE(reached->text(QAccessible::Name), kFormPageLinks[link]);
    QVERIFY(reached->state().focused && reached->state().focusable);
    QCOMPARE(reached->parent()->object(), browser);
    const int index = reached->parent()->indexOfChild(reached);
    QVERIFY(index >= 0);
    QCOMPARE(reached->parent()->child(index), reached);
    QVERIFY(browser->viewport()->rect().intersects(QRect(
        browser->viewport()->mapFromGlobal(reached->rect().topLeft()), reached->rect().size())));

    // Enter follows it; the link's object goes with its page.
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(help->PageTitle(), leadsTo);
    QCOMPARE(QApplication::focusWidget(), browser);
    QVERIFY(LinksIn(browser).isEmpty());
}

void HelpViewerTest::readingGoesOnFromALink()
{
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    QVERIFY(h.Activate());
    QTextBrowser* browser = BrowserOf(*help);
    QTest::keyClick(browser, Qt::Key_Tab);
    QCOMPARE(LinksIn(browser).size(), 1);
    QAccessibleInterface* link = LinksIn(browser).front();
    QAccessibleTextInterface* text = link->textInterface();
    QVERIFY(text != nullptr);
    // The link is marked, not selected by the user.
    QCOMPARE(text->selectionCount(), 0);

    // A screen reader whose focus the link now is follows the text's cursor through it, and
    // reads the line it moves to from it.
    QTest::keyClick(browser, Qt::Key_Down);
    QCOMPARE(text->cursorPosition(), browser->textCursor().position());
    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end)
                 .trimmed(),
             kFormPageLinks[1]);
    QCOMPARE(text->characterCount(), browser->toPlainText().size());
    QTest::keyClick(browser, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(text->selectionCount(), 1);

    // Pressed, it is followed, as Enter follows it.
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(help->PageTitle(), QStringLiteral("Not a whole number"));
    QVERIFY(LinksIn(browser).isEmpty());

    // The keyboard leaving the text ends the link's part.
    QTest::keyClick(browser, Qt::Key_Tab);
    QCOMPARE(LinksIn(browser).size(), 1);
    QTest::keyClick(browser, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(),
             help->findChild<QToolButton*>(QStringLiteral("helpBack")));
    QVERIFY(LinksIn(browser).isEmpty());
}

void HelpViewerTest::noteContrast_data()
{
    QTest::addColumn<QPalette>("palette");

    QTest::newRow("the style's own colours") << QApplication::style()->standardPalette();
    // Light grey text on dark grey, as dark themes have it; the placeholder text half opaque,
    // as the toolkit makes it from the text colour.
    const QColor text(0xee, 0xee, 0xee);
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::PlaceholderText, QColor(0xee, 0xee, 0xee, 0x80));
    QTest::newRow("a dark palette") << dark;
}

void HelpViewerTest::noteContrast()
{
    // The line under the page is small text: it needs a contrast of 4.5:1 to its background.
    QFETCH(QPalette, palette);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(palette);
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow>& help = h.help;
    const auto* note = help->findChild<QLabel*>(QStringLiteral("helpNote"));
    QVERIFY(note != nullptr && !note->autoFillBackground());
    // Active and not: the help beside the form is often the window not in use.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const double contrast = Contrast(note->palette().color(group, note->foregroundRole()),
                                         help->palette().color(group, help->backgroundRole()));
        QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1:1").arg(contrast, 0, 'f', 2)));
    }
}

void HelpViewerTest::windowOverOwnerAndReused()
{
    HelpOverOwner h;
    h.owner.setGeometry(200, 150, 500, 400);
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow> help = h.help;
    QVERIFY(help->isWindow());
    QVERIFY(help->isVisible());
    // Centred, give or take the rounding of the centres.
    const QPoint offset = help->frameGeometry().center() - h.owner.frameGeometry().center();
    QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
             "the help is not centred over its owner");

    const QString other = m_dir.filePath(QStringLiteral("other.HLP"));
    QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
    QVERIFY(h.viewer.ShowTopic(&h.owner, Bytes(other), 0x3F110));
    QCOMPARE(HelpOf(h.owner), help.data());
    QCOMPARE(help->PageTitle(), QStringLiteral("Not a whole number"));
    QVERIFY(help->Note().contains(QLatin1String("other.HLP")));
}

// F1 held down asks for the page on screen with every repeat. While the help file is as it
// was, the window is only raised: the file is not opened and the page not laid out again. A page
// read again the same, as where the file changed just before it was read, is not laid out again
// either; a file changed since is read and its page shown.
void HelpViewerTest::heldF1OnlyRaises()
{
    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.filePath(QStringLiteral("held"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/tovel.HLP");
    // Costly but within the budget: a code block of 64 KB, "x" lines with blank lines between.
    QByteArray page = "<!-- topic 0x20066 -->\n# Held\n\n```\n";
    while (page.size() < 63 * 1024)
        page += "x\n\n";
    page += "```\n";
    QVERIFY(WriteWhole(path, page));
    HelpOverOwner h;
    QVERIFY(h.Open(path, kFormTopic));
    QCOMPARE(h.help->PageTitle(), QStringLiteral("Held"));
    const auto repeat = [&](int times) {
        for (int i = 0; i < times; ++i) {
            if (!h.viewer.ShowTopic(&h.owner, Bytes(path), kFormTopic))
                return false;
        }
        SettleDeletes();
        return true;
    };
    const QPointer<QTextDocument> shown = BrowserOf(*h.help)->document();
    QVERIFY(repeat(40));
    QCOMPARE(BrowserOf(*h.help)->document(), shown.data());

    QVERIFY(QTest::qWaitFor([&] { return ChangedLongAgo(path); }, 10000));
    QVERIFY(repeat(1)); // read once more, now that its times tell its state
    const OpenWatch watch(folder);
    QVERIFY(watch.Watching());
    QVERIFY(repeat(40));
    QCOMPARE(watch.Opened(), QStringList());
    QCOMPARE(HelpOf(h.owner), h.help.data());
    QVERIFY(h.help->isVisible());
    QCOMPARE(BrowserOf(*h.help)->document(), shown.data());

    QVERIFY(WriteWhole(path, page + "Changed.\n"));
    watch.Opened(); // the test's own write
    QVERIFY(repeat(1));
    QVERIFY(watch.Opened().contains(QStringLiteral("tovel.HLP")));
    QVERIFY(!shown);
    QVERIFY(h.help->Text().endsWith(QLatin1String("Changed.")));
}

void HelpViewerTest::windowBesideOwner_data()
{
    QTest::addColumn<bool>("right"); // the owner at the screen's left edge; else at its right

    QTest::newRow("room on the right") << true;
    QTest::newRow("room on the left only") << false;
}

void HelpViewerTest::windowBesideOwner()
{
    QFETCH(bool, right);
    HelpOverOwner h;
    const QRect area = h.owner.screen()->availableGeometry();
    // Narrow, so that the help fits beside it: it takes at most nine tenths of the screen.
    const int width = area.width() / 10;
    h.owner.setGeometry(right ? area.left() : area.left() + area.width() - width, area.top() + 200,
                        width, 80);
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QRect form = h.owner.frameGeometry();
    const QRect help = h.help->frameGeometry();
    QVERIFY2(!help.intersects(form), "the help covers its owner");
    QVERIFY(area.contains(help));
    if (right)
        QCOMPARE(help.left(), form.left() + form.width());
    else
        QCOMPARE(help.left() + help.width(), form.left());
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
    QCOMPARE(QApplication::activeModalWidget(), &box);
    HelpViewer viewer;
    QVERIFY(viewer.ShowTopic(&form, Bytes(MissingHelpFile()), kFormTopic));
    QPointer<HelpWindow> help = HelpOf(box);
    QVERIFY(help);
    QCOMPARE(help->parentWidget(), &box);
    box.hide();
    SettleDeletes();
    QVERIFY(!help);
}

void HelpViewerTest::closeKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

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
    QWidget* focused = help->focusWidget() != nullptr ? help->focusWidget() : help.data();
    QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
    SettleDeletes();
    QVERIFY(!help);
    QVERIFY(h.owner.isVisible());
}

void HelpViewerTest::reopenedRightAfterClosing()
{
    // F1 right after Esc, before the closed window has been deleted, opens help that stays.
    HelpOverOwner h;
    QVERIFY(h.Open(MissingHelpFile(), kFormTopic));
    const QPointer<HelpWindow> closed = h.help;
    QVERIFY(closed->close());
    QVERIFY(h.viewer.ShowTopic(&h.owner, Bytes(MissingHelpFile()), 0x3F110));
    SettleDeletes();
    QVERIFY(!closed);
    const HelpWindow* help = HelpOf(h.owner);
    QVERIFY(help != nullptr && help->isVisible());
    QCOMPARE(help->PageTitle(), QStringLiteral("Not a whole number"));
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
    if (byClose)
        h.owner.close();
    else
        h.owner.hide();
    SettleDeletes();
    QVERIFY(!help);
}

QTEST_MAIN(HelpViewerTest)
#include "HelpViewerTest.moc"
