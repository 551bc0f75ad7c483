// The entry limits of NAME (12) and DESIGN (16), counted in bytes of the local encoding, for
// typed and pasted text; every other field takes text of any length. Text turned away shows the
// field's tooltip at the field besides the beep.

#include "UiTestSupport.h"

#include <QClipboard>
#include <QToolTip>
#include <QtTest>

using namespace tovel;
using namespace tovel::test;

namespace {

const QString kTwoByteLetter = QStringLiteral("\u00e9");

} // namespace

class FormEntryLimitTest final : public QObject
{
    Q_OBJECT
private slots:
    void typedTextStopsAtTheLimit_data();
    void typedTextStopsAtTheLimit();
    void overtypingASelectionInAFullField();
    void pastedTextIsCutToFit_data();
    void pastedTextIsCutToFit();
    void refusedTextShowsTheToolTip_data();
    void refusedTextShowsTheToolTip();
};

void FormEntryLimitTest::typedTextStopsAtTheLimit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("NAME, 13 letters") << "nameEdit" << "abcdefghijklm" << "abcdefghijkl";
    QTest::newRow("NAME, 7 two-byte letters")
        << "nameEdit" << kTwoByteLetter.repeated(7) << kTwoByteLetter.repeated(6);
    QTest::newRow("NAME, two-byte letter refused with one byte left, one-byte letter taken")
        << "nameEdit" << kTwoByteLetter.repeated(5) + "a" + kTwoByteLetter + "b"
        << kTwoByteLetter.repeated(5) + "ab";
    QTest::newRow("NAME, blanks count") << "nameEdit" << "  twelve    xx" << "  twelve    ";
    QTest::newRow("DESIGN, 17 letters")
        << "designEdit" << "abcdefghijklmnopq" << "abcdefghijklmnop";
    QTest::newRow("DESIGN, 9 two-byte letters")
        << "designEdit" << kTwoByteLetter.repeated(9) << kTwoByteLetter.repeated(8);
    QTest::newRow("FILE NAME, no limit")
        << "fileNameEdit" << QString(300, QLatin1Char('f')) << QString(300, QLatin1Char('f'));
    QTest::newRow("LEVEL, no limit, letters too")
        << "levelEdit" << kTwoByteLetter.repeated(40) + "abc"
        << kTwoByteLetter.repeated(40) + "abc";
    QTest::newRow("TYPE, no limit")
        << "typeEdit" << QString(50, QLatin1Char('9')) << QString(50, QLatin1Char('9'));
    // clang-format on
}

void FormEntryLimitTest::typedTextStopsAtTheLimit()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* edit = form.findChild<QLineEdit*>(field);
        TypeInto(edit, typed);
        QCOMPARE(edit->text(), expected);
        Press(Qt::Key_Escape);
    });
}

void FormEntryLimitTest::overtypingASelectionInAFullField()
{
    FormWithFakes f;
    RunForm(f.form, [](ui::CMapDlg& form) {
        QLineEdit* name = Field(form, "nameEdit");
        TypeInto(name, QString(12, QLatin1Char('a')));
        // A one-byte letter selected and a two-byte one typed over it: 13 bytes would not fit,
        // so the selection goes and nothing comes in.
        Press(Qt::Key_Left, Qt::ShiftModifier);
        Type(kTwoByteLetter);
        QCOMPARE(name->text(), QString(11, QLatin1Char('a')));
        // Over a two-byte letter in a full field, a one-byte letter fits.
        TypeInto(name, QString(10, QLatin1Char('a')) + kTwoByteLetter);
        Press(Qt::Key_Left, Qt::ShiftModifier);
        Type(QStringLiteral("b"));
        QCOMPARE(name->text(), QString(10, QLatin1Char('a')) + "b");
        Press(Qt::Key_Escape);
    });
}

void FormEntryLimitTest::pastedTextIsCutToFit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typedFirst");
    QTest::addColumn<int>("cursorAfter"); // letters from the start; -1 pastes over everything
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");

    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // clang-format off
    QTest::newRow("NAME, over everything")
        << "nameEdit" << "old" << -1 << alphabet << "abcdefghijkl";
    QTest::newRow("NAME, in the middle")
        << "nameEdit" << "abcdef" << 3 << "XYZXYZXYZ" << "abcXYZXYZdef";
    QTest::newRow("NAME, two-byte letters")
        << "nameEdit" << "" << -1 << kTwoByteLetter.repeated(7) << kTwoByteLetter.repeated(6);
    QTest::newRow("NAME, full field takes nothing")
        << "nameEdit" << "abcdefghijkl" << 12 << "x" << "abcdefghijkl";
    QTest::newRow("DESIGN, over everything")
        << "designEdit" << "old" << -1 << alphabet << "abcdefghijklmnop";
    QTest::newRow("FILE NAME, no limit")
        << "fileNameEdit" << "" << -1 << alphabet.repeated(10) << alphabet.repeated(10);
    // clang-format on
}

void FormEntryLimitTest::pastedTextIsCutToFit()
{
    QFETCH(QString, field);
    QFETCH(QString, typedFirst);
    QFETCH(int, cursorAfter);
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* edit = form.findChild<QLineEdit*>(field);
        TypeInto(edit, typedFirst);
        if (cursorAfter < 0) {
            Press(Qt::Key_A, Qt::ControlModifier);
        } else {
            Press(Qt::Key_Home);
            for (int i = 0; i < cursorAfter; ++i)
                Press(Qt::Key_Right);
        }
        QGuiApplication::clipboard()->setText(clipboard);
        Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), expected);
        Press(Qt::Key_Escape);
    });
}

void FormEntryLimitTest::refusedTextShowsTheToolTip_data()
{
    // Steps after typedFirst: "type:TEXT" types TEXT; "paste:TEXT" pastes it with Ctrl+V. (A
    // paste from the context menu is tried on a real X server: tests/e2e/tooltip.sh.)
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typedFirst");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("shown");

    const QString japanese = QStringLiteral("\u65e5\u672c\u8a9e\u306e"); // 12 bytes
    // clang-format off
    QTest::newRow("NAME, 13th letter") << "nameEdit" << "abcdefghijkl" << "type:m" << true;
    QTest::newRow("NAME, 12th letter") << "nameEdit" << "abcdefghijk" << "type:l" << false;
    QTest::newRow("NAME, two-byte letter with one byte left") << "nameEdit" << "abcdefghijk" << "type:" + kTwoByteLetter << true;
    QTest::newRow("NAME, after four Japanese letters") << "nameEdit" << japanese << "type:a" << true;
    QTest::newRow("DESIGN, paste cut to fit") << "designEdit" << "" << "paste:abcdefghijklmnopq" << true;
    QTest::newRow("DESIGN, paste that fits") << "designEdit" << "" << "paste:abcdefghijklmnop" << false;
    QTest::newRow("FILE NAME, no limit") << "fileNameEdit" << QString(300, QLatin1Char('f')) << "type:f" << false;
    // clang-format on
}

// The beep alone goes unnoticed on a desktop that mutes it: the field's tooltip, which says what
// it takes, appears at the field, and goes as tooltips do.
void FormEntryLimitTest::refusedTextShowsTheToolTip()
{
    QFETCH(QString, field);
    QFETCH(QString, typedFirst);
    QFETCH(QString, step);
    QFETCH(bool, shown);
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* edit = form.findChild<QLineEdit*>(field);
        TypeInto(edit, typedFirst);
        QToolTip::hideText();
        const qsizetype colon = step.indexOf(QLatin1Char(':'));
        const QString kind = step.left(colon);
        const QString text = step.mid(colon + 1);
        if (kind == QLatin1String("type")) {
            Type(text);
        } else {
            QGuiApplication::clipboard()->setText(text);
            Press(Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(QToolTip::isVisible(), shown);
        if (shown) {
            QCOMPARE(QToolTip::text(), edit->toolTip());
            // At the field: below its middle, at most a field's height below it, and along it
            // (the screen's edge may push the tip sideways).
            const QRect area(edit->mapToGlobal(QPoint(0, 0)), edit->size());
            QWidget* tip = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->windowType() == Qt::ToolTip)
                    tip = window;
            }
            QVERIFY(tip != nullptr);
            const QRect placed = tip->geometry();
            const auto print = [](const QRect& r) {
                return QStringLiteral("%1,%2 %3x%4")
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height());
            };
            QVERIFY2(placed.top() >= area.center().y() &&
                         placed.top() <= area.bottom() + area.height() &&
                         placed.left() <= area.right() && placed.right() >= area.left(),
                     qPrintable(
                         QStringLiteral("tip at %1, field at %2").arg(print(placed), print(area))));
            // It stays while the user goes on in the field, and goes with the focus.
            Press(Qt::Key_Backspace);
            QVERIFY(QToolTip::isVisible());
            Press(Qt::Key_Tab);
            QVERIFY(!QToolTip::isVisible());
        }
        Press(Qt::Key_Escape);
    });
}

QTEST_MAIN(FormEntryLimitTest)
#include "FormEntryLimitTest.moc"
