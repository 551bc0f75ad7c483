#pragma once
// Data exchange between a form's fields and the values behind them: one exchange object
// carries the direction, the fields and the field of the latest text step; the DDX_ steps
// move one value, the DDV_ steps check it. A failed step shows its message, focuses its
// field and throws CUserException, which UpdateData turns into the result false.

#include "MessageBox.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace tovel {

// The form's text fields as an exchange needs them, addressed by field id. Texts are bytes
// in the local 8-bit encoding; an entry limit is counted in those bytes. An id no field has is
// a fault of the exchange: reading or setting its text throws, which stops the exchange as an
// internal error; a limit or the focus for it changes nothing.
class IExchangeFields
{
public:
    virtual ~IExchangeFields() = default;
    virtual std::string FieldText(int fieldId) const = 0;
    virtual void SetFieldText(int fieldId, const std::string& text) = 0;
    virtual void SetFieldEntryLimit(int fieldId, int maxBytes) = 0;
    virtual void FocusFieldSelectAll(int fieldId) = 0;
};

// Raised by a failed step once its message is dismissed and its field has the focus.
class CUserException final : public std::exception
{
public:
    const char* what() const noexcept override { return "input check failed"; }
};

class CDataExchange final
{
public:
    CDataExchange(IExchangeFields& fields, IMessageRoutine& messages, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_fields(fields), m_messages(messages)
    {
    }

    const bool m_bSaveAndValidate;

    // Every text step calls this first; the check step after it acts on this field.
    void PrepareEditCtrl(int fieldId) { m_lastFieldId = fieldId; }
    int LastFieldId() const { return m_lastFieldId; }

    // Focuses the latest field with its whole text selected and stops the exchange.
    [[noreturn]] void Fail();

    IExchangeFields& Fields() { return m_fields; }
    IMessageRoutine& Messages() { return m_messages; }

private:
    IExchangeFields& m_fields;
    IMessageRoutine& m_messages;
    int m_lastFieldId = 0;
};

void DDX_Text(CDataExchange& dx, int fieldId, std::string& value);
void DDX_Text(CDataExchange& dx, int fieldId, std::int32_t& value);
void DDV_MaxChars(CDataExchange& dx, const std::string& value, int maxChars);
void DDV_MinMaxInt(CDataExchange& dx, std::int32_t value, std::int32_t minValue,
                   std::int32_t maxValue);

using ExchangeFunction = std::function<void(CDataExchange&)>;

// Runs one whole exchange; true when every step passed. Any other exception stops it too,
// without moving the focus, and is reported as "Out of memory." when memory ran out, else as
// "Internal application error.": no other exception carries a text meant for the user.
bool UpdateData(IExchangeFields& fields, IMessageRoutine& messages, bool saveAndValidate,
                const ExchangeFunction& doDataExchange);

} // namespace tovel
