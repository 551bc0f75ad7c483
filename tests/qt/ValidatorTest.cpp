// The entry limit counted in bytes of the local encoding (UTF-8 here), without a window: how one
// edit is cut so that the field's text fits.

#include "ByteLimitValidator.h"

#include <QSignalSpy>
#include <QtTest>

using tovel::ui::ByteLimitValidator;
using tovel::ui::LimitInsertion;

// QtTest calls each private slot as a test function, and runs limitInsertion once for every row
// that limitInsertion_data adds under the same name.
class ValidatorTest final : public QObject
{
    Q_OBJECT
private slots:
    void limitInsertion_data();
    void limitInsertion();
    void validatorCutsAgainstTheTextBeforeTheEdit();
};

namespace {

constexpr int kNoCaret = -1; // an edit whose caret is not known, and the caret of one taken whole

// Takes QString parameters so that a plain string literal in a row becomes a QString before it is
// streamed in; each value has to match the type and the order of the columns that
// limitInsertion_data declares.
void AddRow(const char* name, const QString& before, const QString& after, int caret, int maxBytes,
            const QString& expected, int expectedCaret, bool refused)
{
    QTest::newRow(name) << before << after << caret << maxBytes << expected << expectedCaret
                        << refused;
}

} // namespace

// An insertion is kept up to its first CR, LF or NUL; the caret after the edit tells where the
// insertion ended (without one, it is found by comparing the texts); the limit keeps whole
// characters only, and says when it turned something away.
void ValidatorTest::limitInsertion_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");
    QTest::addColumn<bool>("refused");

    const QString e = QStringLiteral("\u00e9");                  // 2 bytes
    const QString euro = QStringLiteral("\u20ac");               // 3 bytes
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, a surrogate pair
    const QString grin = smile;                                  // U+1F600
    const QString beam = QString::fromUtf8("\xF0\x9F\x98\x81");  // U+1F601, same first unit
    // Built from a QChar, so that the string holds a real NUL character rather than ending where a
    // literal's NUL would end it.
    const QString nul(QChar(u'\0'));
    const QString a11 = QString(11, QLatin1Char('a'));
    const QString x40 = QString(40, QLatin1Char('x'));

    // clang-format off
    //     name                                               before            after                        caret     max  expected          caret after  refused
    AddRow("fits whole",                                      "abc",            "abcd",                      kNoCaret, 12,  "abcd",           kNoCaret,    false);
    // A limit of -1 means no limit, so 40 one-byte letters are kept whole.
    AddRow("no limit",                                        "",               x40,                         kNoCaret, -1,  x40,              kNoCaret,    false);
    AddRow("exactly the limit",                               "abcdefghijk",    "abcdefghijkl",              kNoCaret, 12,  "abcdefghijkl",   kNoCaret,    false);
    AddRow("typed past the limit",                            "abcdefghijkl",   "abcdefghijklm",             kNoCaret, 12,  "abcdefghijkl",   12,          true);
    // The inserted XYZXYZXYZ lands between abc and def; the 6 kept bytes leave 6 for the
    // insertion, so XYZXYZ stays and the caret ends after it at 3 + 6 = 9.
    AddRow("pasted in the middle, cut",                       "abcdef",         "abcXYZXYZXYZdef",           kNoCaret, 12,  "abcXYZXYZdef",   9,           true);
    // ab and ef are unchanged, so WXYZ replaced cd; 4 of the 7 bytes are taken, WXY uses the 3
    // that are left, and the caret goes to 2 + 3 = 5.
    AddRow("selection replaced, cut",                         "abcdef",         "abWXYZef",                  kNoCaret, 7,   "abWXYef",        5,           true);
    AddRow("two-byte letters count two",                      "",               e.repeated(7),               kNoCaret, 12,  e.repeated(6),    6,           true);
    // Eleven bytes plus a two-byte letter make 13, over 12, and the one byte still free cannot
    // hold half a letter, so the letter goes whole.
    AddRow("a two-byte letter where one byte is left",        "abcdefghijk",    "abcdefghijk" + e,           kNoCaret, 12,  "abcdefghijk",    11,          true);
    AddRow("three-byte letters cut after the last that fits", "",               euro.repeated(5),            kNoCaret, 12,  euro.repeated(4), 4,           true);
    AddRow("surrogate pair never split",                      "ab",             "ab" + smile,                kNoCaret, 5,   "ab",             2,           true);
    AddRow("surrogate pair that fits",                        "ab",             "ab" + smile,                kNoCaret, 6,   "ab" + smile,     kNoCaret,    false);
    // The 4-byte pair does not fit after the 1 byte of "a", and the cut ends there even though the
    // "b" after it would fit.
    AddRow("cut stops at the first that does not fit",        "",               "a" + smile + "b",           kNoCaret, 4,   "a",              1,           true);
    // A two-byte letter over a selected one-byte letter: the same UTF-16 length, a byte more.
    AddRow("same length, more bytes",                         a11 + "a",        a11 + e,                     kNoCaret, 12,  a11,              11,          true);
    // Shrinking text is always let through, even when it stays over the limit (15 bytes against
    // 12).
    AddRow("deletion while over the limit",                   "abcdefghijklmnop", "abcdefghijklmno",         kNoCaret, 12,  "abcdefghijklmno", kNoCaret,   false);
    AddRow("deletion of everything",                          "abcdefghijklmnop", "",                        kNoCaret, 12,  "",               kNoCaret,    false);
    AddRow("paste with a line break, in the middle",          "abcdef",         "abcX\nYdef",                6,        -1,  "abcXdef",        4,           false);
    // With the caret at 4, the inserted text is "b\nb" starting at 1, so its first line "b" is
    // kept and the old "b" follows, giving "abb"; comparing the texts alone would take "\nbb" at 2
    // and keep only "ab".
    AddRow("the caret tells which equal letter was pasted",   "ab",             "ab\nbb",                    4,        -1,  "abb",            2,           false);
    AddRow("CR LF",                                           "",               "ab\r\ncd",                  6,        -1,  "ab",             2,           false);
    AddRow("lone CR",                                         "",               "ab\rcd",                    5,        -1,  "ab",             2,           false);
    AddRow("NUL",                                             "",               "ab" + nul + "cd",           5,        -1,  "ab",             2,           false);
    // The insertion is "\nz" at the start, so nothing of it is kept and the caret goes to 0.
    AddRow("line break first keeps nothing",                  "xy",             "\nzxy",                     2,        -1,  "xy",             0,           false);
    AddRow("TAB stays",                                       "",               "a\tb",                      3,        -1,  "a\tb",           3,           false);
    AddRow("no caret: found by comparing",                    "abcdef",         "abcX\nYdef",                kNoCaret, -1,  "abcXdef",        4,           false);
    // The first line XYZ makes 13 bytes; it is cut to XY, which is a refusal, unlike the line
    // after the break, which is dropped without one.
    AddRow("first line still too long: cut and refused",      "abcdefghij",     "abcdefghijXYZ\nQ",          15,       12,  "abcdefghijXY",   12,          true);
    AddRow("first line fits: not refused",                    "abcdefghij",     "abcdefghijX\nYZWV",         16,       12,  "abcdefghijX",    11,          false);
    // Both pairs start with the same UTF-16 unit, so comparing the texts would mark the edit as
    // starting in the middle of a pair; the edit has to begin at the whole pair, and one beam (8 +
    // 4 = 12 bytes) is kept with the caret at 8 + 2 = 10.
    AddRow("pair sharing its first unit with the pair it replaces", "12345678" + grin, "12345678" + beam + beam, 12, 12, "12345678" + beam, 10,        true);
    AddRow("the same without a caret",                        "12345678" + grin, "12345678" + beam + beam,   kNoCaret, 12,  "12345678" + beam, 10,         true);
    // The caret at 11 = 7 + 2 + 2 marks the end of the inserted pair; 11 bytes are taken, and one
    // is not enough for its 4.
    AddRow("pair after a pair, one byte short",               "1234567" + grin, "1234567" + grin + beam,     11,       12,  "1234567" + grin, 9,           true);
    // clang-format on
}

void ValidatorTest::limitInsertion()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, caret);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);
    QFETCH(bool, refused);

    // Starts at the opposite of the expected answer, so a call that never sets the flag fails the
    // comparison.
    bool wasRefused = !refused;
    // The caret is updated in place: it is compared with expectedCaret after the call.
    const QString kept = LimitInsertion(before, after, caret, maxBytes, &wasRefused);
    QCOMPARE(kept, expected);
    QCOMPARE(caret, expectedCaret);
    QCOMPARE(wasRefused, refused);
    // Whatever was cut, the caret ends inside the text and between whole characters.
    if (caret >= 0) {
        QVERIFY(caret <= kept.size());
        QVERIFY(caret == kept.size() || !kept[caret].isLowSurrogate());
    }
    // No character may become U+FFFD, which is what a lone surrogate turns into when the text is
    // converted to bytes.
    QVERIFY(!kept.contains(QChar(0xFFFD)));
}

void ValidatorTest::validatorCutsAgainstTheTextBeforeTheEdit()
{
    // The validator counts against the text set before the edit ("ab") and not against the input
    // alone: "abcdef" with a 4-byte limit leaves room for "cd" only.
    ByteLimitValidator validator;
    validator.SetMaxBytes(4);
    validator.SetCurrentText(QStringLiteral("ab"));
    const QSignalSpy refused(&validator, &ByteLimitValidator::limitRefused);
    QString input = QStringLiteral("abcdef");
    int position = 6;
    // The cut input is Acceptable and not refused by the validator, and the refusal comes as a
    // single limitRefused signal instead.
    QCOMPARE(validator.validate(input, position), QValidator::Acceptable);
    QCOMPARE(input, QStringLiteral("abcd"));
    QCOMPARE(position, 4);
    QCOMPARE(refused.count(), 1);
}

// No QApplication is created: neither LimitInsertion nor the validator needs a window.
QTEST_APPLESS_MAIN(ValidatorTest)
#include "ValidatorTest.moc"
