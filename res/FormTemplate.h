#pragma once
// Form template 102 and its nine fields: the one place where a field's id, label, place on the
// form, check and per-field properties are written. Plain data that every layer reads: the
// core takes the checks, the form builds its widgets from the rest, and both can be checked
// without a display.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovel {

// The ids of the form's text boxes and of the "Brows..." button.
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

namespace form {

inline constexpr int kNoId = -1;

// A rectangle in dialog units, from the client area's top-left corner.
struct DialogRect
{
    int x, y, width, height;
};

// What the saving exchange checks after a field's text step.
enum class FieldCheck
{
    None,     // any text
    MaxChars, // a text of at most maxChars bytes; also the field's entry limit
    Range,    // an integer from minimum to maximum, both included
};

struct FieldTemplate
{
    int id;
    std::string_view label;      // the text beside the field, also the field's accessible name
    std::string_view objectName; // the field's; its label's is labelObjectName
    std::string_view labelObjectName;
    DialogRect field;
    DialogRect labelRect;
    bool labelCentred; // one line, centred vertically; otherwise top-aligned and wrapping
    FieldCheck check;
    int maxChars;                  // FieldCheck::MaxChars
    std::int32_t minimum, maximum; // FieldCheck::Range
    std::string_view accepts;      // FieldCheck::None: what it takes, for assistive technology
    bool holdsPath;                // a path: takes a dropped file, shown whole on hover
};

struct ButtonTemplate
{
    int id;
    std::string_view text;
    std::string_view objectName;
    DialogRect rect;
    bool isDefault;
    int besideField; // the field it follows in template order, or kNoId: after every field
    std::string_view accessibleName; // where its text would not read well aloud; else empty
};

inline constexpr int kTemplateId = 102;
inline constexpr std::string_view kTitle = "tovel";
// Shown by the pointer on every field and button, as the last line of a field's tooltip and as
// the form's own tooltip, which its buttons and labels show: the key that opens the help.
inline constexpr std::string_view kHelpKeyHint = "F1: help";
inline constexpr std::string_view kFontFamily = "MS Sans Serif";
inline constexpr int kFontPointSize = 8;
inline constexpr int kClientWidth = 187;
inline constexpr int kClientHeight = 218;

// The fields from top to bottom. Template order, which is also the tab order and the order of
// the arrow-key group, is these fields in this order, each followed by the buttons beside it,
// then the remaining buttons, then the nine labels in the same order as their fields.
// clang-format off
inline constexpr std::array<FieldTemplate, 9> kFields = {{
    // id               label        field            label object     field rect          label rect        centred check                  chars  min   max   accepts, path
    {field::kFileName, "FILE NAME", "fileNameEdit", "fileNameLabel", {60,  10, 75, 13}, {10,  15, 40,  8}, false, FieldCheck::None,     0,    0,    0, "path of the file to write", true},
    {field::kName,     "NAME",      "nameEdit",     "nameLabel",     {60,  30, 75, 13}, {10,  35, 40,  8}, true,  FieldCheck::MaxChars, 12,   0,    0, {}, false},
    {field::kDesign,   "DESIGN",    "designEdit",   "designLabel",   {60,  50, 75, 15}, {10,  54, 40,  8}, true,  FieldCheck::MaxChars, 16,   0,    0, {}, false},
    {field::kLevel,    "LEVEL",     "levelEdit",    "levelLabel",    {60,  70, 25, 15}, {10,  75, 40, 10}, true,  FieldCheck::Range,    0,    1,    5, {}, false},
    {field::kLimit,    "LIMIT",     "limitEdit",    "limitLabel",    {60,  90, 25, 15}, {10,  95, 40,  8}, true,  FieldCheck::Range,    0,    1, 9999, {}, false},
    {field::kWidth,    "WIDTH",     "widthEdit",    "widthLabel",    {60, 110, 25, 15}, {10, 114, 40,  8}, true,  FieldCheck::Range,    0,    1,  250, {}, false},
    {field::kHeight,   "HEIGHT",    "heightEdit",   "heightLabel",   {60, 130, 25, 15}, {10, 135, 40,  8}, true,  FieldCheck::Range,    0,    1,  250, {}, false},
    {field::kSize,     "SIZE",      "sizeEdit",     "sizeLabel",     {60, 150, 25, 15}, {10, 156, 40,  8}, true,  FieldCheck::Range,    0,    1,    5, {}, false},
    {field::kType,     "TYPE",      "typeEdit",     "typeLabel",     {60, 170, 25, 15}, {10, 175, 40,  8}, true,  FieldCheck::Range,    0,    0,    6, {}, false},
}};

// Ids 1 and 2 are the dialog results OK and Cancel.
inline constexpr std::array<ButtonTemplate, 3> kButtons = {{
    {field::kBrowse, "Brows...", "browseButton", {140,  10, 40, 15}, false, field::kFileName, "Browse"},
    {1,              "OK",       "okButton",     { 70, 190, 50, 14}, true,  kNoId,            {}},
    {2,              "Cancel",   "cancelButton", {125, 190, 50, 14}, false, kNoId,            {}},
}};
// clang-format on

// The fields and buttons form the first group, which Tab and the arrow keys move through; the
// labels form the second.
inline constexpr std::size_t kFirstGroupSize = kFields.size() + kButtons.size();

// The field's row in kFields, or nothing for an id that is not a field's.
constexpr std::optional<std::size_t> FieldIndex(int fieldId)
{
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (kFields[i].id == fieldId)
            return i;
    }
    return std::nullopt;
}

// The row of a field's id. An id that is no field's has none: in a constant expression it does
// not compile, at run time it throws std::bad_optional_access.
constexpr const FieldTemplate& FieldOf(int fieldId)
{
    return kFields[FieldIndex(fieldId).value()];
}

} // namespace form
} // namespace tovel
