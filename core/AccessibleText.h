#pragma once
// What assistive technology reads for the form's controls beyond their visible text: what each
// field accepts, taken from its row of the field table so that the numbers are written once,
// and a spoken name for a button whose text reads badly aloud.

#include "FormTemplate.h"

#include <string>
#include <string_view>

namespace tovel {

// What a field accepts, read aloud as its accessible description and shown as its tooltip:
// "whole number from 1 to 250", "text of at most 12 bytes (UTF-8): 12 plain letters, fewer
// accented or non-Latin ones", or for a field without a check what its row says it accepts
// ("path of the file to write"), else "any text".
std::string AccessibleDescription(const form::FieldTemplate& field);

// The spoken name its row gives a button whose text reads badly aloud ("Brows..." is read as
// "Browse", not letter by letter with its dots), else its text.
std::string_view AccessibleName(const form::ButtonTemplate& button);

} // namespace tovel
