// The form's keyboard: Tab and Shift+Tab through the twelve stops, the arrow keys on push
// buttons, Enter and Space acting on the focused control, and F1 issuing the help command only
// without modifier keys.

#include "UiTestSupport.h"

#include <QPushButton>
#include <QtTest>

using namespace tovel;
using namespace tovel::test;

namespace {

// The twelve tab stops in template order.
const QStringList kTabStops = {
    QStringLiteral("fileNameEdit"), QStringLiteral("browseButton"), QStringLiteral("nameEdit"),
    QStringLiteral("designEdit"),   QStringLiteral("levelEdit"),    QStringLiteral("limitEdit"),
    QStringLiteral("widthEdit"),    QStringLiteral("heightEdit"),   QStringLiteral("sizeEdit"),
    QStringLiteral("typeEdit"),     QStringLiteral("okButton"),     QStringLiteral("cancelButton"),
};

// A field reached by the keyboard must have its whole text selected.
void VerifyFieldSelected()
{
    // qobject_cast yields null for the push buttons, so only line edits are checked.
    if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        // An empty field would show nothing about its selection, which is why the tests type
        // "plan.txt" first.
        QVERIFY2(!edit->text().isEmpty(), qPrintable(edit->objectName()));
        QVERIFY2(WholeTextSelected(edit), qPrintable(edit->objectName()));
    }
}

} // namespace

class FormKeyboardTest final : public QObject
{
    Q_OBJECT
private slots:
    void tabWalksTheTwelveStopsAndWraps();
    void arrowKeysOnPushButtons_data();
    void arrowKeysOnPushButtons();
    void keyOnFocusedControl_data();
    void keyOnFocusedControl();
    void helpKey_data();
    void helpKey();
};

// The twelve Tab presses start from FILE NAME at index 0. Step 12 gives 12 % 12 = 0, back to FILE
// NAME, which shows the wrap. Shift+Tab uses (count - step) % count: step 1 gives 11
// (cancelButton), and step 12 gives 0 again.
void FormKeyboardTest::tabWalksTheTwelveStopsAndWraps()
{
    FormWithFakes f;
    RunForm(f.form, [](ui::CMapDlg&) {
        // FILE NAME starts empty; give it a text so that its selection can be seen.
        Type(QStringLiteral("plan.txt"));
        const auto count = kTabStops.size();
        for (qsizetype step = 1; step <= count; ++step) {
            Press(Qt::Key_Tab);
            QCOMPARE(FocusName(), kTabStops[step % count]);
            VerifyFieldSelected();
        }
        for (qsizetype step = 1; step <= count; ++step) {
            Press(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(FocusName(), kTabStops[(count - step) % count]);
            VerifyFieldSelected();
        }
        Press(Qt::Key_Escape);
    });
}

// Arrows on a push button move focus as Tab and Shift+Tab would, wrapping from Cancel to FILE
// NAME. In a line edit, an arrow stays in the text.
void FormKeyboardTest::arrowKeysOnPushButtons_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("to");

    // clang-format off
    QTest::newRow("Left on Brows...") << "browseButton" << Qt::Key_Left << "fileNameEdit";
    QTest::newRow("Up on Brows...") << "browseButton" << Qt::Key_Up << "fileNameEdit";
    QTest::newRow("Right on Brows...") << "browseButton" << Qt::Key_Right << "nameEdit";
    QTest::newRow("Down on Brows...") << "browseButton" << Qt::Key_Down << "nameEdit";
    QTest::newRow("Left on OK") << "okButton" << Qt::Key_Left << "typeEdit";
    QTest::newRow("Up on OK") << "okButton" << Qt::Key_Up << "typeEdit";
    QTest::newRow("Right on OK") << "okButton" << Qt::Key_Right << "cancelButton";
    QTest::newRow("Down on OK") << "okButton" << Qt::Key_Down << "cancelButton";
    QTest::newRow("Left on Cancel") << "cancelButton" << Qt::Key_Left << "okButton";
    QTest::newRow("Up on Cancel") << "cancelButton" << Qt::Key_Up << "okButton";
    QTest::newRow("Right on Cancel wraps") << "cancelButton" << Qt::Key_Right << "fileNameEdit";
    QTest::newRow("Down on Cancel wraps") << "cancelButton" << Qt::Key_Down << "fileNameEdit";
    QTest::newRow("Down in a field moves no focus") << "levelEdit" << Qt::Key_Down << "levelEdit";
    QTest::newRow("Left in a field moves no focus") << "nameEdit" << Qt::Key_Left << "nameEdit";
    // clang-format on
}

void FormKeyboardTest::arrowKeysOnPushButtons()
{
    QFETCH(QString, from);
    QFETCH(Qt::Key, key);
    QFETCH(QString, to);
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        Type(QStringLiteral("plan.txt"));
        // A mouse focus reason is used because, unlike Tab, it does not select the field's text.
        // Any selection that remains is then cleared, so a selection checked after the key can
        // only come from the key's move.
        form.findChild<QWidget*>(from)->setFocus(Qt::MouseFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            edit->deselect();
        Press(key);
        QCOMPARE(FocusName(), to);
        // When focus stays in a field, the arrow has moved the cursor within the text, so no whole
        // selection is expected.
        if (from != to)
            VerifyFieldSelected();
        QVERIFY(form.isVisible());
        Press(Qt::Key_Escape);
    });
    // Passing over Brows... with the arrows must not run the chooser.
    QVERIFY(f.chooser.calls.empty());
}

// Enter in any field confirms as the default button would. On a push button, Enter and Space act
// on that button. Brows... runs the chooser once and leaves the form open.
void FormKeyboardTest::keyOnFocusedControl_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("chooserRuns");

    // Where the key leaves the form open, Esc ends it afterwards with kIdCancel.
    // clang-format off
    QTest::newRow("Enter in FILE NAME confirms") << "fileNameEdit" << Qt::Key_Return << kIdOk << 0;
    QTest::newRow("Enter in LEVEL confirms") << "levelEdit" << Qt::Key_Return << kIdOk << 0;
    QTest::newRow("keypad Enter in TYPE confirms") << "typeEdit" << Qt::Key_Enter << kIdOk << 0;
    QTest::newRow("Enter on OK confirms") << "okButton" << Qt::Key_Return << kIdOk << 0;
    QTest::newRow("Enter on Brows... browses, does not confirm")
        << "browseButton" << Qt::Key_Return << kIdCancel << 1;
    QTest::newRow("Enter on Cancel cancels") << "cancelButton" << Qt::Key_Return << kIdCancel << 0;
    QTest::newRow("Space on Brows... browses") << "browseButton" << Qt::Key_Space << kIdCancel << 1;
    QTest::newRow("Space on OK confirms") << "okButton" << Qt::Key_Space << kIdOk << 0;
    QTest::newRow("Space on Cancel cancels") << "cancelButton" << Qt::Key_Space << kIdCancel << 0;
    // clang-format on
}

void FormKeyboardTest::keyOnFocusedControl()
{
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QFETCH(int, result);
    QFETCH(int, chooserRuns);
    FormWithFakes f;
    const int actual = RunForm(f.form, [&](ui::CMapDlg& form) {
        form.findChild<QWidget*>(focus)->setFocus(Qt::MouseFocusReason);
        Press(key);
        // The form may already be closed by the key; Escape is pressed only when it is still open.
        if (form.isVisible())
            Press(Qt::Key_Escape);
    });
    QCOMPARE(actual, result);
    // The chooser's call count shows whether Brows... acted.
    QCOMPARE(static_cast<int>(f.chooser.calls.size()), chooserRuns);
    QVERIFY(f.messages.shown.empty());
}

// Only F1 with no modifier counts as one help command, whatever has the focus.
void FormKeyboardTest::helpKey_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("helpCommands");

    // clang-format off
    QTest::newRow("F1 in FILE NAME") << "fileNameEdit" << Qt::KeyboardModifiers() << 1;
    QTest::newRow("F1 in LEVEL") << "levelEdit" << Qt::KeyboardModifiers() << 1;
    QTest::newRow("F1 on OK") << "okButton" << Qt::KeyboardModifiers() << 1;
    QTest::newRow("Shift+F1") << "fileNameEdit" << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
    QTest::newRow("Ctrl+F1") << "fileNameEdit" << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("Alt+F1") << "fileNameEdit" << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
    QTest::newRow("Alt+F1 on Cancel")
        << "cancelButton" << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
    // clang-format on
}

void FormKeyboardTest::helpKey()
{
    QFETCH(QString, focus);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, helpCommands);
    FormWithFakes f;
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        form.findChild<QWidget*>(focus)->setFocus(Qt::MouseFocusReason);
        Press(Qt::Key_F1, modifiers);
        // Checked while the form is open: F1 neither closes the form nor moves the focus.
        QCOMPARE(f.help.calls, helpCommands);
        QVERIFY(form.isVisible());
        QCOMPARE(FocusName(), focus);
        Press(Qt::Key_Escape);
    });
    QCOMPARE(result, kIdCancel);
    QVERIFY(f.messages.shown.empty());
}

QTEST_MAIN(FormKeyboardTest)
#include "FormKeyboardTest.moc"
