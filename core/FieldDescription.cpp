#include "FieldDescription.h"

namespace tovel {

std::string DescribeField(const form::FieldTemplate& field)
{
    switch (field.check) {
    case form::FieldCheck::Range:
        return "whole number from " + std::to_string(field.minimum) + " to " +
               std::to_string(field.maximum);
    case form::FieldCheck::MaxChars: {
        // The limit counts bytes of UTF-8. Said in letters, since few readers count bytes, and
        // with what takes more than one, so that "12 letters" never promises twelve of any kind.
        const std::string count = std::to_string(field.maxChars);
        return "text of at most " + count + (field.maxChars == 1 ? " letter" : " letters") +
               "; accented letters such as \u00e9 count as two, Japanese and Chinese as three";
    }
    case form::FieldCheck::None:
        break;
    }
    return field.accepts.empty() ? "any text" : std::string(field.accepts);
}

std::string_view SpokenName(const form::ButtonTemplate& button)
{
    return button.accessibleName.empty() ? button.text : button.accessibleName;
}

} // namespace tovel
