/*
 * Moves each field's text to and from its value and checks it, every step reading the exchange's
 * direction. A failed check shows its message, then Fail focuses the field of the latest text step
 * and throws, which UpdateData turns into false.
 */
#include "DataExchange.h"

#include "IntegerText.h"
#include "MessageStrings.h"

#include <new>

namespace tovel {

void CDataExchange::Fail()
{
    // Zero means no text step has run yet, so no field takes the focus; the throw still stops the
    // exchange.
    if (m_lastFieldId != 0)
        m_fields.FocusFieldSelectAll(m_lastFieldId);
    throw CUserException();
}

void DDX_Text(CDataExchange& dx, int fieldId, std::string& value)
{
    dx.PrepareEditCtrl(fieldId);
    if (dx.m_bSaveAndValidate)
        value = dx.Fields().FieldText(fieldId);
    else
        dx.Fields().SetFieldText(fieldId, value);
}

void DDX_Text(CDataExchange& dx, int fieldId, std::int32_t& value)
{
    dx.PrepareEditCtrl(fieldId);
    if (!dx.m_bSaveAndValidate) {
        dx.Fields().SetFieldText(fieldId, FormatInteger(value));
        return;
    }
    const auto parsed = ParseIntegerText(dx.Fields().FieldText(fieldId));
    if (!parsed) {
        AfxMessageBoxById(dx.Messages(), strings::kParseIntId, kMbOk);
        dx.Fail();
    }
    // Fail never returns, so the value is only read here when the parse succeeded.
    value = *parsed;
}

void DDV_MaxChars(CDataExchange& dx, const std::string& value, int maxChars)
{
    if (!dx.m_bSaveAndValidate) {
        // The limit goes on the field of the preceding DDX_Text, so this check must follow its
        // text step.
        dx.Fields().SetFieldEntryLimit(dx.LastFieldId(), maxChars);
        return;
    }
    // Compares the byte count: with maxChars 12, a 13-byte text fails and 12 bytes pass.
    if (value.size() > static_cast<std::size_t>(maxChars)) {
        AfxMessageBox(dx.Messages(),
                      FillMessage(strings::kParseStringSize, FormatInteger(maxChars)),
                      kMbIconExclamation, strings::kParseStringSizeId);
        dx.Fail();
    }
}

void DDV_MinMaxInt(CDataExchange& dx, std::int32_t value, std::int32_t minValue,
                   std::int32_t maxValue)
{
    // Writing values to the fields checks nothing; only the save direction validates.
    if (!dx.m_bSaveAndValidate)
        return;
    if (value < minValue || value > maxValue) {
        AfxMessageBox(
            dx.Messages(),
            FillMessage(strings::kParseIntRange, FormatInteger(minValue), FormatInteger(maxValue)),
            kMbIconExclamation, strings::kParseIntRangeId);
        dx.Fail();
    }
}

bool UpdateData(IExchangeFields& fields, IMessageRoutine& messages, bool saveAndValidate,
                const ExchangeFunction& doDataExchange)
{
    CDataExchange dx(fields, messages, saveAndValidate);
    try {
        doDataExchange(dx);
        return true;
    } catch (const CUserException&) {
        // The failing step has already shown its message and placed the focus.
    } catch (const std::bad_alloc&) {
        AfxMessageBox(messages, strings::kOutOfMemory, kMbIconExclamation);
    } catch (...) {
        AfxMessageBox(messages, strings::kInternalError, kMbIconExclamation);
    }
    return false;
}

} // namespace tovel
