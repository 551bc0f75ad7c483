#include "AccessibleText.h"

namespace tovel {

std::string AccessibleDescription(const form::FieldTemplate& field)
{
    switch (field.check) {
    case form::FieldCheck::Range:
        return "whole number from " + std::to_string(field.minimum) + " to " +
               std::to_string(field.maximum);
    case form::FieldCheck::MaxChars:
        return "text of at most " + std::to_string(field.maxChars) +
               (field.maxChars == 1 ? " character" : " characters");
    case form::FieldCheck::None:
        break;
    }
    // The one field without a check is FILE NAME; any other unchecked field takes any text.
    if (field.id == field::kFileName)
        return "path of the file to write";
    return "any text";
}

std::string_view AccessibleName(const form::ButtonTemplate& button)
{
    if (button.id == field::kBrowse)
        return "Browse";
    return button.text;
}

} // namespace tovel
