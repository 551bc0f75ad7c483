/*
 * Turns a template row into what assistive technology reads: a check's numbers from the row, else
 * its accepts text or "any text"; a button's accessible name, else its text.
 */
#include "AccessibleText.h"

namespace tovel {

std::string AccessibleDescription(const form::FieldTemplate& field)
{
    switch (field.check) {
    case form::FieldCheck::Range:
        return "whole number from " + std::to_string(field.minimum) + " to " +
               std::to_string(field.maximum);
    case form::FieldCheck::MaxChars:
        // Only a limit of 1 takes the singular: 12 gives "text of at most 12 characters".
        return "text of at most " + std::to_string(field.maxChars) +
               (field.maxChars == 1 ? " character" : " characters");
    case form::FieldCheck::None:
        break;
    }
    return field.accepts.empty() ? "any text" : std::string(field.accepts);
}

std::string_view AccessibleName(const form::ButtonTemplate& button)
{
    return button.accessibleName.empty() ? button.text : button.accessibleName;
}

} // namespace tovel
