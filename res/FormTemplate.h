#pragma once
// Form template 102: the settings form's controls in template order, in dialog units. The
// template order is also the tab order and the order of the arrow-key group. Plain data, so
// that the layout can be checked without a display.

#include <array>
#include <string_view>
#include <utility>

namespace tovel::form {

enum class ControlKind
{
    Field,
    PushButton,
    DefaultPushButton,
    Label,
};

inline constexpr int kNoId = -1;

struct ControlTemplate
{
    int id;
    ControlKind kind;
    std::string_view text;
    std::string_view objectName;
    int x, y, width, height; // dialog units, from the client area's top-left corner
    bool centredVertically;  // labels: one line, centred; otherwise top-aligned and wrapping
};

inline constexpr int kTemplateId = 102;
inline constexpr std::string_view kTitle = "tovel";
inline constexpr std::string_view kFontFamily = "MS Sans Serif";
inline constexpr int kFontPointSize = 8;
inline constexpr int kClientWidth = 187;
inline constexpr int kClientHeight = 218;

// The first twelve controls form the group that Tab and the arrow keys move through.
inline constexpr int kFirstGroupSize = 12;

// clang-format off
inline constexpr std::array<ControlTemplate, 21> kControls = {{
    {1008,  ControlKind::Field,             "",          "fileNameEdit",  60,  10, 75, 13, false},
    {1009,  ControlKind::PushButton,        "Brows...",  "browseButton", 140,  10, 40, 15, false},
    {1000,  ControlKind::Field,             "",          "nameEdit",      60,  30, 75, 13, false},
    {1001,  ControlKind::Field,             "",          "designEdit",    60,  50, 75, 15, false},
    {1002,  ControlKind::Field,             "",          "levelEdit",     60,  70, 25, 15, false},
    {1005,  ControlKind::Field,             "",          "limitEdit",     60,  90, 25, 15, false},
    {1003,  ControlKind::Field,             "",          "widthEdit",     60, 110, 25, 15, false},
    {1004,  ControlKind::Field,             "",          "heightEdit",    60, 130, 25, 15, false},
    {1006,  ControlKind::Field,             "",          "sizeEdit",      60, 150, 25, 15, false},
    {1007,  ControlKind::Field,             "",          "typeEdit",      60, 170, 25, 15, false},
    {1,     ControlKind::DefaultPushButton, "OK",        "okButton",      70, 190, 50, 14, false},
    {2,     ControlKind::PushButton,        "Cancel",    "cancelButton", 125, 190, 50, 14, false},
    {kNoId, ControlKind::Label,             "FILE NAME", "fileNameLabel", 10,  15, 40,  8, false},
    {kNoId, ControlKind::Label,             "NAME",      "nameLabel",     10,  35, 40,  8, true},
    {kNoId, ControlKind::Label,             "DESIGN",    "designLabel",   10,  54, 40,  8, true},
    {kNoId, ControlKind::Label,             "LEVEL",     "levelLabel",    10,  75, 40, 10, true},
    {kNoId, ControlKind::Label,             "LIMIT",     "limitLabel",    10,  95, 40,  8, true},
    {kNoId, ControlKind::Label,             "WIDTH",     "widthLabel",    10, 114, 40,  8, true},
    {kNoId, ControlKind::Label,             "HEIGHT",    "heightLabel",   10, 135, 40,  8, true},
    {kNoId, ControlKind::Label,             "SIZE",      "sizeLabel",     10, 156, 40,  8, true},
    {kNoId, ControlKind::Label,             "TYPE",      "typeLabel",     10, 175, 40,  8, true},
}};
// clang-format on

// Each field's label, for its accessible name: the labels follow in the same row order as the
// fields that stand beside them.
inline constexpr std::array<std::pair<int, std::string_view>, 9> kFieldLabels = {{
    {1008, "FILE NAME"},
    {1000, "NAME"},
    {1001, "DESIGN"},
    {1002, "LEVEL"},
    {1005, "LIMIT"},
    {1003, "WIDTH"},
    {1004, "HEIGHT"},
    {1006, "SIZE"},
    {1007, "TYPE"},
}};

} // namespace tovel::form
