// The exchange between the form's nine fields and the settings record: the loading direction,
// the saving direction with its checks, the single message per exchange, the partial update a
// stopped exchange leaves behind, and UpdateData's report of unexpected exceptions.

#include "DataExchange.h"
#include "FakeMessageRoutine.h"
#include "MapSettings.h"
#include "Printable.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovel {
namespace {

using test::CallLog;
using test::FakeMessageRoutine;
using test::ShownMessage;

std::string FieldName(int fieldId)
{
    switch (fieldId) {
    case field::kName:
        return "NAME";
    case field::kDesign:
        return "DESIGN";
    case field::kLevel:
        return "LEVEL";
    case field::kWidth:
        return "WIDTH";
    case field::kHeight:
        return "HEIGHT";
    case field::kLimit:
        return "LIMIT";
    case field::kSize:
        return "SIZE";
    case field::kType:
        return "TYPE";
    case field::kFileName:
        return "FILE NAME";
    default:
        return "field " + std::to_string(fieldId);
    }
}

constexpr std::array<int, 9> kExchangeOrder = {
    field::kDesign, field::kHeight, field::kLevel, field::kLimit,    field::kName,
    field::kWidth,  field::kSize,   field::kType,  field::kFileName,
};

// The form's fields as plain strings; every request is written to the shared log by field name.
class FakeForm final : public IExchangeFields
{
public:
    explicit FakeForm(CallLog& log) : m_log(log) {}

    std::string FieldText(int fieldId) const override
    {
        m_log.push_back("read " + FieldName(fieldId));
        const auto found = texts.find(fieldId);
        if (found == texts.end()) {
            ADD_FAILURE() << "read of a field the form does not have: " << fieldId;
            return {};
        }
        return found->second;
    }
    void SetFieldText(int fieldId, const std::string& text) override
    {
        m_log.push_back("set " + FieldName(fieldId));
        texts[fieldId] = text;
    }
    void SetFieldEntryLimit(int fieldId, int maxBytes) override
    {
        m_log.push_back("limit " + FieldName(fieldId) + " " + std::to_string(maxBytes));
        entryLimits[fieldId] = maxBytes;
    }
    void FocusFieldSelectAll(int fieldId) override
    {
        m_log.push_back("focus " + FieldName(fieldId));
    }

    std::map<int, std::string> texts;
    std::map<int, int> entryLimits;

private:
    CallLog& m_log;
};

std::string MemberAsText(const CMapSettings& s, int fieldId)
{
    switch (fieldId) {
    case field::kDesign:
        return s.m_design;
    case field::kHeight:
        return std::to_string(s.m_height);
    case field::kLevel:
        return std::to_string(s.m_level);
    case field::kLimit:
        return std::to_string(s.m_limit);
    case field::kName:
        return s.m_name;
    case field::kWidth:
        return std::to_string(s.m_width);
    case field::kSize:
        return std::to_string(s.m_size);
    case field::kType:
        return std::to_string(s.m_type);
    case field::kFileName:
        return s.m_fileName;
    default:
        return {};
    }
}

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::string kEAcute = "\xC3\xA9"; // one character, two bytes

class Exchange : public ::testing::Test
{
protected:
    bool Load()
    {
        return UpdateData(form, messages, false,
                          [this](CDataExchange& dx) { ExchangeMapSettings(dx, settings); });
    }
    bool Save()
    {
        return UpdateData(form, messages, true,
                          [this](CDataExchange& dx) { ExchangeMapSettings(dx, settings); });
    }

    CallLog log;
    FakeForm form{log};
    FakeMessageRoutine messages{log};
    CMapSettings settings;
};

// A form whose fields all hold valid texts, each different from the record's defaults so that
// a changed member shows.
class SavingExchange : public Exchange
{
protected:
    void SetUp() override
    {
        form.texts = {
            {field::kDesign, "Plan B"}, {field::kHeight, "20"}, {field::kLevel, "4"},
            {field::kLimit, "1234"},    {field::kName, "hill"}, {field::kWidth, "40"},
            {field::kSize, "2"},        {field::kType, "5"},    {field::kFileName, "out.txt"},
        };
        settings.m_fileName = "previous.txt";
    }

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

    static CallLog ReadsUpTo(int lastFieldId)
    {
        CallLog reads;
        for (const int fieldId : kExchangeOrder) {
            reads.push_back("read " + FieldName(fieldId));
            if (fieldId == lastFieldId)
                break;
        }
        return reads;
    }
};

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

TEST_F(Exchange, LoadingChecksNothing)
{
    settings.m_design = std::string(40, 'd');
    settings.m_height = -2147483647 - 1;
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
    EXPECT_TRUE(form.entryLimits.empty());
}

struct FailureCase
{
    int fieldId;
    std::string text;
    ShownMessage message;
};

void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << FieldName(c.fieldId) << " " << test::Printable(c.text) << " -> "
         << test::Printable(c.message.text);
}

FailureCase NotAnInteger(int fieldId, std::string text)
{
    return {fieldId, std::move(text), {"Please enter an integer.", 0x00, 0xF110}};
}

FailureCase OutOfRange(int fieldId, std::string text, const std::string& bounds)
{
    return {fieldId,
            std::move(text),
            {"Please enter an integer between " + bounds + ".", 0x30, 0xF112}};
}

FailureCase TooLong(int fieldId, std::string text, const std::string& limit)
{
    return {fieldId,
            std::move(text),
            {"Please enter no more than " + limit + " characters.", 0x30, 0xF114}};
}

class SingleFieldFailure : public SavingExchange, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(SingleFieldFailure, ShowsOneMessageThenFocusesTheFieldAndStops)
{
    const FailureCase& c = GetParam();
    form.texts[c.fieldId] = c.text;

    EXPECT_FALSE(Save());

    EXPECT_EQ(messages.shown, std::vector<ShownMessage>{c.message});
    // Fields up to the failing one are read in exchange order; the focus moves only once the
    // message is dismissed, and no later row runs.
    CallLog expected = ReadsUpTo(c.fieldId);
    expected.push_back("message");
    expected.push_back("focus " + FieldName(c.fieldId));
    EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(
    IntegerTextRejected, SingleFieldFailure,
    ::testing::Values(NotAnInteger(field::kLevel, "abc"), NotAnInteger(field::kLevel, ""),
                      NotAnInteger(field::kLevel, "4x"), NotAnInteger(field::kLevel, "4 4"),
                      NotAnInteger(field::kLevel, "4.0"), NotAnInteger(field::kLevel, "- 4"),
                      NotAnInteger(field::kLevel, "0x4"), NotAnInteger(field::kHeight, "abc"),
                      NotAnInteger(field::kLimit, "abc"), NotAnInteger(field::kWidth, "abc"),
                      NotAnInteger(field::kSize, "abc"), NotAnInteger(field::kType, "-0"),
                      NotAnInteger(field::kType, "+0"),
                      NotAnInteger(field::kHeight, std::string(31, ' ') + "5")));

INSTANTIATE_TEST_SUITE_P(OutOfRange, SingleFieldFailure,
                         ::testing::Values(OutOfRange(field::kHeight, "0", "1 and 250"),
                                           OutOfRange(field::kHeight, "251", "1 and 250"),
                                           OutOfRange(field::kWidth, "0", "1 and 250"),
                                           OutOfRange(field::kWidth, "251", "1 and 250"),
                                           OutOfRange(field::kLevel, "0", "1 and 5"),
                                           OutOfRange(field::kLevel, "00", "1 and 5"),
                                           OutOfRange(field::kLevel, "6", "1 and 5"),
                                           OutOfRange(field::kLimit, "0", "1 and 9999"),
                                           OutOfRange(field::kLimit, "10000", "1 and 9999"),
                                           OutOfRange(field::kLimit, "2147483648", "1 and 9999"),
                                           OutOfRange(field::kLimit, "4294967297", "1 and 9999"),
                                           OutOfRange(field::kLimit, "-2147483649", "1 and 9999"),
                                           OutOfRange(field::kSize, "0", "1 and 5"),
                                           OutOfRange(field::kSize, "6", "1 and 5"),
                                           OutOfRange(field::kType, "7", "0 and 6"),
                                           OutOfRange(field::kType, "-1", "0 and 6")));

// Lengths count bytes, so a two-byte character counts two, and blanks count like any other.
INSTANTIATE_TEST_SUITE_P(
    TooLong, SingleFieldFailure,
    ::testing::Values(TooLong(field::kName, std::string(13, 'n'), "12"),
                      TooLong(field::kName, Repeat(kEAcute, 7), "12"),
                      TooLong(field::kName, " " + std::string(11, 'n') + " ", "12"),
                      TooLong(field::kDesign, std::string(17, 'd'), "16"),
                      TooLong(field::kDesign, Repeat(kEAcute, 8) + "d", "16")));

struct AcceptedCase
{
    int fieldId;
    std::string text;
    std::string member; // the member afterwards, integers in plain decimal
};

void PrintTo(const AcceptedCase& c, std::ostream* out)
{
    *out << FieldName(c.fieldId) << " " << test::Printable(c.text) << " -> "
         << test::Printable(c.member);
}

class AcceptedField : public SavingExchange, public ::testing::WithParamInterface<AcceptedCase>
{
};

TEST_P(AcceptedField, PassesAndKeepsTheValue)
{
    const AcceptedCase& c = GetParam();
    form.texts[c.fieldId] = c.text;

    EXPECT_TRUE(Save());

    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(MemberAsText(settings, c.fieldId), c.member);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, AcceptedField,
    ::testing::Values(
        AcceptedCase{field::kHeight, "1", "1"}, AcceptedCase{field::kHeight, "250", "250"},
        AcceptedCase{field::kWidth, "250", "250"}, AcceptedCase{field::kLevel, "5", "5"},
        AcceptedCase{field::kLimit, "9999", "9999"}, AcceptedCase{field::kType, "0", "0"},
        AcceptedCase{field::kType, "6", "6"}, AcceptedCase{field::kType, " 0 ", "0"},
        AcceptedCase{field::kLevel, " 4", "4"}, AcceptedCase{field::kLevel, "4 ", "4"},
        AcceptedCase{field::kLevel, "+4", "4"}, AcceptedCase{field::kLevel, "04", "4"},
        AcceptedCase{field::kLevel, "\t4", "4"}, AcceptedCase{field::kLevel, "4\t", "4"},
        AcceptedCase{field::kSize, "5" + std::string(30, ' ') + "x", "5"}));

INSTANTIATE_TEST_SUITE_P(
    Texts, AcceptedField,
    ::testing::Values(AcceptedCase{field::kName, std::string(12, 'n'), std::string(12, 'n')},
                      AcceptedCase{field::kName, Repeat(kEAcute, 6), Repeat(kEAcute, 6)},
                      AcceptedCase{field::kName, "  ab  ", "  ab  "},
                      AcceptedCase{field::kName, "", ""},
                      AcceptedCase{field::kDesign, std::string(16, 'd'), std::string(16, 'd')},
                      AcceptedCase{field::kDesign, " MiXeD case ", " MiXeD case "},
                      AcceptedCase{field::kDesign, "", ""}, AcceptedCase{field::kFileName, "", ""},
                      AcceptedCase{field::kFileName, std::string(300, 'f') + " ",
                                   std::string(300, 'f') + " "}));

TEST_F(SavingExchange, OnlyTheFirstFailingRowInExchangeOrderIsReported)
{
    // LEVEL stands above HEIGHT on the form, but HEIGHT is checked first.
    form.texts[field::kLevel] = "abc";
    form.texts[field::kHeight] = "0";

    EXPECT_FALSE(Save());

    const std::vector<ShownMessage> expected = {
        {"Please enter an integer between 1 and 250.", 0x30, 0xF112}};
    EXPECT_EQ(messages.shown, expected);
    EXPECT_EQ(log.back(), "focus HEIGHT");
}

TEST_F(SavingExchange, DesignIsCheckedBeforeHeight)
{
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
    log.clear();

    EXPECT_TRUE(Save());

    EXPECT_EQ(log, ReadsUpTo(field::kFileName));
    EXPECT_EQ(settings, FormValues());
    EXPECT_EQ(messages.shown.size(), 1u) << "only the first confirmation showed a message";
}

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
    const bool passed = UpdateData(form, messages, true, [&](CDataExchange& dx) {
        std::string design;
        DDX_Text(dx, field::kDesign, design); // a field is current when the failure comes
        GetParam().raise();
        reachedAfterThrow = true;
    });

    EXPECT_FALSE(passed);
    EXPECT_FALSE(reachedAfterThrow);
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{GetParam().message, 0x30, 0}}));
    EXPECT_EQ(log.back(), "message") << "the focus must not move";
}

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
