#pragma once
// The record of the nine values a map template is made from, and its exchange with the form.

#include <cstdint>
#include <string>

namespace tovel {

class CDataExchange;

// Members in exchange order; the defaults are those every run starts from.
struct CMapSettings
{
    std::string m_design = "VARNE";
    std::int32_t m_height = 30;
    std::int32_t m_level = 3;
    std::int32_t m_limit = 3000;
    std::string m_name = "test course";
    std::int32_t m_width = 30;
    std::int32_t m_size = 3;
    std::int32_t m_type = 0;
    std::string m_fileName;

    friend bool operator==(const CMapSettings& a, const CMapSettings& b);
    friend bool operator!=(const CMapSettings& a, const CMapSettings& b) { return !(a == b); }
};

// The form's text boxes and the "Brows..." button.
namespace field {
inline constexpr int kName = 1000;
inline constexpr int kDesign = 1001;
inline constexpr int kLevel = 1002;
inline constexpr int kWidth = 1003;
inline constexpr int kHeight = 1004;
inline constexpr int kLimit = 1005;
inline constexpr int kSize = 1006;
inline constexpr int kType = 1007;
inline constexpr int kFileName = 1008;
inline constexpr int kBrowse = 1009;
} // namespace field

// Limits of the saving checks.
namespace limits {
inline constexpr int kDesignMaxChars = 16;
inline constexpr int kNameMaxChars = 12;
inline constexpr std::int32_t kHeightMin = 1, kHeightMax = 250;
inline constexpr std::int32_t kLevelMin = 1, kLevelMax = 5;
inline constexpr std::int32_t kLimitMin = 1, kLimitMax = 9999;
inline constexpr std::int32_t kWidthMin = 1, kWidthMax = 250;
inline constexpr std::int32_t kSizeMin = 1, kSizeMax = 5;
inline constexpr std::int32_t kTypeMin = 0, kTypeMax = 6;
} // namespace limits

// The nine rows in exchange order, each a text step followed by its check step.
void ExchangeMapSettings(CDataExchange& dx, CMapSettings& settings);

} // namespace tovel
