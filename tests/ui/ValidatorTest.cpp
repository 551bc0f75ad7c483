// The entry limit counted in bytes of the local encoding (UTF-8 here), without a window: how one
// edit is cut so that the field's text fits.

#include "ByteLimitValidator.h"

#include <QtTest>

using tovel::ui::ByteLimitValidator;
using tovel::ui::LimitInsertion;

// Checks how an edit to a byte-limited field is cut, by calling LimitInsertion directly with the
// text before and after an edit, and through ByteLimitValidator::validate. Each data function
// fills a table with one row per case. Its paired slot fetches a row, runs the cut and compares
// the kept text, the cursor and, in the second table, the refused flag. Bytes are counted in UTF-8
// while cursors count UTF-16 units, so a four-byte emoji moves the cursor by two.
class ValidatorTest final : public QObject
{
    Q_OBJECT
private slots:
    void limitInsertion_data();
    void limitInsertion();
    void validatorCutsAgainstTheTextBeforeTheEdit();
    void singleLineAndWholeCharacters_data();
    void singleLineAndWholeCharacters();
};

namespace {

constexpr int kUntouched = -1; // the cursor of an edit that is taken as it is

void AddRow(const char* name, const QString& before, const QString& after, int maxBytes,
            const QString& expected, int expectedCursor)
{
    // Values go in the order of the columns declared in limitInsertion_data.
    QTest::newRow(name) << before << after << maxBytes << expected << expectedCursor;
}

} // namespace

void ValidatorTest::limitInsertion_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");

    const QString e = QStringLiteral("\u00e9");                  // 2 bytes
    const QString euro = QStringLiteral("\u20ac");               // 3 bytes
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, a surrogate pair
    const QString a11 = QString(11, QLatin1Char('a'));

    AddRow("fits whole", "abc", "abcd", 12, "abcd", kUntouched);
    AddRow("no limit", "", QString(40, QLatin1Char('x')), -1, QString(40, QLatin1Char('x')),
           kUntouched);
    AddRow("exactly the limit", "abcdefghijk", "abcdefghijkl", 12, "abcdefghijkl", kUntouched);
    AddRow("typed past the limit", "abcdefghijkl", "abcdefghijklm", 12, "abcdefghijkl", 12);
    // The common prefix abc and suffix def take 6 of the 12 bytes, leaving room for 6 of the 9
    // pasted bytes: XYZXYZ, cursor 3 + 6 = 9.
    AddRow("pasted in the middle, cut", "abcdef", "abcXYZXYZXYZdef", 12, "abcXYZXYZdef", 9);
    AddRow("selection replaced, cut", "abcdef", "abWXYZef", 7, "abWXYef", 5);
    // Fourteen bytes against a limit of 12, so six letters fit; the cursor counts UTF-16 units, so
    // it is 6, not 12.
    AddRow("two-byte letters count two", "", e.repeated(7), 12, e.repeated(6), 6);
    AddRow("a two-byte letter where one byte is left", "abcdefghijk", "abcdefghijk" + e, 12,
           "abcdefghijk", 11);
    AddRow("three-byte letters cut after the last that fits", "", euro.repeated(5), 12,
           euro.repeated(4), 4);
    AddRow("surrogate pair never split", "ab", "ab" + smile, 5, "ab", 2);
    AddRow("surrogate pair that fits", "ab", "ab" + smile, 6, "ab" + smile, kUntouched);
    // Room is 4: a takes 1 and the pair would make 5, so the loop stops there without trying b,
    // although b would fit.
    AddRow("cut stops at the first that does not fit", "", "a" + smile + "b", 4, "a", 1);
    // A two-byte letter over a selected one-byte letter: the same UTF-16 length, a byte more.
    AddRow("same length, more bytes", a11 + "a", a11 + e, 12, a11, 11);
    // At 15 bytes the result is over 12 but not above the 16 it had before, so the edit passes
    // whole.
    AddRow("deletion while over the limit", "abcdefghijklmnop", "abcdefghijklmno", 12,
           "abcdefghijklmno", kUntouched);
    AddRow("deletion of everything", "abcdefghijklmnop", "", 12, "", kUntouched);
}

void ValidatorTest::limitInsertion()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);

    // LimitInsertion writes the cursor only when it cuts, so a value still at kUntouched shows the
    // edit came back whole.
    int cursor = kUntouched;
    QCOMPARE(LimitInsertion(before, after, cursor, maxBytes), expected);
    QCOMPARE(cursor, expectedCursor);
}

void ValidatorTest::validatorCutsAgainstTheTextBeforeTheEdit()
{
    ByteLimitValidator validator;
    // Only ab was in the field, so ab is the kept prefix and the insertion cdef gets 4 − 2 = 2
    // bytes: abcd, with the position after d.
    validator.SetMaxBytes(4);
    validator.SetCurrentText(QStringLiteral("ab"));
    QString input = QStringLiteral("abcdef");
    int position = 6;
    QCOMPARE(validator.validate(input, position), QValidator::Acceptable);
    QCOMPARE(input, QStringLiteral("abcd"));
    QCOMPARE(position, 4);
}

// A single-line field keeps an insertion up to its first CR, LF or NUL; the caret after the edit
// tells where the insertion ended; the limit keeps whole characters only.
void ValidatorTest::singleLineAndWholeCharacters_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<bool>("singleLine");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("refused");

    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
    const QString beam = QString::fromUtf8("\xF0\x9F\x98\x81"); // U+1F601, same first unit
    const QString nul(QChar(u'\0'));

    // clang-format off
    QTest::newRow("paste with a line break, in the middle")
        << "abcdef" << "abcX\nYdef" << 6 << -1 << true << "abcXdef" << false;
    // The caret at 4 puts the insertion at after[1, 4) = b\nb, which is cut at the line break to
    // b, giving abb; comparing alone would take \nbb after ab and keep nothing.
    QTest::newRow("the caret tells which equal letter was pasted")
        << "ab" << "ab\nbb" << 4 << -1 << true << "abb" << false;
    QTest::newRow("CR LF") << "" << "ab\r\ncd" << 6 << -1 << true << "ab" << false;
    QTest::newRow("lone CR") << "" << "ab\rcd" << 5 << -1 << true << "ab" << false;
    QTest::newRow("NUL") << "" << "ab" + nul + "cd" << 5 << -1 << true << "ab" << false;
    QTest::newRow("line break first keeps nothing")
        << "xy" << "\nzxy" << 2 << -1 << true << "xy" << false;
    QTest::newRow("TAB stays") << "" << "a\tb" << 3 << -1 << true << "a\tb" << false;
    QTest::newRow("no caret: found by comparing")
        << "abcdef" << "abcX\nYdef" << -1 << -1 << true << "abcXdef" << false;
    QTest::newRow("multi-line field keeps its line breaks")
        << "" << "a\nb" << 3 << -1 << false << "a\nb" << false;
    // Refused marks a cut by the byte limit: the first line is 13 bytes here, so Z is dropped;
    // dropping the text after a line break alone, as in the next row, is no refusal.
    QTest::newRow("first line still too long: cut and refused")
        << "abcdefghij" << "abcdefghijXYZ\nQ" << 15 << 12 << true << "abcdefghijXY" << true;
    QTest::newRow("first line fits: not refused")
        << "abcdefghij" << "abcdefghijX\nYZWV" << 16 << 12 << true << "abcdefghijX" << false;
    // Both pairs begin with the same high surrogate, so comparing units would place the edit's
    // start inside the pair; after 12345678, the 4 bytes left still take exactly one whole beam.
    QTest::newRow("pair sharing its first unit with the pair it replaces")
        << "12345678" + grin << "12345678" + beam + beam << 12 << 12 << true
        << "12345678" + beam << true;
    QTest::newRow("the same without a caret")
        << "12345678" + grin << "12345678" + beam + beam << -1 << 12 << false
        << "12345678" + beam << true;
    QTest::newRow("pair after a pair, one byte short")
        << "1234567" + grin << "1234567" + grin + beam << 11 << 12 << true
        << "1234567" + grin << true;
    // clang-format on
}

void ValidatorTest::singleLineAndWholeCharacters()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, caret);
    QFETCH(int, maxBytes);
    QFETCH(bool, singleLine);
    QFETCH(QString, expected);
    QFETCH(bool, refused);

    // Starts opposite to the expected value, so the comparison passes only if the call writes the
    // flag.
    bool wasRefused = !refused;
    const QString kept = LimitInsertion(before, after, caret, maxBytes, singleLine, &wasRefused);
    QCOMPARE(kept, expected);
    QCOMPARE(wasRefused, refused);
    // Whatever was cut, the caret ends inside the text and between whole characters.
    if (caret >= 0) {
        QVERIFY(caret <= kept.size());
        // A caret on a low surrogate would sit between the two halves of a pair.
        QVERIFY(caret == kept.size() || !kept[caret].isLowSurrogate());
    }
    QVERIFY(!kept.contains(QChar(0xFFFD)));
}

// No application object is built, which is enough here because no widget or window is created.
QTEST_APPLESS_MAIN(ValidatorTest)
#include "ValidatorTest.moc"
