#include "MapSettings.h"

#include "DataExchange.h"
#include "IntegerText.h"

#include <array>
#include <tuple>
#include <variant>

namespace tovel {
namespace {

using TextMember = std::string CMapSettings::*;
using IntegerMember = std::int32_t CMapSettings::*;

struct ExchangeRow
{
    const form::FieldTemplate* field; // looked up while compiling: an id without a row fails
    std::variant<TextMember, IntegerMember> member;
};

// The exchange rows. Their order is the system's rule, not the form's top-to-bottom order: it
// decides which message a confirmation with several wrong fields shows, and which members a
// stopped exchange has already taken. Never sort it.
constexpr std::array<ExchangeRow, 9> kExchangeRows = {{
    {&form::FieldOf(field::kDesign), &CMapSettings::m_design},
    {&form::FieldOf(field::kHeight), &CMapSettings::m_height},
    {&form::FieldOf(field::kLevel), &CMapSettings::m_level},
    {&form::FieldOf(field::kLimit), &CMapSettings::m_limit},
    {&form::FieldOf(field::kName), &CMapSettings::m_name},
    {&form::FieldOf(field::kWidth), &CMapSettings::m_width},
    {&form::FieldOf(field::kSize), &CMapSettings::m_size},
    {&form::FieldOf(field::kType), &CMapSettings::m_type},
    {&form::FieldOf(field::kFileName), &CMapSettings::m_fileName},
}};

// A text step and then, on the same row, the check step the field's template asks for.
void ExchangeRowOf(CDataExchange& dx, CMapSettings& s, const ExchangeRow& row)
{
    const form::FieldTemplate& field = *row.field;
    if (const auto* text = std::get_if<TextMember>(&row.member)) {
        DDX_Text(dx, field.id, s.**text);
        if (field.check == form::FieldCheck::MaxChars)
            DDV_MaxChars(dx, s.**text, field.maxChars);
    } else {
        const IntegerMember integer = std::get<IntegerMember>(row.member);
        DDX_Text(dx, field.id, s.*integer);
        if (field.check == form::FieldCheck::Range)
            DDV_MinMaxInt(dx, s.*integer, field.minimum, field.maximum);
    }
}

} // namespace

bool operator==(const CMapSettings& a, const CMapSettings& b)
{
    const auto tie = [](const CMapSettings& s) {
        return std::tie(s.m_design, s.m_height, s.m_level, s.m_limit, s.m_name, s.m_width, s.m_size,
                        s.m_type, s.m_fileName);
    };
    return tie(a) == tie(b);
}

void ExchangeMapSettings(CDataExchange& dx, CMapSettings& s)
{
    for (const ExchangeRow& row : kExchangeRows)
        ExchangeRowOf(dx, s, row);
}

std::string FieldTextFor(const CMapSettings& s, int fieldId)
{
    for (const ExchangeRow& row : kExchangeRows) {
        if (row.field->id != fieldId)
            continue;
        if (const auto* text = std::get_if<TextMember>(&row.member))
            return s.**text;
        return FormatInteger(s.*std::get<IntegerMember>(row.member));
    }
    return {};
}

} // namespace tovel
