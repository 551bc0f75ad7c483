// Fuzz target: whole saving exchanges against the reference model. The input is a series of
// field texts separated by "|", nine per confirmation in exchange order (DESIGN, HEIGHT,
// LEVEL, LIMIT, NAME, WIDTH, SIZE, TYPE, FILE NAME); a short last group leaves its remaining
// fields empty. Successive groups are successive confirmations of the same form, so a stopped
// exchange's partial update carries into the next one, as it does for the user.

#include "DataExchange.h"
#include "FakeExchangeFields.h"
#include "FakeMessageRoutine.h"
#include "FuzzCheck.h"
#include "MapSettings.h"
#include "Printable.h"
#include "ReferenceRules.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovel {
namespace {

constexpr char kFieldSeparator = '|';
constexpr std::size_t kMaxConfirmations = 4;

std::vector<std::string> SplitFields(std::string_view input)
{
    std::vector<std::string> fields;
    for (;;) {
        const std::size_t end = input.find(kFieldSeparator);
        fields.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos)
            return fields;
        input.remove_prefix(end + 1);
    }
}

// The record as the model sees it: row by row in exchange order, as the fields would show it.
reference::Record ModelOf(const CMapSettings& s)
{
    reference::Record r;
    for (std::size_t i = 0; i < reference::kRowCount; ++i)
        r[i] = FieldTextFor(s, reference::kRows[i].fieldId);
    return r;
}

std::string Describe(const std::vector<std::string>& items, bool quoted)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "[" : ", ") + (quoted ? test::Printable(item) : item);
    return out + "]";
}

std::string Describe(const reference::Record& r)
{
    return Describe(std::vector<std::string>(r.begin(), r.end()), true);
}

std::string Describe(const std::vector<test::ShownMessage>& messages)
{
    std::string out = "[";
    for (const test::ShownMessage& m : messages)
        out += test::Printable(m.text) + " type " + std::to_string(m.type) + " help " +
               std::to_string(m.helpId) + "; ";
    return out + "]";
}

} // namespace
} // namespace tovel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tovel;
    const std::vector<std::string> fields =
        SplitFields(std::string_view(reinterpret_cast<const char*>(data), size));

    CMapSettings settings;
    reference::Record model = reference::DefaultRecord();
    if (ModelOf(settings) != model)
        fuzz::Disagree("a new record holds " + Describe(ModelOf(settings)) + ", not the defaults " +
                       Describe(model));

    const std::size_t groups = (fields.size() + reference::kRowCount - 1) / reference::kRowCount;
    for (std::size_t group = 0; group < groups && group < kMaxConfirmations; ++group) {
        test::CallLog log;
        test::FakeExchangeFields form(log);
        for (std::size_t row = 0; row < reference::kRowCount; ++row) {
            const std::size_t index = group * reference::kRowCount + row;
            form.texts[reference::kRows[row].fieldId] = index < fields.size() ? fields[index] : "";
        }
        const auto texts = form.texts;
        test::FakeMessageRoutine messages(log);
        const bool passed = UpdateData(form, messages, true, [&settings](CDataExchange& dx) {
            ExchangeMapSettings(dx, settings);
        });

        const reference::ExchangeOutcome expected =
            reference::SavingExchange(model, [&texts](int fieldId) { return texts.at(fieldId); });
        const std::string where = "confirmation " + std::to_string(group + 1) + ": ";
        if (passed != expected.passed)
            fuzz::Disagree(where + "UpdateData gave " + (passed ? "true" : "false"));
        if (log != expected.events)
            fuzz::Disagree(where + "events " + Describe(log, false) + ", expected " +
                           Describe(expected.events, false));
        std::vector<test::ShownMessage> expectedShown;
        if (expected.message)
            expectedShown.push_back(
                {expected.message->text, expected.message->type, expected.message->helpId});
        if (messages.shown != expectedShown)
            fuzz::Disagree(where + "messages " + Describe(messages.shown) + ", expected " +
                           Describe(expectedShown));
        if (ModelOf(settings) != expected.after)
            fuzz::Disagree(where + "record " + Describe(ModelOf(settings)) + ", expected " +
                           Describe(expected.after));
        model = expected.after;
    }
    return 0;
}
