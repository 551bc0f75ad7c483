#pragma once
// An independent model of the integer text rule and of the saving exchange, written from their
// descriptions alone: it calls nothing of the core, so a fuzzer can hold the core against it.
// It decides acceptance and value, which rows are read, which message is shown and where the
// focus goes, and what the record holds afterwards.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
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

// The integer text rule, with the C library's own conversion in place of a digit loop: strtoll
// in the C locale skips the same white space, takes one sign directly before the digits and
// saturates instead of wrapping, so only the window, the 32-bit range, the zero rule and the
// trailing blanks are left to write here.
inline IntegerVerdict IntegerText(std::string_view field)
{
    // Only the first 31 characters count; a NUL among them ends strtoll's reading there, and
    // the trailing rule below then rejects it, as any other character after the number.
    const std::string window(field.substr(0, 31));
    const char* const begin = window.c_str();
    char* end = nullptr;
    const long long read = std::strtoll(begin, &end, 10);
    const std::int32_t value = static_cast<std::int32_t>(std::clamp<long long>(
        read, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));

    // A zero counts only where the first character after the leading spaces and tabs is "0".
    const std::size_t first = window.find_first_not_of(" \t");
    if (value == 0 && (first == std::string::npos || window[first] != '0'))
        return {};
    // Only spaces and tabs may follow the number.
    const std::size_t consumed = static_cast<std::size_t>(end - begin);
    if (window.find_first_not_of(" \t", consumed) != std::string::npos)
        return {};
    return {true, value};
}

// The nine rows in exchange order, with the labels, field ids and limits of the settings table.
enum class RowKind
{
    Text,
    Integer,
};

struct Row
{
    const char* label;
    int fieldId;
    RowKind kind;
    std::size_t maxChars;  // text rows; 0 for no check
    std::int32_t min, max; // integer rows
};

inline constexpr std::size_t kRowCount = 9;
inline constexpr std::array<Row, kRowCount> kRows = {{
    {"DESIGN", 1001, RowKind::Text, 16, 0, 0},
    {"HEIGHT", 1004, RowKind::Integer, 0, 1, 250},
    {"LEVEL", 1002, RowKind::Integer, 0, 1, 5},
    {"LIMIT", 1005, RowKind::Integer, 0, 1, 9999},
    {"NAME", 1000, RowKind::Text, 12, 0, 0},
    {"WIDTH", 1003, RowKind::Integer, 0, 1, 250},
    {"SIZE", 1006, RowKind::Integer, 0, 1, 5},
    {"TYPE", 1007, RowKind::Integer, 0, 0, 6},
    {"FILE NAME", 1008, RowKind::Text, 0, 0, 0},
}};

// The record row by row as its fields show it: texts as they are, numbers in plain decimal.
using Record = std::array<std::string, kRowCount>;

inline Record DefaultRecord()
{
    return {"VARNE", "30", "3", "3000", "test course", "30", "3", "0", ""};
}

struct Message
{
    std::string text;
    unsigned type = 0;
    unsigned helpId = 0;
};

struct ExchangeOutcome
{
    bool passed = true;
    // What the form and the message routine see, in order: "read <label>", "message",
    // "focus <label>".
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
        out.events.push_back(std::string("read ") + row.label);
        std::optional<Message> failure;
        if (row.kind == RowKind::Text) {
            out.after[i] = text;
            if (row.maxChars != 0 && text.size() > row.maxChars)
                failure = Message{"Please enter no more than " + std::to_string(row.maxChars) +
                                      " characters.",
                                  kExclamation, 0xF114};
        } else {
            const IntegerVerdict verdict = IntegerText(text);
            if (!verdict.accepted) {
                failure = Message{"Please enter an integer.", kPlainOk, 0xF110};
            } else {
                out.after[i] = std::to_string(verdict.value);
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
            out.events.push_back(std::string("focus ") + row.label);
            return out;
        }
    }
    return out;
}

} // namespace tovel::reference
