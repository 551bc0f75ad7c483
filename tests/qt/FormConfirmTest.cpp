// Confirming and cancelling the form: one message for the first failing row with the focus on
// its field, the converted values after a confirmation that passes, and every way of cancelling
// ending with kIdCancel without reading a field.

#include "MessageStrings.h"
#include "UiTestSupport.h"

#include <QPushButton>
#include <QtTest>

using namespace tovel;
using namespace tovel::test;

namespace {

// Help ids expected with the two kinds of failure: the range message for a number outside its
// bounds, the integer message for text that does not parse as one.
constexpr unsigned kIntegerHelpId = strings::kParseIntId;
constexpr unsigned kRangeHelpId = strings::kParseIntRangeId;

// QString::fromStdString reads the bytes as UTF-8, so message texts and settings strings can be
// compared as QStrings inside QCOMPARE.
QString Qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The four ways of ending the form without confirming. Each row of cancelReadsNothing_data picks
// one of them.
enum class CancelBy
{
    EscKey,
    CancelButton,
    AltF4,
    CloseEvent,
};
// Needed so that QTest::addColumn<CancelBy> and QFETCH can carry the enum in data rows.
Q_DECLARE_METATYPE(CancelBy)

class FormConfirmTest final : public QObject
{
    Q_OBJECT
private slots:
    void oneInvalidFieldGivesOneMessageAndFocus_data();
    void oneInvalidFieldGivesOneMessageAndFocus();
    void firstFailingRowInExchangeOrderWins();
    void correctingTheFailedFieldThenConfirming();
    void validValuesCloseWithOkAndConvert();
    void emptyFileNameIsAccepted();
    void cancelReadsNothing_data();
    void cancelReadsNothing();
    void cancelRightAfterAFailedConfirmation();
    void stepOnAFieldTheFormLacks_data();
    void stepOnAFieldTheFormLacks();
};

// Each row puts one bad text into one field and leaves the rest as they start. A number outside
// its bounds expects the exclamation type and the range help id. Text that is no integer at all
// expects plain kMbOk and the integer help id.
void FormConfirmTest::oneInvalidFieldGivesOneMessageAndFocus_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<unsigned>("helpId");

    const QString integer = QStringLiteral("Please enter an integer.");
    // The integer message carries no icon, so its expected type is kMbOk alone.
    const unsigned plain = kMbOk;
    const unsigned exclamation = kMbIconExclamation;
    // clang-format off
    QTest::newRow("HEIGHT 0")
        << "heightEdit" << "0" << "Please enter an integer between 1 and 250." << exclamation
        << kRangeHelpId;
    QTest::newRow("WIDTH 251")
        << "widthEdit" << "251" << "Please enter an integer between 1 and 250." << exclamation
        << kRangeHelpId;
    QTest::newRow("WIDTH abc") << "widthEdit" << "abc" << integer << plain << kIntegerHelpId;
    QTest::newRow("LEVEL 6")
        << "levelEdit" << "6" << "Please enter an integer between 1 and 5." << exclamation
        << kRangeHelpId;
    QTest::newRow("LEVEL empty") << "levelEdit" << "" << integer << plain << kIntegerHelpId;
    QTest::newRow("LEVEL 4.0") << "levelEdit" << "4.0" << integer << plain << kIntegerHelpId;
    QTest::newRow("LIMIT 10000")
        << "limitEdit" << "10000" << "Please enter an integer between 1 and 9999." << exclamation
        << kRangeHelpId;
    // 4294967297 is 2^32 + 1. Reduced modulo 2^32 it would become 1 and pass LIMIT's lower bound,
    // but the row expects the range message instead.
    QTest::newRow("LIMIT beyond 32 bits clamps")
        << "limitEdit" << "4294967297" << "Please enter an integer between 1 and 9999."
        << exclamation << kRangeHelpId;
    QTest::newRow("SIZE 0")
        << "sizeEdit" << "0" << "Please enter an integer between 1 and 5." << exclamation
        << kRangeHelpId;
    QTest::newRow("TYPE 7")
        << "typeEdit" << "7" << "Please enter an integer between 0 and 6." << exclamation
        << kRangeHelpId;
    // "-0" is expected to fail as no integer, not pass as zero, even though "+9999" is accepted in
    // validValuesCloseWithOkAndConvert.
    QTest::newRow("TYPE -0") << "typeEdit" << "-0" << integer << plain << kIntegerHelpId;
    // clang-format on
}

// After the failure the form must stay open, with the focus back on the failing field and its text
// untouched and fully selected. Escape then ends the form, and the kIdCancel result shows the
// failed confirmation never closed it with OK.
void FormConfirmTest::oneInvalidFieldGivesOneMessageAndFocus()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(unsigned, type);
    QFETCH(unsigned, helpId);
    FormWithFakes f;
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        QLineEdit* edit = form.findChild<QLineEdit*>(field);
        TypeInto(edit, text);
        Field(form, "nameEdit")->setFocus(Qt::MouseFocusReason); // confirm from elsewhere
        Press(Qt::Key_Return);

        // Exactly one message: a second one would mean a later row was checked after the first
        // failure.
        QCOMPARE(f.messages.shown.size(), std::size_t{1});
        QCOMPARE(Qs(f.messages.shown[0].text), message);
        QCOMPARE(f.messages.shown[0].type, type);
        QCOMPARE(f.messages.shown[0].helpId, helpId);
        QVERIFY(form.isVisible());
        // Focus was moved to nameEdit before confirming, so finding it here shows the confirmation
        // itself put it on the failing field.
        QCOMPARE(FocusName(), field);
        QCOMPARE(edit->text(), text);
        QVERIFY(WholeTextSelected(edit));
        Press(Qt::Key_Escape);
    });
    QCOMPARE(result, kIdCancel);
}

void FormConfirmTest::firstFailingRowInExchangeOrderWins()
{
    FormWithFakes f;
    RunForm(f.form, [&](ui::CMapDlg& form) {
        // LEVEL stands higher on the form, but HEIGHT comes first in the exchange.
        TypeInto(Field(form, "levelEdit"), QStringLiteral("abc"));
        TypeInto(Field(form, "heightEdit"), QStringLiteral("0"));
        Press(Qt::Key_Return);

        QCOMPARE(f.messages.shown.size(), std::size_t{1});
        QCOMPARE(Qs(f.messages.shown[0].text),
                 QStringLiteral("Please enter an integer between 1 and 250."));
        QCOMPARE(FocusName(), QStringLiteral("heightEdit"));
        QVERIFY(WholeTextSelected(Field(form, "heightEdit")));
        // The LEVEL text stays as typed, and only HEIGHT's message appeared.
        QCOMPARE(Field(form, "levelEdit")->text(), QStringLiteral("abc"));
        Press(Qt::Key_Escape);
    });
}

// Once confirmation fails, focus and selection sit on levelEdit, so the typed "4" replaces "abc".
// The second Return then passes, closing with kIdOk, and adds no message: the count stays at one.
void FormConfirmTest::correctingTheFailedFieldThenConfirming()
{
    FormWithFakes f;
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "levelEdit"), QStringLiteral("abc"));
        Press(Qt::Key_Return);
        QCOMPARE(f.messages.shown.size(), std::size_t{1});
        // The failed field's whole text is selected, so typing replaces it.
        Type(QStringLiteral("4"));
        Press(Qt::Key_Return);
    });
    QCOMPARE(result, kIdOk);
    QCOMPARE(f.messages.shown.size(), std::size_t{1});
    QCOMPARE(f.form.Settings().m_level, 4);
}

// The integer fields accept blanks around the digits, a leading "+" and a leading zero. For
// example, "04" gives 4 and " 0 " gives 0. The text fields keep their blanks exactly as typed, and
// an empty DESIGN is accepted. The chosen numbers sit on the bounds from the data rows above:
// LEVEL 5, LIMIT 9999, WIDTH 250, HEIGHT 1, TYPE 0.
void FormConfirmTest::validValuesCloseWithOkAndConvert()
{
    FormWithFakes f;
    const int result = RunForm(f.form, [](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), QStringLiteral("out dir/plan.txt"));
        TypeInto(Field(form, "nameEdit"), QStringLiteral(" my course "));
        TypeInto(Field(form, "designEdit"), QString());
        TypeInto(Field(form, "levelEdit"), QStringLiteral(" 5"));
        TypeInto(Field(form, "limitEdit"), QStringLiteral("+9999"));
        TypeInto(Field(form, "widthEdit"), QStringLiteral("250"));
        TypeInto(Field(form, "heightEdit"), QStringLiteral("1 "));
        TypeInto(Field(form, "sizeEdit"), QStringLiteral("04"));
        TypeInto(Field(form, "typeEdit"), QStringLiteral(" 0 "));
        Press(Qt::Key_Return);
    });
    QCOMPARE(result, kIdOk);
    QVERIFY(f.messages.shown.empty());
    // Settings are read only after RunForm has returned, that is, after the form closed with OK.
    const CMapSettings& settings = f.form.Settings();
    QCOMPARE(Qs(settings.m_fileName), QStringLiteral("out dir/plan.txt"));
    QCOMPARE(Qs(settings.m_name), QStringLiteral(" my course "));
    QCOMPARE(Qs(settings.m_design), QString());
    QCOMPARE(settings.m_level, 5);
    QCOMPARE(settings.m_limit, 9999);
    QCOMPARE(settings.m_width, 250);
    QCOMPARE(settings.m_height, 1);
    QCOMPARE(settings.m_size, 4);
    QCOMPARE(settings.m_type, 0);
}

void FormConfirmTest::emptyFileNameIsAccepted()
{
    FormWithFakes f;
    const int result = RunForm(f.form, [](ui::CMapDlg&) { Press(Qt::Key_Return); });
    QCOMPARE(result, kIdOk);
    QVERIFY(f.messages.shown.empty());
    // Confirming an untouched form passes and yields settings equal to a default-constructed
    // CMapSettings.
    QVERIFY(f.form.Settings() == CMapSettings{});
}

void FormConfirmTest::cancelReadsNothing_data()
{
    QTest::addColumn<CancelBy>("how");
    QTest::newRow("Esc") << CancelBy::EscKey;
    QTest::newRow("Cancel button") << CancelBy::CancelButton;
    QTest::newRow("Alt+F4") << CancelBy::AltF4;
    QTest::newRow("close box") << CancelBy::CloseEvent;
}

// The form is filled with one valid text and two that would fail confirmation, then cancelled. No
// message and default settings show that no field was read or checked.
void FormConfirmTest::cancelReadsNothing()
{
    QFETCH(CancelBy, how);
    FormWithFakes f;
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "fileNameEdit"), QStringLiteral("never.txt"));
        TypeInto(Field(form, "levelEdit"), QStringLiteral("abc"));
        TypeInto(Field(form, "heightEdit"), QStringLiteral("0"));
        switch (how) {
        case CancelBy::EscKey:
            Press(Qt::Key_Escape);
            break;
        case CancelBy::CancelButton:
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cancelButton")),
                              Qt::LeftButton);
            break;
        case CancelBy::AltF4:
            Press(Qt::Key_F4, Qt::AltModifier);
            break;
        case CancelBy::CloseEvent:
            // close() goes through a close event, as the window's close box would.
            form.close();
            break;
        }
    });
    QCOMPARE(result, kIdCancel);
    QVERIFY(f.messages.shown.empty());
    QVERIFY(f.form.Settings() == CMapSettings{});
}

// Cancel still works after a failed OK, and it checks nothing: the message count stays at the one
// from the failed confirmation.
void FormConfirmTest::cancelRightAfterAFailedConfirmation()
{
    FormWithFakes f;
    const int result = RunForm(f.form, [&](ui::CMapDlg& form) {
        TypeInto(Field(form, "levelEdit"), QStringLiteral("abc"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(f.messages.shown.size(), std::size_t{1});
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
    });
    QCOMPARE(result, kIdCancel);
    QCOMPARE(f.messages.shown.size(), std::size_t{1});
}

void FormConfirmTest::stepOnAFieldTheFormLacks_data()
{
    // true runs the exchange in the direction that reads field text, false in the one that sets
    // it.
    QTest::addColumn<bool>("save");
    QTest::newRow("reading its text") << true;
    QTest::newRow("setting its text") << false;
}

// An exchange step on an id no field has (an exchange table gone wrong) stops the exchange with
// the internal error, and its limit and focus change nothing: no step reaches a field that is
// not there.
void FormConfirmTest::stepOnAFieldTheFormLacks()
{
    QFETCH(bool, save);
    constexpr int kNoSuchField = 4000;
    FormWithFakes f;
    // The calls below go through the IExchangeFields interface, not through the form's own type.
    IExchangeFields& fields = f.form;
    QLineEdit* level = Field(f.form, "levelEdit");
    // LEVEL gets a known text so the last check can show that the calls on the missing id changed
    // no real field.
    level->setText(QStringLiteral("4"));
    // DDV_MaxChars follows the failing DDX_Text. Only one message, the internal error, must come
    // out of the whole exchange.
    const bool passed = UpdateData(fields, f.messages, save, [&](CDataExchange& dx) {
        std::string text = "x";
        DDX_Text(dx, kNoSuchField, text);
        DDV_MaxChars(dx, text, 3);
    });
    QVERIFY(!passed);
    QCOMPARE(f.messages.shown.size(), std::size_t{1});
    QCOMPARE(Qs(f.messages.shown[0].text), Qs(std::string(strings::kInternalError)));
    // Both calls name the id no field carries; they must return without touching any field.
    fields.SetFieldEntryLimit(kNoSuchField, 3);
    fields.FocusFieldSelectAll(kNoSuchField);
    QCOMPARE(level->text(), QStringLiteral("4"));
}

QTEST_MAIN(FormConfirmTest)
#include "FormConfirmTest.moc"
