// The form as it opens: the record's defaults in the fields, the focus on FILE NAME, centred on
// the screen's work area, and its frame: title, fixed size, buttons and icon, which is all it
// draws while minimised; what each field tells about what it accepts, aloud and as its tooltip,
// and the help key that every tooltip names.

#include "FormGeometry.h"
#include "UiTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

using namespace tovel;
using namespace tovel::test;

namespace {

const QString kHelpKeyLine = QStringLiteral("\nF1: help");

// What a tooltip reads on screen: rich text as its document shows it, plain text as it is.
QString ShownText(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace

class FormOpeningTest final : public QObject
{
    Q_OBJECT
private slots:
    void showsTheDefaults_data();
    void showsTheDefaults();
    void focusesFileNameWithWholeTextSelected();
    void standsCentredOnTheWorkArea();
    void hasFixedFrameTitleAndIcon();
    void minimisedShowsItsIconCentred();
    void labelsNameTheirFields_data();
    void labelsNameTheirFields();
    void fileNameToolTipShowsACutPathWhole_data();
    void fileNameToolTipShowsACutPathWhole();
    void pointerShowsTheHelpKeyEverywhere_data();
    void pointerShowsTheHelpKeyEverywhere();
    void helpKeyIsHeardOnceAsTheFormsDescription();
    void browseIsReadAsAWord();
};

void FormOpeningTest::showsTheDefaults_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("FILE NAME") << "fileNameEdit" << "";
    QTest::newRow("NAME") << "nameEdit" << "test course";
    QTest::newRow("DESIGN") << "designEdit" << "VARNE";
    QTest::newRow("LEVEL") << "levelEdit" << "3";
    QTest::newRow("LIMIT") << "limitEdit" << "3000";
    QTest::newRow("WIDTH") << "widthEdit" << "30";
    QTest::newRow("HEIGHT") << "heightEdit" << "30";
    QTest::newRow("SIZE") << "sizeEdit" << "3";
    QTest::newRow("TYPE") << "typeEdit" << "0";
    // clang-format on
}

void FormOpeningTest::showsTheDefaults()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    FormWithFakes f;
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* edit = form.findChild<QLineEdit*>(field);
        QVERIFY(edit != nullptr);
        QCOMPARE(edit->text(), text);
        Press(Qt::Key_Escape);
    });
    QCOMPARE(result, kIdCancel);
}

void FormOpeningTest::focusesFileNameWithWholeTextSelected()
{
    FormWithFakes f;
    const int result = RunForm(f.form, [](ui::CMapDlg& form) {
        QCOMPARE(FocusName(), QStringLiteral("fileNameEdit"));
        QVERIFY(WholeTextSelected(Field(form, "fileNameEdit")));
        Press(Qt::Key_Escape);
    });
    QCOMPARE(result, kIdCancel);
    QVERIFY(f.messages.shown.empty());
}

void FormOpeningTest::standsCentredOnTheWorkArea()
{
    FormWithFakes f;
    RunForm(f.form, [](ui::CMapDlg& form) {
        QVERIFY(form.screen() != nullptr);
        const QRect area = form.screen()->availableGeometry();
        const QRect frame = form.frameGeometry();
        QCOMPARE(frame.topLeft(), ui::CentredPosition(area, frame.size()));
        // Independently of the rule's own arithmetic: the centres meet within a pixel.
        QVERIFY2(qAbs(frame.center().x() - area.center().x()) <= 1 &&
                     qAbs(frame.center().y() - area.center().y()) <= 1,
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4 in area %5,%6 %7x%8")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())));
        Press(Qt::Key_Escape);
    });
}

void FormOpeningTest::hasFixedFrameTitleAndIcon()
{
    FormWithFakes f;
    RunForm(f.form, [](ui::CMapDlg& form) {
        QCOMPARE(form.windowTitle(), QStringLiteral("tovel"));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.size(), form.minimumSize());

        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

        // The form's own icon, not one inherited from the application.
        QVERIFY(form.testAttribute(Qt::WA_SetWindowIcon));
        const QList<QSize> sizes = form.windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(32, 32)));
        QVERIFY(sizes.contains(QSize(16, 16)));
        QCOMPARE(form.windowIcon().cacheKey(), form.OnQueryDragIcon().cacheKey());
        Press(Qt::Key_Escape);
    });
}

// Minimised, the form erases its background and draws its icon centred, the odd pixel to the
// right and below; nothing else. (Window systems that show such a window's content at all are
// rare, so this draws it without one.)
void FormOpeningTest::minimisedShowsItsIconCentred()
{
    FormWithFakes f;
    f.form.setWindowState(Qt::WindowMinimized);
    const int extent = f.form.style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, &f.form);
    const QSize icon(extent, extent);

    QImage drawn(f.form.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::black);
    f.form.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    QImage expected(drawn.size(), drawn.format());
    expected.fill(f.form.palette().color(f.form.backgroundRole()));
    QPainter painter(&expected);
    painter.drawPixmap(ui::IconPosition(f.form.size(), icon),
                       f.form.OnQueryDragIcon().pixmap(icon));
    painter.end();
    QCOMPARE(drawn, expected);
}

void FormOpeningTest::labelsNameTheirFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("description");
    // clang-format off
    QTest::newRow("FILE NAME") << "fileNameEdit" << "fileNameLabel" << "FILE NAME" << "path of the file to write";
    QTest::newRow("NAME") << "nameEdit" << "nameLabel" << "NAME" << "text of at most 12 letters; accented letters such as \u00e9 count as two, Japanese and Chinese as three";
    QTest::newRow("DESIGN") << "designEdit" << "designLabel" << "DESIGN" << "text of at most 16 letters; accented letters such as \u00e9 count as two, Japanese and Chinese as three";
    QTest::newRow("LEVEL") << "levelEdit" << "levelLabel" << "LEVEL" << "whole number from 1 to 5";
    QTest::newRow("LIMIT") << "limitEdit" << "limitLabel" << "LIMIT" << "whole number from 1 to 9999";
    QTest::newRow("WIDTH") << "widthEdit" << "widthLabel" << "WIDTH" << "whole number from 1 to 250";
    QTest::newRow("HEIGHT") << "heightEdit" << "heightLabel" << "HEIGHT" << "whole number from 1 to 250";
    QTest::newRow("SIZE") << "sizeEdit" << "sizeLabel" << "SIZE" << "whole number from 1 to 5";
    QTest::newRow("TYPE") << "typeEdit" << "typeLabel" << "TYPE" << "whole number from 0 to 6";
    // clang-format on
}

// Each label stands on its field's row and names it, on screen and for assistive technology,
// which also hears what the field accepts; the pointer shows the same text as the tooltip, with
// the help key on a line of its own.
void FormOpeningTest::labelsNameTheirFields()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, description);
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        auto* edit = form.findChild<QLineEdit*>(field);
        QVERIFY(edit != nullptr);
        auto* caption = form.findChild<QLabel*>(label);
        QVERIFY(caption != nullptr);
        QCOMPARE(caption->text(), text);
        QCOMPARE(caption->buddy(), edit);
        QVERIFY(caption->geometry().top() < edit->geometry().bottom());
        QVERIFY(caption->geometry().bottom() > edit->geometry().top());
        QVERIFY(caption->geometry().right() < edit->geometry().left());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), text);
        QCOMPARE(accessible->text(QAccessible::Description), description);
        QCOMPARE(edit->toolTip(), description + kHelpKeyLine);
        const auto labelledBy = accessible->relations(QAccessible::Label);
        QCOMPARE(labelledBy.size(), 1);
        QCOMPARE(labelledBy.first().first->object(), caption);
        Press(Qt::Key_Escape);
    });
}

void FormOpeningTest::fileNameToolTipShowsACutPathWhole_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("chosen"); // given by the chooser rather than typed
    QTest::addColumn<bool>("whole");  // the tooltip is the path rather than what the field takes

    const QString longPath =
        QStringLiteral("/home/user/maps/courses/this year/spring/plan of the first course.txt");
    // A name that reads as markup: shown as rich text, the tooltip would load "pipe" from the
    // working folder as an image.
    const QString markupPath =
        QStringLiteral("/home/user/maps/<img src=pipe> & <b>bold</b>/plan of the first course.txt");
    // clang-format off
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("short path") << "a.txt" << false << false;
    QTest::newRow("long path typed") << longPath << false << true;
    QTest::newRow("long path chosen") << longPath << true << true;
    QTest::newRow("long path that reads as markup") << markupPath << true << true;
    // clang-format on
}

// FILE NAME shows the end of a long path only; its tooltip then holds the whole path as written,
// and what it accepts again once the text fits, the help key below either. Assistive technology
// hears what it accepts either way.
void FormOpeningTest::fileNameToolTipShowsACutPathWhole()
{
    QFETCH(QString, typed);
    QFETCH(bool, chosen);
    QFETCH(bool, whole);
    FormWithFakes f;
    if (chosen)
        f.chooser.answer = typed;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* fileName = Field(form, "fileNameEdit");
        if (chosen)
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("browseButton")),
                              Qt::LeftButton);
        else
            TypeInto(fileName, typed);
        QCOMPARE(fileName->text(), typed);
        const QString accepts = QStringLiteral("path of the file to write");
        QCOMPARE(ShownText(fileName->toolTip()), (whole ? typed : accepts) + kHelpKeyLine);
        QCOMPARE(QAccessible::queryAccessibleInterface(fileName)->text(QAccessible::Description),
                 accepts);
        TypeInto(fileName, QStringLiteral("b.txt"));
        QCOMPARE(fileName->toolTip(), accepts + kHelpKeyLine);
        Press(Qt::Key_Escape);
    });
}

void FormOpeningTest::pointerShowsTheHelpKeyEverywhere_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("shown");
    const QString rangeOf250 = QStringLiteral("whole number from 1 to 250");
    // clang-format off
    QTest::newRow("a field") << "widthEdit" << rangeOf250 + kHelpKeyLine;
    QTest::newRow("Brows...") << "browseButton" << "F1: help";
    QTest::newRow("OK") << "okButton" << "F1: help";
    QTest::newRow("Cancel") << "cancelButton" << "F1: help";
    QTest::newRow("a label") << "widthLabel" << "F1: help";
    QTest::newRow("the form's free space") << "mapDialog" << "F1: help";
    // clang-format on
}

// Nothing on the form itself says that F1 opens the help: wherever the pointer rests, the
// tooltip ends with it. Buttons and labels show the form's own tooltip.
void FormOpeningTest::pointerShowsTheHelpKeyEverywhere()
{
    QFETCH(QString, widget);
    QFETCH(QString, shown);
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        QWidget* target = widget == form.objectName() ? &form : form.findChild<QWidget*>(widget);
        QVERIFY(target != nullptr);
        // The pointer at rest: over a control, or below the buttons where nothing is.
        const QPoint at = target == &form ? QPoint(2, form.height() - 2) : target->rect().center();
        QVERIFY(target == &form || form.childAt(target->mapTo(&form, at)) == target);
        QHelpEvent rest(QEvent::ToolTip, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &rest);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), shown);
        QToolTip::hideText();
        Press(Qt::Key_Escape);
    });
}

// A screen reader hears the help key once, as the form's description, not after every field and
// button; the fields' descriptions say what they accept (see labelsNameTheirFields).
void FormOpeningTest::helpKeyIsHeardOnceAsTheFormsDescription()
{
    FormWithFakes f;
    RunForm(f.form, [](ui::CMapDlg& form) {
        const auto description = [](QWidget* widget) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            return accessible != nullptr ? accessible->text(QAccessible::Description)
                                         : QStringLiteral("<not accessible>");
        };
        QCOMPARE(description(&form), QStringLiteral("F1: help"));
        const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 3);
        for (QPushButton* button : buttons)
            QCOMPARE(description(button), QString());
        Press(Qt::Key_Escape);
    });
}

// "Brows..." keeps its text on screen but is read as a word, not as its letters and dots.
void FormOpeningTest::browseIsReadAsAWord()
{
    FormWithFakes f;
    RunForm(f.form, [](ui::CMapDlg& form) {
        auto* browse = form.findChild<QPushButton*>(QStringLiteral("browseButton"));
        QVERIFY(browse != nullptr);
        QCOMPARE(browse->text(), QStringLiteral("Brows..."));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(browse);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Browse"));
        Press(Qt::Key_Escape);
    });
}

QTEST_MAIN(FormOpeningTest)
#include "FormOpeningTest.moc"
