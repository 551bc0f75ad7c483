#pragma once
// The settings form's template, built in memory from the field table (FormTemplate.h): the same
// rows, places in dialog units, styles and texts that the Qt form is built from, as the dialog
// manager reads a template, so that the system lays the form out and gives it its keyboard
// handling.

#include <cstdint>
#include <vector>

namespace tovel::win32 {

// The bytes of an extended dialog template (DLGTEMPLATEEX and its items), aligned for
// DialogBoxIndirectParamW: the form's title, font, client size and styles, then its controls.
// Each label stands right before its field, so that the system's accessibility names the field
// from it; the fields and buttons keep their template order, which is the tab order.
std::vector<std::uint32_t> BuildFormTemplate();

} // namespace tovel::win32
