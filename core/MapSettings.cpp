#include "MapSettings.h"

#include "DataExchange.h"

#include <array>
#include <tuple>
#include <variant>

namespace tovel {
namespace {

using TextMember = std::string CMapSettings::*;
using IntegerMember = std::int32_t CMapSettings::*;

struct ExchangeRow
{
    int fieldId;
    std::variant<TextMember, IntegerMember> member;
};

// The exchange rows. Their order is the system's rule, not the form's top-to-bottom order: it
// decides which message a confirmation with several wrong fields shows, and which members a
// stopped exchange has already taken. Never sort it.
constexpr std::array<ExchangeRow, 9> kExchangeRows = {{
    {field::kDesign, &CMapSettings::m_design},
    {field::kHeight, &CMapSettings::m_height},
    {field::kLevel, &CMapSettings::m_level},
    {field::kLimit, &CMapSettings::m_limit},
    {field::kName, &CMapSettings::m_name},
    {field::kWidth, &CMapSettings::m_width},
    {field::kSize, &CMapSettings::m_size},
    {field::kType, &CMapSettings::m_type},
    {field::kFileName, &CMapSettings::m_fileName},
}};

// A text step and then, on the same row, the check step the field's template asks for.
void ExchangeRowOf(CDataExchange& dx, CMapSettings& s, const ExchangeRow& row)
{
    const form::FieldTemplate& field = form::FieldOf(row.fieldId);
    if (const auto* text = std::get_if<TextMember>(&row.member)) {
        DDX_Text(dx, row.fieldId, s.**text);
        if (field.check == form::FieldCheck::MaxChars)
            DDV_MaxChars(dx, s.**text, field.maxChars);
    } else {
        const IntegerMember integer = std::get<IntegerMember>(row.member);
        DDX_Text(dx, row.fieldId, s.*integer);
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

} // namespace tovel
