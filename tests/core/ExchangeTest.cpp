// The exchange between the form's nine fields and the settings record: the loading direction,
// the saving direction with its checks, the single message per exchange, the partial update a
// stopped exchange leaves behind, and UpdateData's report of unexpected exceptions.

#include "DataExchange.h"
#include "FakeExchangeFields.h"
#include "FakeMessageRoutine.h"
#include "MapSettings.h"
#include "Printable.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovel {
namespace {

using test::CallLog;
using test::FakeExchangeFields;
using test::FakeMessageRoutine;
using test::FieldName;
using test::ShownMessage;

// The order in which the saving direction reads the nine fields, as the logs below expect it. It
// is not the order on the form: LEVEL stands above HEIGHT there, but HEIGHT comes first here.
// ReadsUpTo and the per-field loops walk it.
constexpr std::array<int, 9> kExchangeOrder = {
    field::kDesign, field::kHeight, field::kLevel, field::kLimit,    field::kName,
    field::kWidth,  field::kSize,   field::kType,  field::kFileName,
};

// Joins `times` copies of `piece`; zero or a negative count gives an empty string. For example,
// Repeat(kEAcute, 7) is 14 bytes for 7 characters, two bytes over NAME's limit of 12.
std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::string kEAcute = "\xC3\xA9"; // one character, two bytes

// Wires the fake form and the fake message routine to one shared log. The reads, writes, entry
// limits, messages and focus moves of an exchange can then be compared as a single ordered list.
// The record starts default-constructed.
class Exchange : public ::testing::Test
{
protected:
    // Runs UpdateData in the loading direction (false), which copies the record into the form, and
    // returns its result.
    bool Load()
    {
        return UpdateData(form, messages, false,
                          [this](CDataExchange& dx) { ExchangeMapSettings(dx, settings); });
    }
    // Runs UpdateData in the saving direction (true), which reads the form into the record with
    // checks. It returns false when a check stops the exchange.
    bool Save()
    {
        return UpdateData(form, messages, true,
                          [this](CDataExchange& dx) { ExchangeMapSettings(dx, settings); });
    }

    // Runs after every test of this fixture and of its subclasses, so each test also checks that
    // no unknown field id was read.
    void TearDown() override
    {
        EXPECT_EQ(form.missing, std::vector<int>{}) << "read of a field the form does not have";
    }

    // Declared before form and messages because members are built in declaration order, and both
    // take this log by reference when they are built.
    CallLog log;
    FakeExchangeFields form{log};
    FakeMessageRoutine messages{log};
    CMapSettings settings;
};

// A form whose fields all hold valid texts, each different from the record's defaults so that
// a changed member shows.
class SavingExchange : public Exchange
{
protected:
    // Fills all nine fields, so each saving test changes only the field it is about.
    void SetUp() override
    {
        form.texts = {
            {field::kDesign, "Plan B"}, {field::kHeight, "20"}, {field::kLevel, "4"},
            {field::kLimit, "1234"},    {field::kName, "hill"}, {field::kWidth, "40"},
            {field::kSize, "2"},        {field::kType, "5"},    {field::kFileName, "out.txt"},
        };
        // Gives FILE NAME a value of its own, so a stopped save can be seen to leave FILE NAME
        // untouched.
        settings.m_fileName = "previous.txt";
    }

    // The record that a complete save of SetUp's texts must produce; tests compare it with the
    // whole record through operator==.
    static CMapSettings FormValues()
    {
        CMapSettings expected;
        expected.m_design = "Plan B";
        expected.m_height = 20;
        expected.m_level = 4;
        expected.m_limit = 1234;
        expected.m_name = "hill";
        expected.m_width = 40;
        expected.m_size = 2;
        expected.m_type = 5;
        expected.m_fileName = "out.txt";
        return expected;
    }

    // Builds the log of a save that stops at lastFieldId: one "read" entry per field, in exchange
    // order, up to and including that field. For example, ReadsUpTo(field::kLevel) gives read
    // DESIGN, read HEIGHT, read LEVEL.
    static CallLog ReadsUpTo(int lastFieldId)
    {
        CallLog reads;
        for (const int fieldId : kExchangeOrder) {
            reads.push_back("read " + FieldName(fieldId));
            // Breaking after the push keeps the last field in the list; an id outside
            // kExchangeOrder yields all nine reads.
            if (fieldId == lastFieldId)
                break;
        }
        return reads;
    }
};

// Other tests lean on these values: NotAnInteger expects a rejected member to keep its default,
// and TooLongTextStaysInTheRecord expects WIDTH to stay at 30.
TEST_F(Exchange, NewRecordHoldsTheDefaults)
{
    EXPECT_EQ(settings.m_design, "VARNE");
    EXPECT_EQ(settings.m_height, 30);
    EXPECT_EQ(settings.m_level, 3);
    EXPECT_EQ(settings.m_limit, 3000);
    EXPECT_EQ(settings.m_name, "test course");
    EXPECT_EQ(settings.m_width, 30);
    EXPECT_EQ(settings.m_size, 3);
    EXPECT_EQ(settings.m_type, 0);
    EXPECT_EQ(settings.m_fileName, "");
}

TEST_F(Exchange, LoadingWritesEveryFieldInOrderAndLimitsOnlyNameAndDesign)
{
    EXPECT_TRUE(Load());

    const std::map<int, std::string> expectedTexts = {
        {field::kDesign, "VARNE"}, {field::kHeight, "30"},        {field::kLevel, "3"},
        {field::kLimit, "3000"},   {field::kName, "test course"}, {field::kWidth, "30"},
        {field::kSize, "3"},       {field::kType, "0"},           {field::kFileName, ""},
    };
    EXPECT_EQ(form.texts, expectedTexts);
    // Only the two text fields with a length check get an entry limit, and only while loading; the
    // saving test checks that no limits are set.
    const std::map<int, int> expectedLimits = {{field::kName, 12}, {field::kDesign, 16}};
    EXPECT_EQ(form.entryLimits, expectedLimits);
    // Each entry limit goes to the field of the text step just before it; nothing is read.
    const CallLog expectedCalls = {
        "set DESIGN",    "limit DESIGN 16", "set HEIGHT", "set LEVEL", "set LIMIT",     "set NAME",
        "limit NAME 12", "set WIDTH",       "set SIZE",   "set TYPE",  "set FILE NAME",
    };
    EXPECT_EQ(log, expectedCalls);
    EXPECT_TRUE(messages.shown.empty());
}

// The text a field is loaded with, as the help pages and the tests read it for any record.
TEST_F(Exchange, FieldTextForIsWhatLoadingPutsInTheField)
{
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // an int.
    settings.m_height = -2147483647 - 1;
    // The blanks check that FieldTextFor keeps leading and trailing blanks as loading does.
    settings.m_name = " ab ";

    ASSERT_TRUE(Load());

    // After Load all nine ids are in form.texts, so operator[] finds an existing entry here rather
    // than inserting an empty one.
    for (const int fieldId : kExchangeOrder)
        EXPECT_EQ(FieldTextFor(settings, fieldId), form.texts[fieldId]) << FieldName(fieldId);
    EXPECT_EQ(FieldTextFor(settings, field::kBrowse), "") << "no member for the button";
}

TEST_F(Exchange, LoadingChecksNothing)
{
    // Forty characters is far over DESIGN's 16, yet loading writes the text whole.
    settings.m_design = std::string(40, 'd');
    settings.m_height = -2147483647 - 1;
    // This value lies outside TYPE's saving range of 0 to 6.
    settings.m_type = 99;

    EXPECT_TRUE(Load());

    EXPECT_EQ(form.texts[field::kDesign], std::string(40, 'd'));
    EXPECT_EQ(form.texts[field::kHeight], "-2147483648");
    EXPECT_EQ(form.texts[field::kType], "99");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SavingExchange, ReadsEveryFieldOnceInExchangeOrder)
{
    EXPECT_TRUE(Save());

    EXPECT_EQ(log, ReadsUpTo(field::kFileName));
    EXPECT_EQ(settings, FormValues());
    EXPECT_TRUE(messages.shown.empty());
    // Saving never sets an entry limit; that happens only in the loading direction.
    EXPECT_TRUE(form.entryLimits.empty());
}

// One field's text in a form whose other fields are valid: the message it gets, if any, and
// the member afterwards.
struct FieldCase
{
    // The one field whose SetUp text the case replaces.
    int fieldId;
    std::string text;
    std::optional<ShownMessage> message; // nothing: the exchange passes
    std::optional<std::string> member;   // integers in plain decimal; nothing: the whole text
    // A pasted megabyte: the character at this place repeats until the text is that long. Made
    // only when its row runs, since every row is built in every test's process.
    std::size_t filler = std::string::npos;
};

// The size, in bytes, of the text that TextOf builds for a filler row.
constexpr std::size_t kMegabyte = 1024 * 1024;

// Inserts, at position filler, copies of the character already there until the text is kMegabyte
// bytes long. The count is worked out before the insert. For example, "7 x" with filler 1 becomes
// "7", then 1048574 blanks, then "x". The code requires filler to be inside the text and the text
// to be no longer than kMegabyte.
std::string TextOf(const FieldCase& c)
{
    std::string text = c.text;
    if (c.filler != std::string::npos)
        text.insert(c.filler, kMegabyte - text.size(), text[c.filler]);
    return text;
}

// Lets gtest name a failing row. It prints the field, the text and, after the arrow, the expected
// message or else the expected member. The member falls back to the whole text when none is given.
void PrintTo(const FieldCase& c, std::ostream* out)
{
    const std::string text = TextOf(c);
    *out << FieldName(c.fieldId) << " " << test::Printable(text) << " -> "
         << test::Printable(c.message ? c.message->text : c.member.value_or(text));
}

// A passing row: no message. A member of nothing means the record takes the text as it stands.
FieldCase Accepted(int fieldId, std::string text, std::optional<std::string> member)
{
    return {fieldId, std::move(text), std::nullopt, std::move(member)};
}

// A rejected text leaves the member as it was: the record's default.
FieldCase NotAnInteger(int fieldId, std::string text)
{
    // The expected member is the default record's field text; for LEVEL that is "3".
    return {fieldId, std::move(text), ShownMessage{"Please enter an integer.", 0x00, 0xF110},
            FieldTextFor(CMapSettings(), fieldId)};
}

// The member takes the value out of range: the text's own, unless it is written otherwise.
FieldCase OutOfRange(int fieldId, std::string text, const std::string& bounds,
                     std::optional<std::string> member = std::nullopt)
{
    // With no member given, the row expects the text itself, which fits plain decimal such as
    // "251". Texts that are not, such as "00", need an explicit member.
    return {fieldId, std::move(text),
            ShownMessage{"Please enter an integer between " + bounds + ".", 0x30, 0xF112},
            std::move(member)};
}

// The member takes the whole text.
FieldCase TooLong(int fieldId, std::string text, const std::string& limit)
{
    // A text that is too long still passes whole into the record, so the expected member is left
    // as nothing.
    return {fieldId, std::move(text),
            ShownMessage{"Please enter no more than " + limit + " characters.", 0x30, 0xF114},
            std::nullopt};
}

// Takes the case by value and marks where to pad it. The case's message and member then apply to
// the megabyte text.
FieldCase PastedMegabyte(FieldCase c, std::size_t filler)
{
    c.filler = filler;
    return c;
}

// Runs on SavingExchange, so the other eight fields are valid and only the case's field can stop
// the exchange.
class SavedField : public SavingExchange, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(SavedField, GetsTheOutcomeOfTheRules)
{
    const FieldCase& c = GetParam();
    const std::string text = TextOf(c);
    // Replaces just this one field before the save.
    form.texts[c.fieldId] = text;

    // The save succeeds exactly when the case expects no message.
    EXPECT_EQ(Save(), !c.message);

    // Fields up to the failing one are read in exchange order; the focus moves only once the
    // single message is dismissed, and no later row runs. Nothing is written to a field.
    CallLog expected = ReadsUpTo(c.message ? c.fieldId : field::kFileName);
    if (c.message) {
        expected.push_back("message");
        expected.push_back("focus " + FieldName(c.fieldId));
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(messages.shown,
              c.message ? std::vector<ShownMessage>{*c.message} : std::vector<ShownMessage>{});
    // Compares through FieldTextFor, so integer members are checked as decimal text against the
    // case's member or, when it has none, against the whole text.
    EXPECT_EQ(FieldTextFor(settings, c.fieldId), c.member.value_or(text));
}

// The last row puts the digit after 31 blanks, as the 32nd character; the saving direction rejects
// it because the digit lies outside the 31 characters it examines.
INSTANTIATE_TEST_SUITE_P(
    IntegerTextRejected, SavedField,
    ::testing::Values(NotAnInteger(field::kLevel, "abc"), NotAnInteger(field::kLevel, ""),
                      NotAnInteger(field::kLevel, "4x"), NotAnInteger(field::kLevel, "4 4"),
                      NotAnInteger(field::kLevel, "4.0"), NotAnInteger(field::kLevel, "- 4"),
                      NotAnInteger(field::kLevel, "0x4"), NotAnInteger(field::kHeight, "abc"),
                      NotAnInteger(field::kLimit, "abc"), NotAnInteger(field::kWidth, "abc"),
                      NotAnInteger(field::kSize, "abc"), NotAnInteger(field::kType, "-0"),
                      NotAnInteger(field::kType, "+0"),
                      NotAnInteger(field::kHeight, std::string(31, ' ') + "5")));

// Values beyond the int range are still stored, but clamped. "2147483648" and "4294967297" leave
// 2147483647, and "-2147483649" leaves -2147483648. "00" stores 0, whose decimal text is "0".
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, SavedField,
    ::testing::Values(
        OutOfRange(field::kHeight, "0", "1 and 250"),
        OutOfRange(field::kHeight, "251", "1 and 250"), OutOfRange(field::kWidth, "0", "1 and 250"),
        OutOfRange(field::kWidth, "251", "1 and 250"), OutOfRange(field::kLevel, "0", "1 and 5"),
        OutOfRange(field::kLevel, "00", "1 and 5", "0"), OutOfRange(field::kLevel, "6", "1 and 5"),
        OutOfRange(field::kLimit, "0", "1 and 9999"),
        OutOfRange(field::kLimit, "10000", "1 and 9999"),
        OutOfRange(field::kLimit, "2147483648", "1 and 9999", "2147483647"),
        OutOfRange(field::kLimit, "4294967297", "1 and 9999", "2147483647"),
        OutOfRange(field::kLimit, "-2147483649", "1 and 9999", "-2147483648"),
        OutOfRange(field::kSize, "0", "1 and 5"), OutOfRange(field::kSize, "6", "1 and 5"),
        OutOfRange(field::kType, "7", "0 and 6"), OutOfRange(field::kType, "-1", "0 and 6")));

// Lengths count bytes, so a two-byte character counts two, and blanks count like any other.
INSTANTIATE_TEST_SUITE_P(
    TooLong, SavedField,
    ::testing::Values(TooLong(field::kName, std::string(13, 'n'), "12"),
                      TooLong(field::kName, Repeat(kEAcute, 7), "12"),
                      TooLong(field::kName, " " + std::string(11, 'n') + " ", "12"),
                      TooLong(field::kDesign, std::string(17, 'd'), "16"),
                      TooLong(field::kDesign, Repeat(kEAcute, 8) + "d", "16")));

// In the last row, "x" is the 32nd character, after "5" and 30 blanks. It lies outside the 31
// examined characters, so the row passes as 5.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, SavedField,
    ::testing::Values(Accepted(field::kHeight, "1", "1"), Accepted(field::kHeight, "250", "250"),
                      Accepted(field::kWidth, "250", "250"), Accepted(field::kLevel, "5", "5"),
                      Accepted(field::kLimit, "9999", "9999"), Accepted(field::kType, "0", "0"),
                      Accepted(field::kType, "6", "6"), Accepted(field::kType, " 0 ", "0"),
                      Accepted(field::kLevel, " 4", "4"), Accepted(field::kLevel, "4 ", "4"),
                      Accepted(field::kLevel, "+4", "4"), Accepted(field::kLevel, "04", "4"),
                      Accepted(field::kLevel, "\t4", "4"), Accepted(field::kLevel, "4\t", "4"),
                      Accepted(field::kSize, "5" + std::string(30, ' ') + "x", "5")));

// Text fields keep blanks and letter case. Six two-byte characters make exactly NAME's 12 bytes.
// FILE NAME takes 301 bytes without a message.
INSTANTIATE_TEST_SUITE_P(
    Texts, SavedField,
    ::testing::Values(Accepted(field::kName, std::string(12, 'n'), std::string(12, 'n')),
                      Accepted(field::kName, Repeat(kEAcute, 6), Repeat(kEAcute, 6)),
                      Accepted(field::kName, "  ab  ", "  ab  "), Accepted(field::kName, "", ""),
                      Accepted(field::kDesign, std::string(16, 'd'), std::string(16, 'd')),
                      Accepted(field::kDesign, " MiXeD case ", " MiXeD case "),
                      Accepted(field::kDesign, "", ""), Accepted(field::kFileName, "", ""),
                      Accepted(field::kFileName, std::string(300, 'f') + " ",
                               std::string(300, 'f') + " ")));

// A pasted megabyte: a text is kept whole, and only the first 31 characters of a number are
// examined, however many digits or blanks follow.
INSTANTIATE_TEST_SUITE_P(
    PastedMegabyte, SavedField,
    ::testing::Values(PastedMegabyte(TooLong(field::kDesign, "x", "16"), 0),
                      PastedMegabyte(TooLong(field::kName, "n", "12"), 0),
                      PastedMegabyte(Accepted(field::kFileName, "f", std::nullopt), 0),
                      PastedMegabyte(Accepted(field::kHeight, "7 x", "7"), 1),
                      PastedMegabyte(OutOfRange(field::kLimit, "9", "1 and 9999", "2147483647"), 0),
                      PastedMegabyte(OutOfRange(field::kWidth, "-1", "1 and 250", "-2147483648"),
                                     1),
                      PastedMegabyte(NotAnInteger(field::kLevel, " 4"), 0),
                      PastedMegabyte(NotAnInteger(field::kType, std::string("1\r\n\0", 4)), 3)));

TEST_F(SavingExchange, OnlyTheFirstFailingRowInExchangeOrderIsReported)
{
    // LEVEL stands above HEIGHT on the form, but HEIGHT is checked first.
    form.texts[field::kLevel] = "abc";
    // Both fields fail, but HEIGHT comes first in exchange order, so only its message shows and
    // the focus goes to it.
    form.texts[field::kHeight] = "0";

    EXPECT_FALSE(Save());

    const std::vector<ShownMessage> expected = {
        {"Please enter an integer between 1 and 250.", 0x30, 0xF112}};
    EXPECT_EQ(messages.shown, expected);
    EXPECT_EQ(log.back(), "focus HEIGHT");
}

TEST_F(SavingExchange, DesignIsCheckedBeforeHeight)
{
    // DESIGN is first in exchange order, so its length failure stops the save before HEIGHT's
    // range check runs.
    form.texts[field::kDesign] = std::string(17, 'd');
    form.texts[field::kHeight] = "0";

    EXPECT_FALSE(Save());

    const std::vector<ShownMessage> expected = {
        {"Please enter no more than 16 characters.", 0x30, 0xF114}};
    EXPECT_EQ(messages.shown, expected);
    EXPECT_EQ(log.back(), "focus DESIGN");
}

TEST_F(SavingExchange, RangeFailureLeavesEarlierRowsAndTheBadValueInTheRecord)
{
    const CMapSettings previous = settings;
    // The rows before LIMIT are saved, LIMIT keeps the out-of-range 10000, and the rows from NAME
    // to FILE NAME keep their previous values, including "previous.txt".
    form.texts[field::kLimit] = "10000";

    EXPECT_FALSE(Save());

    CMapSettings expected = previous;
    expected.m_design = "Plan B";
    expected.m_height = 20;
    expected.m_level = 4;
    expected.m_limit = 10000;
    EXPECT_EQ(settings, expected);
}

TEST_F(SavingExchange, RejectedIntegerTextKeepsThePreviousValue)
{
    const CMapSettings previous = settings;
    // A rejected integer text does not change LIMIT, so it stays at its previous value of 3000.
    form.texts[field::kLimit] = "abc";

    EXPECT_FALSE(Save());

    CMapSettings expected = previous;
    expected.m_design = "Plan B";
    expected.m_height = 20;
    expected.m_level = 4;
    EXPECT_EQ(settings, expected);
}

TEST_F(SavingExchange, TooLongTextStaysInTheRecord)
{
    // Thirteen bytes is one over NAME's limit of 12.
    form.texts[field::kName] = std::string(13, 'n');

    EXPECT_FALSE(Save());

    EXPECT_EQ(settings.m_name, std::string(13, 'n'));
    EXPECT_EQ(settings.m_width, 30) << "rows after the failing one keep their values";
}

TEST_F(SavingExchange, NextConfirmationReadsEveryFieldAgain)
{
    form.texts[field::kLimit] = "10000";
    ASSERT_FALSE(Save());
    form.texts[field::kLimit] = "1234";
    // Only the log is cleared; messages.shown still holds the first save's message, which the
    // count of 1 below depends on.
    log.clear();

    EXPECT_TRUE(Save());

    EXPECT_EQ(log, ReadsUpTo(field::kFileName));
    EXPECT_EQ(settings, FormValues());
    EXPECT_EQ(messages.shown.size(), 1u) << "only the first confirmation showed a message";
}

// A row for an exception thrown inside the exchange routine. It holds the label printed for the
// row, the action that throws, and the text UpdateData should show in response.
struct UnexpectedFailureCase
{
    std::string label;
    std::function<void()> raise;
    std::string message;
};

void PrintTo(const UnexpectedFailureCase& c, std::ostream* out)
{
    *out << c.label;
}

class UnexpectedFailure : public Exchange,
                          public ::testing::WithParamInterface<UnexpectedFailureCase>
{
};

TEST_P(UnexpectedFailure, IsReportedWithoutMovingTheFocus)
{
    form.texts[field::kDesign] = "x";
    bool reachedAfterThrow = false;
    // Uses a routine of its own, which reads DESIGN and then throws, instead of
    // ExchangeMapSettings.
    const bool passed = UpdateData(form, messages, true, [&](CDataExchange& dx) {
        std::string design;
        DDX_Text(dx, field::kDesign, design); // a field is current when the failure comes
        GetParam().raise();
        // Staying false shows that raise threw and that UpdateData did not resume the routine.
        reachedAfterThrow = true;
    });

    EXPECT_FALSE(passed);
    EXPECT_FALSE(reachedAfterThrow);
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{GetParam().message, 0x30, 0}}));
    EXPECT_EQ(log.back(), "message") << "the focus must not move";
}

// Only bad_alloc gets a message of its own. Every other exception, whatever its text, and even a
// thrown int, gets the same general message.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, UnexpectedFailure,
    ::testing::Values(
        UnexpectedFailureCase{"out of memory", [] { throw std::bad_alloc(); }, "Out of memory."},
        // No exception's own text is meant for the user, however it reads.
        UnexpectedFailureCase{"error with a text of its own",
                              [] { throw std::runtime_error("The form has gone away."); },
                              "Internal application error."},
        UnexpectedFailureCase{"library error whose text is not for users",
                              [] { throw std::length_error("basic_string::_M_create"); },
                              "Internal application error."},
        UnexpectedFailureCase{"not an exception class", [] { throw 42; },
                              "Internal application error."}));

} // namespace
} // namespace tovel
