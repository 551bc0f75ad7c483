#pragma once
// The form's text fields as plain strings, for exchanges without a form. Every request goes to
// a shared log by field label ("read HEIGHT", "limit NAME 12", "focus DESIGN"), beside the
// messages of a FakeMessageRoutine on the same log, so that a test sees their order.

#include "DataExchange.h"
#include "FakeMessageRoutine.h"
#include "FormTemplate.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovel::test {

// "HEIGHT" for a field's id; "field 4000" for an id no field has.
inline std::string FieldName(int fieldId)
{
    const std::optional<std::size_t> index = form::FieldIndex(fieldId);
    return index ? std::string(form::kFields[*index].label) : "field " + std::to_string(fieldId);
}

class FakeExchangeFields final : public IExchangeFields
{
public:
    explicit FakeExchangeFields(CallLog& log) : m_log(log) {}

    std::string FieldText(int fieldId) const override
    {
        m_log.push_back("read " + FieldName(fieldId));
        const auto found = texts.find(fieldId);
        if (found == texts.end()) {
            missing.push_back(fieldId);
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
    mutable std::vector<int> missing; // fields read that the form does not have

private:
    CallLog& m_log;
};

} // namespace tovel::test
