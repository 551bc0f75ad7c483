#include "MapSettings.h"

#include "DataExchange.h"

#include <tuple>

namespace tovel {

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
    using namespace limits;
    DDX_Text(dx, field::kDesign, s.m_design);
    DDV_MaxChars(dx, s.m_design, kDesignMaxChars);
    DDX_Text(dx, field::kHeight, s.m_height);
    DDV_MinMaxInt(dx, s.m_height, kHeightMin, kHeightMax);
    DDX_Text(dx, field::kLevel, s.m_level);
    DDV_MinMaxInt(dx, s.m_level, kLevelMin, kLevelMax);
    DDX_Text(dx, field::kLimit, s.m_limit);
    DDV_MinMaxInt(dx, s.m_limit, kLimitMin, kLimitMax);
    DDX_Text(dx, field::kName, s.m_name);
    DDV_MaxChars(dx, s.m_name, kNameMaxChars);
    DDX_Text(dx, field::kWidth, s.m_width);
    DDV_MinMaxInt(dx, s.m_width, kWidthMin, kWidthMax);
    DDX_Text(dx, field::kSize, s.m_size);
    DDV_MinMaxInt(dx, s.m_size, kSizeMin, kSizeMax);
    DDX_Text(dx, field::kType, s.m_type);
    DDV_MinMaxInt(dx, s.m_type, kTypeMin, kTypeMax);
    DDX_Text(dx, field::kFileName, s.m_fileName);
}

} // namespace tovel
