#pragma once
// A field's description, what it accepts, taken from its row of the field table so that the
// numbers are written once: assistive technology reads it, the tooltip shows it and the help's
// field table lists it. And the spoken name of a button whose text reads badly aloud.

#include "FormTemplate.h"

#include <string>
#include <string_view>

namespace tovel {

// What a field accepts, as its accessible description, its tooltip and its help table row say:
// "whole number from 1 to 250", "text of at most 12 letters; accented letters such as é count
// as two, Japanese and Chinese as three" (UTF-8), or for a field without a check what its row
// says it accepts ("path of the file to write"), else "any text".
std::string DescribeField(const form::FieldTemplate& field);

// The spoken name its row gives a button whose text reads badly aloud ("Brows..." is read as
// "Browse", not letter by letter with its dots), else its text.
std::string_view SpokenName(const form::ButtonTemplate& button);

} // namespace tovel
