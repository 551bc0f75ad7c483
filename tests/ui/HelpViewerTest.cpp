// The help viewer: which help files it reads (never waiting on a FIFO, never reading an endless
// or oversized file), and its window: over its owner, reused, closed by its keys and with its
// owner.

#include "HelpViewer.h"

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using tovel::ui::HelpViewer;
using tovel::ui::HelpViewerText;
using tovel::ui::HelpWindow;
using tovel::ui::kMaxHelpFileBytes;

namespace {

constexpr unsigned kTopic = 0x20066;

HelpWindow* HelpOf(const QWidget& owner)
{
    return owner.findChild<HelpWindow*>(QStringLiteral("helpViewer"), Qt::FindDirectChildrenOnly);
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
    void helpFile_data();
    void helpFile();
    void windowOverOwnerAndReused();
    void windowBelongsToOpenModal();
    void closeKeys_data();
    void closeKeys();
    void closesWithOwner_data();
    void closesWithOwner();

private:
    QTemporaryDir m_dir;
};

void HelpViewerTest::helpFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shown");

    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a regular file") << "text" << true;
    QTest::newRow("empty") << "empty" << true;
    QTest::newRow("exactly the largest size") << "largest" << true;
    QTest::newRow("one byte too large") << "too-large" << false;
    // Opening a FIFO with no writer waits for ever unless it is opened without blocking.
    QTest::newRow("a FIFO") << "fifo" << false;
    QTest::newRow("a link to an endless device") << "dev-zero" << false;
    QTest::newRow("a folder") << "folder" << false;
}

void HelpViewerTest::helpFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, shown);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(kind + QStringLiteral(".HLP"));
    QByteArray content;
    if (kind == QLatin1String("text")) {
        content = "How to fill in the form.\n";
    } else if (kind == QLatin1String("largest")) {
        content = QByteArray(static_cast<int>(kMaxHelpFileBytes), 'h');
    } else if (kind == QLatin1String("too-large")) {
        content = QByteArray(static_cast<int>(kMaxHelpFileBytes) + 1, 'h');
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("dev-zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    }
    if (kind == QLatin1String("text") || kind == QLatin1String("empty") ||
        kind == QLatin1String("largest") || kind == QLatin1String("too-large")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    const QString text = HelpViewerText(path, kTopic);
    if (shown) {
        QCOMPARE(text, QStringLiteral("Topic 0x20066\n\n") + QString::fromLatin1(content));
    } else {
        QCOMPARE(
            text,
            QStringLiteral("Cannot find the help file\n%1\n\nRequested topic: 0x20066.").arg(path));
    }
}

void HelpViewerTest::windowOverOwnerAndReused()
{
    QWidget owner;
    owner.setGeometry(200, 150, 500, 400);
    owner.show();
    HelpViewer viewer;
    QVERIFY(viewer.ShowTopic(&owner, m_dir.filePath(QStringLiteral("none.HLP")), kTopic));
    QPointer<HelpWindow> help = HelpOf(owner);
    QVERIFY(help);
    QVERIFY(help->isWindow());
    QVERIFY(help->isVisible());
    QVERIFY2(owner.frameGeometry().contains(help->frameGeometry().center()),
             "the help does not open over its owner");

    QVERIFY(viewer.ShowTopic(&owner, m_dir.filePath(QStringLiteral("other.HLP")), 0x30001));
    QCOMPARE(HelpOf(owner), help.data());
    QVERIFY(help->Text().contains(QLatin1String("other.HLP")));
    QVERIFY(help->Text().contains(QLatin1String("0x30001")));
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
    QVERIFY(viewer.ShowTopic(&form, m_dir.filePath(QStringLiteral("none.HLP")), kTopic));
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
    QWidget owner;
    owner.show();
    HelpViewer viewer;
    QVERIFY(viewer.ShowTopic(&owner, m_dir.filePath(QStringLiteral("none.HLP")), kTopic));
    QPointer<HelpWindow> help = HelpOf(owner);
    QVERIFY(help);
    help->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(help));
    QWidget* focused = help->focusWidget() != nullptr ? help->focusWidget() : help.data();
    QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
    SettleDeletes();
    QVERIFY(!help);
    QVERIFY(owner.isVisible());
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
    QWidget owner;
    owner.show();
    HelpViewer viewer;
    QVERIFY(viewer.ShowTopic(&owner, m_dir.filePath(QStringLiteral("none.HLP")), kTopic));
    QPointer<HelpWindow> help = HelpOf(owner);
    QVERIFY(help);
    if (byClose)
        owner.close();
    else
        owner.hide();
    SettleDeletes();
    QVERIFY(!help);
}

QTEST_MAIN(HelpViewerTest)
#include "HelpViewerTest.moc"
