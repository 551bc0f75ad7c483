#pragma once
// What assistive technology reads for the form's controls beyond their visible text: what each
// field accepts, taken from its row of the field table so that the numbers are written once,
// and a spoken name for a button whose text reads badly aloud.

#include "FormTemplate.h"

#include <string>
#include <string_view>

namespace tovel {

// "whole number from 1 to 250", "text of at most 12 characters", or for FILE NAME the path it
// takes.
std::string AccessibleDescription(const form::FieldTemplate& field);

// The button's text, except that "Brows..." is read as "Browse" rather than letter by letter
// with its dots.
std::string_view AccessibleName(const form::ButtonTemplate& button);

} // namespace tovel
