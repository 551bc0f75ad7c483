#include "FieldDescription.h"

namespace tovel {

std::string DescribeField(const form::FieldTemplate& field)
{
    switch (field.check) {
    case form::FieldCheck::Range:
        return "whole number from " + std::to_string(field.minimum) + " to " +
               std::to_string(field.maximum);
    case form::FieldCheck::MaxChars: {
        // The limit counts bytes of UTF-8: "characters" would promise twelve letters of any
        // kind, where an accented letter takes two bytes and a Japanese one three.
        const std::string bytes = std::to_string(field.maxChars);
        if (field.maxChars == 1)
            return "text of at most 1 byte (UTF-8): 1 plain letter, no accented or non-Latin one";
        return "text of at most " + bytes + " bytes (UTF-8): " + bytes +
               " plain letters, fewer accented or non-Latin ones";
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
