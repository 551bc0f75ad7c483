// Fuzz target: whole saving exchanges against the reference model. The input is a series of
// field texts separated by "|", nine per confirmation in exchange order (DESIGN, HEIGHT,
// LEVEL, LIMIT, NAME, WIDTH, SIZE, TYPE, FILE NAME); a short last group leaves its remaining
// fields empty. Successive groups are successive confirmations of the same form, so a stopped
// exchange's partial update carries into the next one, as it does for the user.

#include "DataExchange.h"
#include "FuzzCheck.h"
#include "MapSettings.h"
#include "ReferenceRules.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovel {
namespace {

constexpr char kFieldSeparator = '|';
constexpr std::size_t kMaxConfirmations = 4;

using EventLog = std::vector<std::string>;

class FakeFields final : public IExchangeFields
{
public:
    FakeFields(const std::map<int, std::string>& texts, EventLog& log) : m_texts(texts), m_log(log)
    {
    }

    std::string FieldText(int fieldId) const override
    {
        m_log.push_back("read " + std::to_string(fieldId));
        const auto found = m_texts.find(fieldId);
        return found == m_texts.end() ? std::string() : found->second;
    }
    void SetFieldText(int fieldId, const std::string&) override
    {
        m_log.push_back("set " + std::to_string(fieldId));
    }
    void SetFieldEntryLimit(int fieldId, int maxBytes) override
    {
        m_log.push_back("limit " + std::to_string(fieldId) + " " + std::to_string(maxBytes));
    }
    void FocusFieldSelectAll(int fieldId) override
    {
        m_log.push_back("focus " + std::to_string(fieldId));
    }

private:
    const std::map<int, std::string>& m_texts;
    EventLog& m_log;
};

class FakeMessages final : public IMessageRoutine
{
public:
    explicit FakeMessages(EventLog& log) : m_log(log) {}

    int DoMessageBox(std::string_view text, unsigned type, unsigned helpId) override
    {
        m_log.push_back("message");
        shown.push_back({std::string(text), type, helpId});
        return kIdOk;
    }

    std::vector<reference::Message> shown;

private:
    EventLog& m_log;
};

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

// The record as the model sees it: row by row in exchange order.
reference::Record ModelOf(const CMapSettings& s)
{
    reference::Record r;
    r.text[0] = s.m_design;
    r.number[1] = s.m_height;
    r.number[2] = s.m_level;
    r.number[3] = s.m_limit;
    r.text[4] = s.m_name;
    r.number[5] = s.m_width;
    r.number[6] = s.m_size;
    r.number[7] = s.m_type;
    r.text[8] = s.m_fileName;
    return r;
}

std::string Describe(const reference::Record& r)
{
    std::string out;
    for (std::size_t i = 0; i < reference::kRowCount; ++i) {
        out += i == 0 ? "{" : ", ";
        out += reference::kRows[i].kind == reference::RowKind::Text ? fuzz::Quoted(r.text[i])
                                                                    : std::to_string(r.number[i]);
    }
    return out + "}";
}

std::string Describe(const EventLog& log)
{
    std::string out;
    for (const std::string& event : log)
        out += (out.empty() ? "[" : ", ") + event;
    return out + "]";
}

std::string Describe(const std::vector<reference::Message>& messages)
{
    std::string out = "[";
    for (const reference::Message& m : messages)
        out += fuzz::Quoted(m.text) + " type " + std::to_string(m.type) + " help " +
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
    if (!(ModelOf(settings) == model))
        fuzz::Disagree("a new record holds " + Describe(ModelOf(settings)) + ", not the defaults " +
                       Describe(model));

    const std::size_t groups = (fields.size() + reference::kRowCount - 1) / reference::kRowCount;
    for (std::size_t group = 0; group < groups && group < kMaxConfirmations; ++group) {
        std::map<int, std::string> texts;
        for (std::size_t row = 0; row < reference::kRowCount; ++row) {
            const std::size_t index = group * reference::kRowCount + row;
            texts[reference::kRows[row].fieldId] = index < fields.size() ? fields[index] : "";
        }

        EventLog log;
        FakeFields form(texts, log);
        FakeMessages messages(log);
        const bool passed = UpdateData(form, messages, true, [&settings](CDataExchange& dx) {
            ExchangeMapSettings(dx, settings);
        });

        const reference::ExchangeOutcome expected =
            reference::SavingExchange(model, [&texts](int fieldId) { return texts[fieldId]; });
        const std::string where = "confirmation " + std::to_string(group + 1) + ": ";
        if (passed != expected.passed)
            fuzz::Disagree(where + "UpdateData gave " + (passed ? "true" : "false"));
        if (log != expected.events)
            fuzz::Disagree(where + "events " + Describe(log) + ", expected " +
                           Describe(expected.events));
        std::vector<reference::Message> expectedShown;
        if (expected.message)
            expectedShown.push_back(*expected.message);
        if (messages.shown != expectedShown)
            fuzz::Disagree(where + "messages " + Describe(messages.shown) + ", expected " +
                           Describe(expectedShown));
        if (!(ModelOf(settings) == expected.after))
            fuzz::Disagree(where + "record " + Describe(ModelOf(settings)) + ", expected " +
                           Describe(expected.after));
        model = expected.after;
    }
    return 0;
}
