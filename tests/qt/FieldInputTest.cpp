// What a field holds is what the file gets: text pasted through the real clipboard into the
// form, the form confirmed with Enter, the file written by the real writer and read back. A
// single-line field keeps an insertion up to its first line break or NUL, whichever way it came
// in; the entry limit keeps whole characters and beeps when it turns text away. A local file
// dropped on FILE NAME gives its path, as the chooser would.

#include "ByteLimitValidator.h"
#include "FieldEdit.h"
#include "MapTemplate.h"
#include "UiTestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovel;
using namespace tovel::test;

namespace {

const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
const QString kBeam = QString::fromUtf8("\xF0\x9F\x98\x81"); // U+1F601, same first UTF-16 unit
const QString kTwoByteLetter = QStringLiteral("\u00e9");
const QChar kNul(u'\0');

// The header lines with the defaults, each without its line end; the rows are 30 of 30 'b'.
QList<QByteArray> DefaultHeader()
{
    return {"map", "test course", "VARNE", "3", "3000", "30", "30", "3", "0"};
}

QByteArray FileOf(const QList<QByteArray>& header)
{
    QByteArray bytes;
    for (const QByteArray& line : header)
        bytes += line + "\r\n";
    for (int row = 0; row < 30; ++row)
        bytes += QByteArray(30, 'b') + "\r\n";
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Confirms the form with Enter in FILE NAME after typing path there.
void ConfirmInto(ui::CMapDlg& form, const QString& path)
{
    TypeInto(Field(form, "fileNameEdit"), path);
    Press(Qt::Key_Return);
}

ui::FieldEdit* FieldEditNamed(QWidget& form, const QString& objectName)
{
    return form.findChild<ui::FieldEdit*>(objectName);
}

// Drags data onto the widget near its left end and drops it there, offering the given actions,
// through the widget's window, as the window system hands a drag source's offer to the program:
// a first position (an enter, then a move, the move accepted where the enter was) and the drop.
// Returns the action the source is told, as the toolkit tells it: the one taken, or IgnoreAction
// for a refusal. The answer while the drag is over the field must be the drop's.
Qt::DropAction Drop(QWidget* target, const QMimeData& data,
                    Qt::DropActions offered = Qt::CopyAction)
{
    QWindow* window = target->window()->windowHandle();
    if (window == nullptr) {
        QTest::qFail("the field's window is not on screen", __FILE__, __LINE__);
        return Qt::IgnoreAction;
    }
    const QPoint at = target->mapTo(target->window(), QPoint(2, 2));
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    if (enter.isAccepted()) {
        move.setDropAction(enter.dropAction());
        move.accept();
    }
    QApplication::sendEvent(window, &move);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    if (move.isAccepted() != drop.isAccepted())
        QTest::qFail("the drag's answer and the drop's differ", __FILE__, __LINE__);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

} // namespace

class FieldInputTest final : public QObject
{
    Q_OBJECT
private slots:
    void pastedTextReachesTheFile_data();
    void pastedTextReachesTheFile();
    void pastedFileName_data();
    void pastedFileName();
    void everyWayInKeepsTheFirstLine_data();
    void everyWayInKeepsTheFirstLine();
    void refusedKeystrokeBeeps();
    void chosenPathWithALineBreakIsNoChoice();
    void droppedFile_data();
    void droppedFile();
    void droppedFileIsNeverMoved_data();
    void droppedFileIsNeverMoved();
    void upAndDownMoveTheCaret_data();
    void upAndDownMoveTheCaret();
};

void FieldInputTest::pastedTextReachesTheFile_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("line");       // the field's header line, from 0
    QTest::addColumn<QString>("typed");  // typed over the default first
    QTest::addColumn<int>("selectBack"); // characters selected back from the end; -1: all
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QByteArray>("bytes"); // the field's line in the file
    QTest::addColumn<int>("beeps");

    // clang-format off
    QTest::newRow("NAME, a line with its LF")
        << "nameEdit" << 1 << "" << -1 << "Big Course\n" << "Big Course" << QByteArray("Big Course") << 0;
    QTest::newRow("NAME, two lines")
        << "nameEdit" << 1 << "" << -1 << "ab\ncd" << "ab" << QByteArray("ab") << 0;
    QTest::newRow("NAME, CR LF")
        << "nameEdit" << 1 << "" << -1 << "ab\r\ncd" << "ab" << QByteArray("ab") << 0;
    QTest::newRow("NAME, NUL")
        << "nameEdit" << 1 << "" << -1 << QString("ab") + kNul + "cd" << "ab" << QByteArray("ab") << 0;
    QTest::newRow("NAME, line break first, after typed text")
        << "nameEdit" << 1 << "xy" << 0 << "\nzz" << "xy" << QByteArray("xy") << 0;
    QTest::newRow("NAME, surrogate pair at the limit")
        << "nameEdit" << 1 << "12345678" + kGrin << 1 << kBeam + kBeam << "12345678" + kBeam
        << QByteArray("12345678\xF0\x9F\x98\x81") << 1;
    QTest::newRow("NAME, two-byte letter where one byte is left")
        << "nameEdit" << 1 << "abcdefghijk" << 0 << kTwoByteLetter << "abcdefghijk"
        << QByteArray("abcdefghijk") << 1;
    QTest::newRow("NAME, two-byte letters cut to whole ones")
        << "nameEdit" << 1 << "abcdefghi" << 0 << kTwoByteLetter.repeated(3)
        << "abcdefghi" + kTwoByteLetter << QByteArray("abcdefghi\xC3\xA9") << 1;
    QTest::newRow("DESIGN, lines past the limit")
        << "designEdit" << 2 << "" << -1 << "abcdefghijklmnopq\nr" << "abcdefghijklmnop"
        << QByteArray("abcdefghijklmnop") << 1;
    QTest::newRow("LEVEL, trailing LF") << "levelEdit" << 3 << "" << -1 << "4\n" << "4" << QByteArray("4") << 0;
    QTest::newRow("LEVEL, TAB stays") << "levelEdit" << 3 << "" << -1 << "\t4" << "\t4" << QByteArray("4") << 0;
    // Only CR, LF and NUL end a line; every other control or separator reaches the file as is.
    const QString others = QString("\t\v\f") + QChar(0x85) + QChar(0x2028) + QChar(0x2029) + "\x1b";
    QTest::newRow("NAME, TAB, VT, FF, NEL, LS, PS and ESC stay")
        << "nameEdit" << 1 << "" << -1 << others << others
        << QByteArray("\t\v\f\xC2\x85\xE2\x80\xA8\xE2\x80\xA9\x1b") << 0;
    // clang-format on
}

void FieldInputTest::pastedTextReachesTheFile()
{
    QFETCH(QString, field);
    QFETCH(int, line);
    QFETCH(QString, typed);
    QFETCH(int, selectBack);
    QFETCH(QString, pasted);
    QFETCH(QString, holds);
    QFETCH(QByteArray, bytes);
    QFETCH(int, beeps);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("plan.txt"));
    FormWithFakes f;
    int beeped = -1;
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        ui::FieldEdit* edit = FieldEditNamed(form, field);
        QVERIFY(edit != nullptr);
        TypeInto(edit, typed);
        if (selectBack < 0) {
            Press(Qt::Key_A, Qt::ControlModifier);
        } else {
            Press(Qt::Key_End);
            for (int i = 0; i < selectBack; ++i)
                Press(Qt::Key_Left, Qt::ShiftModifier);
        }
        const QSignalSpy spy(edit->Limit(), &ui::ByteLimitValidator::limitRefused);
        QGuiApplication::clipboard()->setText(pasted);
        Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), holds);
        beeped = static_cast<int>(spy.count());
        ConfirmInto(form, target);
    });
    QCOMPARE(result, kIdOk);
    QCOMPARE(beeped, beeps);
    QCOMPARE(WriteMapTemplate(f.form.Settings(), f.messages), WriteStatus::Written);
    QList<QByteArray> header = DefaultHeader();
    header[line] = bytes;
    const QByteArray written = ReadFile(target);
    QCOMPARE(written, FileOf(header));
    QCOMPARE(written.count("\r\n"), 9 + 30);
}

void FieldInputTest::pastedFileName_data()
{
    QTest::addColumn<QString>("pasted"); // %1 is the folder
    QTest::addColumn<QString>("written");

    // clang-format off
    QTest::newRow("trailing LF") << "%1/plan.txt\n" << "plan.txt";
    QTest::newRow("trailing CR LF") << "%1/plan.txt\r\n" << "plan.txt";
    // The field shows and holds ".../victim", so the file named on screen is the one written.
    QTest::newRow("NUL before an extension") << QString("%1/victim") + kNul + ".txt" << "victim";
    // clang-format on
}

void FieldInputTest::pastedFileName()
{
    QFETCH(QString, pasted);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FormWithFakes f;
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* edit = Field(form, "fileNameEdit");
        edit->setFocus(Qt::MouseFocusReason);
        QGuiApplication::clipboard()->setText(pasted.arg(dir.path()));
        Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), dir.filePath(written));
        Press(Qt::Key_Return);
    });
    QCOMPARE(result, kIdOk);
    QCOMPARE(WriteMapTemplate(f.form.Settings(), f.messages), WriteStatus::Written);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{written});
    QCOMPARE(ReadFile(dir.filePath(written)), FileOf(DefaultHeader()));
}

void FieldInputTest::everyWayInKeepsTheFirstLine_data()
{
    QTest::addColumn<QString>("way");
    for (const char* way : {"Ctrl+V", "Shift+Insert", "middle button", "drop", "input method",
                            "insert()", "setText()"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

void FieldInputTest::everyWayInKeepsTheFirstLine()
{
    QFETCH(QString, way);
    const QString text = QStringLiteral("ab\ncd");
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (way == QLatin1String("middle button") && !clipboard->supportsSelection())
        QSKIP("this platform has no selection to paste");
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* edit = Field(form, "nameEdit");
        TypeInto(edit, QString());
        if (way == QLatin1String("Ctrl+V") || way == QLatin1String("Shift+Insert")) {
            clipboard->setText(text);
            if (way == QLatin1String("Ctrl+V"))
                Press(Qt::Key_V, Qt::ControlModifier);
            else
                Press(Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == QLatin1String("middle button")) {
            clipboard->setText(text, QClipboard::Selection);
            QTest::mouseClick(edit, Qt::MiddleButton);
        } else if (way == QLatin1String("drop")) {
            QMimeData data;
            data.setText(text);
            Drop(edit, data);
        } else if (way == QLatin1String("input method")) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(edit, &commit);
        } else if (way == QLatin1String("insert()")) {
            edit->insert(text);
        } else {
            edit->setText(text);
        }
        QCOMPARE(edit->text(), QStringLiteral("ab"));
        Press(Qt::Key_Escape);
    });
}

void FieldInputTest::refusedKeystrokeBeeps()
{
    FormWithFakes f;
    RunForm(f.form, [](ui::CMapDlg& form) {
        ui::FieldEdit* name = FieldEditNamed(form, QStringLiteral("nameEdit"));
        TypeInto(name, QString(12, QLatin1Char('a')));
        const QSignalSpy spy(name->Limit(), &ui::ByteLimitValidator::limitRefused);
        Type(QStringLiteral("b"));
        QCOMPARE(spy.count(), 1);
        // Typing over a selection adds no byte: taken, no beep.
        Press(Qt::Key_Left, Qt::ShiftModifier);
        Type(QStringLiteral("c"));
        QCOMPARE(name->text(), QString(11, QLatin1Char('a')) + "c");
        QCOMPARE(spy.count(), 1);
        Press(Qt::Key_Escape);
    });
}

// A file may be named with a line break on Linux; the field cannot hold that name, and a name
// cut at the break would be another file's, so the choice is dropped.
void FieldInputTest::chosenPathWithALineBreakIsNoChoice()
{
    FormWithFakes f;
    f.chooser.answer = QStringLiteral("/tmp/a\nb.txt");
    RunForm(f.form, [](ui::CMapDlg& form) {
        QLineEdit* fileName = Field(form, "fileNameEdit");
        TypeInto(fileName, QStringLiteral("/tmp/mine.txt"));
        form.findChild<QWidget*>(QStringLiteral("browseButton"))->setFocus(Qt::MouseFocusReason);
        Press(Qt::Key_Space);
        QCOMPARE(fileName->text(), QStringLiteral("/tmp/mine.txt"));
        Press(Qt::Key_Escape);
    });
    QCOMPARE(static_cast<int>(f.chooser.calls.size()), 1);
}

void FieldInputTest::droppedFile_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArrayList>("present"); // made in the folder first; "/" ends a folder
    QTest::addColumn<QByteArray>("uriList"); // the drop's text/uri-list; FOLDER is the folder's URL
    QTest::addColumn<QString>("text");       // its text/plain, if any
    QTest::addColumn<QString>("holds");      // the field afterwards; FOLDER is the folder's path

    const QString kept = QStringLiteral("old.txt");
    const QByteArray longName(260, 'p');
    const QByteArrayList none;
    const QByteArray latin1Name = "caf\xE9.txt";              // not UTF-8
    const QByteArray replacementName = "caf\xEF\xBF\xBD.txt"; // U+FFFD in UTF-8
    const QString replacementText = QStringLiteral("caf\uFFFD.txt");
    // clang-format off
    QTest::newRow("file, decoded, replaces the text") << "fileNameEdit" << none << QByteArray("FOLDER/drop%20me.txt") << "" << "FOLDER/drop me.txt";
    QTest::newRow("file with its text too") << "fileNameEdit" << none << QByteArray("FOLDER/a%C3%A9.txt") << "FOLDER/a%C3%A9.txt" << "FOLDER/a" + kTwoByteLetter + ".txt";
    QTest::newRow("file on localhost") << "fileNameEdit" << none << QByteArray("file://localhostPATH/b.txt") << "" << "FOLDER/b.txt";
    QTest::newRow("line break in the name") << "fileNameEdit" << none << QByteArray("FOLDER/a%0Ab.txt") << "" << kept;
    QTest::newRow("path over 259 bytes") << "fileNameEdit" << none << "FOLDER/" + longName << "" << kept;
    QTest::newRow("name not UTF-8") << "fileNameEdit" << QByteArrayList{latin1Name} << QByteArray("FOLDER/caf%E9.txt") << "" << kept;
    QTest::newRow("name not UTF-8, its text read with U+FFFD") << "fileNameEdit" << QByteArrayList{latin1Name} << QByteArray("FOLDER/caf%E9.txt") << "FOLDER/" + replacementText << kept;
    QTest::newRow("name not UTF-8, raw in the address") << "fileNameEdit" << QByteArrayList{latin1Name} << "FOLDER/" + latin1Name << "" << kept;
    QTest::newRow("name with U+FFFD of its own") << "fileNameEdit" << QByteArrayList{replacementName} << QByteArray("FOLDER/caf%EF%BF%BD.txt") << "" << "FOLDER/" + replacementText;
    QTest::newRow("U+FFFD beside a name read the same") << "fileNameEdit" << QByteArrayList{replacementName, latin1Name} << QByteArray("FOLDER/caf%EF%BF%BD.txt") << "" << kept;
    QTest::newRow("folder") << "fileNameEdit" << QByteArrayList{"maps/"} << QByteArray("FOLDER/maps") << "" << kept;
    QTest::newRow("folder with its text") << "fileNameEdit" << QByteArrayList{"maps/"} << QByteArray("FOLDER/maps/") << "FOLDER/maps/" << kept;
    QTest::newRow("two files") << "fileNameEdit" << none << QByteArray("FOLDER/a.txt\r\nFOLDER/b.txt") << "" << kept;
    QTest::newRow("file on another host") << "fileNameEdit" << none << QByteArray("file://server/maps/a.txt") << "" << kept;
    // Addresses that may name something else than one absolute local path are no file: their
    // text, if any, is inserted as any drop's.
    QTest::newRow("relative address") << "fileNameEdit" << none << QByteArray("file:relative.txt") << "" << kept;
    QTest::newRow("relative address with its text") << "fileNameEdit" << none << QByteArray("file:relative.txt") << "file:relative.txt" << "file:relative.txtold.txt";
    QTest::newRow("escaped slashes") << "fileNameEdit" << QByteArrayList{"w/"} << QByteArray("FOLDER/w/%2F..%2F..%2Fvictim.txt") << "" << kept;
    QTest::newRow("escaped NUL") << "fileNameEdit" << none << QByteArray("FOLDER/x.txt%00.png") << "" << kept;
    QTest::newRow("query and fragment") << "fileNameEdit" << none << QByteArray("FOLDER/x.txt?q=1#frag") << "" << kept;
    QTest::newRow("share on another machine") << "fileNameEdit" << none << QByteArray("file:////server/share/a.txt") << "" << kept;
    QTest::newRow("web address with its text") << "fileNameEdit" << none << QByteArray("https://example.invalid/a.txt")
        << "https://example.invalid/a.txt" << "https://example.invalid/a.txtold.txt";
    QTest::newRow("web address without text") << "fileNameEdit" << none << QByteArray("https://example.invalid/a.txt") << "" << kept;
    QTest::newRow("NAME takes a file's text as text") << "nameEdit" << none << QByteArray("FOLDER/a.txt") << "x.txt" << "x.txtold.txt";
    // clang-format on
}

// The drop a file manager makes: the file's address as text/uri-list ("file:///...%20..."),
// often its text beside it. FILE NAME takes the path of one local file, byte for byte, under
// the rule of a chosen path, and never its text; a path the field cannot hold exactly leaves it
// as it was, and the drop is refused. Anything else is the text it carries, if any, inserted
// where it is dropped.
void FieldInputTest::droppedFile()
{
    QFETCH(QString, field);
    QFETCH(QByteArrayList, present);
    QFETCH(QByteArray, uriList);
    QFETCH(QString, text);
    QFETCH(QString, holds);
    const ByteNamedFolder entries(present);
    QVERIFY(entries.Made());
    const QString& folder = entries.Path();
    const QByteArray folderUrl = QUrl::fromLocalFile(folder).toEncoded();
    const QByteArray pathUrl = QUrl::toPercentEncoding(folder, "/");
    const auto expand = [&](QByteArray pattern) {
        return pattern.replace("PATH", pathUrl).replace("FOLDER", folderUrl);
    };
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), expand(uriList) + "\r\n");
    if (!text.isEmpty())
        data.setText(QString::fromUtf8(expand(text.toUtf8())));
    const QString expected = QString(holds).replace(QLatin1String("FOLDER"), folder);
    const bool fileName = field == QLatin1String("fileNameEdit");

    FormWithFakes f;
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* edit = Field(form, field.toLatin1().constData());
        TypeInto(edit, QStringLiteral("old.txt"));
        edit->setCursorPosition(0);
        const Qt::DropAction answer = Drop(edit, data);
        QCOMPARE(edit->text(), expected);
        // A drop that changed nothing was refused, and the source hears so.
        QCOMPARE(answer, expected == QLatin1String("old.txt") ? Qt::IgnoreAction : Qt::CopyAction);
        Press(fileName ? Qt::Key_Return : Qt::Key_Escape);
    });
    if (!fileName || !expected.startsWith(folder))
        return;
    // The dropped file's path is the file written, also where the address had to be decoded.
    QCOMPARE(result, kIdOk);
    QCOMPARE(WriteMapTemplate(f.form.Settings(), f.messages), WriteStatus::Written);
    QCOMPARE(ReadFile(expected), FileOf(DefaultHeader()));
    QVERIFY(f.messages.shown.empty());
}

void FieldInputTest::droppedFileIsNeverMoved_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::DropAction>("taken");
    QTest::addColumn<QString>("holds");

    const Qt::DropActions moveOrCopy = Qt::MoveAction | Qt::CopyAction;
    const Qt::DropActions moveOnly = Qt::MoveAction;
    // clang-format off
    QTest::newRow("FILE NAME, move or copy") << "fileNameEdit" << moveOrCopy << Qt::CopyAction << "/maps/plan.txt";
    QTest::newRow("FILE NAME, move only") << "fileNameEdit" << moveOnly << Qt::IgnoreAction << "old.txt";
    QTest::newRow("LIMIT, move or copy") << "limitEdit" << moveOrCopy << Qt::CopyAction << "file:///maps/plan.txtold.txt";
    QTest::newRow("LIMIT, move only") << "limitEdit" << moveOnly << Qt::IgnoreAction << "old.txt";
    // clang-format on
}

// A file manager removes a file whose drop reports a move. A field takes a local file only as a
// copy, FILE NAME its path and any other field its address as text, and refuses a drop that can
// only move it.
void FieldInputTest::droppedFileIsNeverMoved()
{
    QFETCH(QString, field);
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::DropAction, taken);
    QFETCH(QString, holds);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/maps/plan.txt"))});
    data.setText(QStringLiteral("file:///maps/plan.txt"));
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* edit = Field(form, field.toLatin1().constData());
        TypeInto(edit, QStringLiteral("old.txt"));
        edit->setCursorPosition(0);
        QCOMPARE(Drop(edit, data, offered), taken);
        QCOMPARE(edit->text(), holds);
        Press(Qt::Key_Escape);
    });
}

void FieldInputTest::upAndDownMoveTheCaret_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("start"); // the caret in "abcdef" before the key
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("selected");

    const Qt::KeyboardModifiers none;
    // clang-format off
    QTest::newRow("Up as Left") << Qt::Key_Up << none << 3 << 2 << "";
    QTest::newRow("Down as Right") << Qt::Key_Down << none << 3 << 4 << "";
    QTest::newRow("Shift+Up extends") << Qt::Key_Up << Qt::KeyboardModifiers(Qt::ShiftModifier) << 3 << 2 << "c";
    QTest::newRow("Shift+Down extends") << Qt::Key_Down << Qt::KeyboardModifiers(Qt::ShiftModifier) << 3 << 4 << "d";
    QTest::newRow("Up at the start stays") << Qt::Key_Up << none << 0 << 0 << "";
    QTest::newRow("Down at the end stays") << Qt::Key_Down << none << 6 << 6 << "";
    QTest::newRow("keypad Up") << Qt::Key_Up << Qt::KeyboardModifiers(Qt::KeypadModifier) << 3 << 2 << "";
    // clang-format on
}

void FieldInputTest::upAndDownMoveTheCaret()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, start);
    QFETCH(int, caret);
    QFETCH(QString, selected);
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* name = Field(form, "nameEdit");
        TypeInto(name, QStringLiteral("abcdef"));
        name->setCursorPosition(start);
        Press(key, modifiers);
        QCOMPARE(FocusName(), QStringLiteral("nameEdit"));
        QCOMPARE(name->cursorPosition(), caret);
        QCOMPARE(name->selectedText(), selected);
        Press(Qt::Key_Escape);
    });
}

QTEST_MAIN(FieldInputTest)
#include "FieldInputTest.moc"
