#pragma once
// The record of the nine values a map template is made from, and its exchange with the form.

#include "FormTemplate.h"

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

// The nine rows in exchange order, each a text step followed by its check step.
void ExchangeMapSettings(CDataExchange& dx, CMapSettings& settings);

// The text the loading exchange puts into a field for this record: a text member as it is, an
// integer in plain decimal; empty for an id that no member is exchanged with.
std::string FieldTextFor(const CMapSettings& settings, int fieldId);

} // namespace tovel
