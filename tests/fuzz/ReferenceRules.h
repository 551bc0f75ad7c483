#pragma once
// An independent model of the integer text rule and of the saving exchange, written from their
// descriptions alone: it calls nothing of the core, so a fuzzer can hold the core against it.
// It decides acceptance and value, which rows are read, which message is shown and where the
// focus goes, and what the record holds afterwards.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovel::reference {

struct IntegerVerdict
{
    bool accepted = false;
    std::int32_t value = 0;
};

// The integer text rule, step by step as it is described.
inline IntegerVerdict IntegerText(std::string_view field)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const auto isWhite = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    // 1. Only the first 31 characters count.
    const std::string_view text = field.substr(0, 31);
    std::size_t at = 0;
    // 2. Blanks before the first character.
    while (at < text.size() && isBlank(text[at]))
        ++at;
    const bool firstIsDigitZero = at < text.size() && text[at] == '0';
    // 3. More white space, one optional sign, the longest run of digits.
    while (at < text.size() && isWhite(text[at]))
        ++at;
    bool minus = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        minus = text[at] == '-';
        ++at;
    }
    const std::size_t digitsBegin = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    std::string_view digits = text.substr(digitsBegin, at - digitsBegin);

    // 4. Out-of-range magnitudes stop at the range's ends. Decided by comparing digit strings,
    // so no arithmetic can overflow on the way.
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    const std::string_view firstTooLarge = minus ? "2147483648" : "2147483647";
    std::int64_t value = 0;
    if (digits.size() > firstTooLarge.size() ||
        (digits.size() == firstTooLarge.size() && digits >= firstTooLarge)) {
        value = minus ? -2147483648LL : 2147483647LL;
    } else {
        for (const char d : digits)
            value = value * 10 + (d - '0');
        if (minus)
            value = -value;
    }

    // 5. A zero that does not start with the digit zero is no number.
    if (value == 0 && !firstIsDigitZero)
        return {};
    // 6. Only blanks may follow.
    while (at < text.size() && isBlank(text[at]))
        ++at;
    if (at != text.size())
        return {};
    // 7.
    return {true, static_cast<std::int32_t>(value)};
}

// The nine rows in exchange order, with the field ids and limits of the settings table.
enum class RowKind
{
    Text,
    Integer,
};

struct Row
{
    int fieldId;
    RowKind kind;
    std::size_t maxChars;  // text rows; 0 for no check
    std::int32_t min, max; // integer rows
};

inline constexpr std::size_t kRowCount = 9;
inline constexpr std::array<Row, kRowCount> kRows = {{
    {1001, RowKind::Text, 16, 0, 0},      // DESIGN
    {1004, RowKind::Integer, 0, 1, 250},  // HEIGHT
    {1002, RowKind::Integer, 0, 1, 5},    // LEVEL
    {1005, RowKind::Integer, 0, 1, 9999}, // LIMIT
    {1000, RowKind::Text, 12, 0, 0},      // NAME
    {1003, RowKind::Integer, 0, 1, 250},  // WIDTH
    {1006, RowKind::Integer, 0, 1, 5},    // SIZE
    {1007, RowKind::Integer, 0, 0, 6},    // TYPE
    {1008, RowKind::Text, 0, 0, 0},       // FILE NAME
}};

// The record by row: text rows use text[i], integer rows number[i].
struct Record
{
    std::array<std::string, kRowCount> text;
    std::array<std::int32_t, kRowCount> number{};

    friend bool operator==(const Record& a, const Record& b)
    {
        for (std::size_t i = 0; i < kRowCount; ++i) {
            const bool same = kRows[i].kind == RowKind::Text ? a.text[i] == b.text[i]
                                                             : a.number[i] == b.number[i];
            if (!same)
                return false;
        }
        return true;
    }
};

inline Record DefaultRecord()
{
    Record r;
    r.text[0] = "VARNE";
    r.number[1] = 30;
    r.number[2] = 3;
    r.number[3] = 3000;
    r.text[4] = "test course";
    r.number[5] = 30;
    r.number[6] = 3;
    r.number[7] = 0;
    r.text[8] = "";
    return r;
}

struct Message
{
    std::string text;
    unsigned type = 0;
    unsigned helpId = 0;

    friend bool operator==(const Message& a, const Message& b)
    {
        return a.text == b.text && a.type == b.type && a.helpId == b.helpId;
    }
};

struct ExchangeOutcome
{
    bool passed = true;
    // What the form and the message routine see, in order: "read <id>", "message", "focus <id>".
    std::vector<std::string> events;
    std::optional<Message> message;
    Record after;
};

// One saving exchange over fieldText, starting from the record before.
inline ExchangeOutcome SavingExchange(const Record& before,
                                      const std::function<std::string(int)>& fieldText)
{
    constexpr unsigned kPlainOk = 0x00;
    constexpr unsigned kExclamation = 0x30;
    ExchangeOutcome out;
    out.after = before;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const Row& row = kRows[i];
        const std::string text = fieldText(row.fieldId);
        out.events.push_back("read " + std::to_string(row.fieldId));
        std::optional<Message> failure;
        if (row.kind == RowKind::Text) {
            out.after.text[i] = text;
            if (row.maxChars != 0 && text.size() > row.maxChars)
                failure = Message{"Please enter no more than " + std::to_string(row.maxChars) +
                                      " characters.",
                                  kExclamation, 0xF114};
        } else {
            const IntegerVerdict verdict = IntegerText(text);
            if (!verdict.accepted) {
                failure = Message{"Please enter an integer.", kPlainOk, 0xF110};
            } else {
                out.after.number[i] = verdict.value;
                if (verdict.value < row.min || verdict.value > row.max)
                    failure = Message{"Please enter an integer between " + std::to_string(row.min) +
                                          " and " + std::to_string(row.max) + ".",
                                      kExclamation, 0xF112};
            }
        }
        if (failure) {
            out.passed = false;
            out.message = failure;
            out.events.push_back("message");
            out.events.push_back("focus " + std::to_string(row.fieldId));
            return out;
        }
    }
    return out;
}

} // namespace tovel::reference
