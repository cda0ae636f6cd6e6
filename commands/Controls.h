#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

// Every control of Form1, in focus order: its name, kind, initial text, and its place and size
// in twips from the top left corner of the client area.
namespace controls {

enum class Kind : std::uint8_t { button, textBox, label, autoSizeLabel };

struct Control {
    std::string_view name;
    Kind kind;
    std::string_view initialText;
    int left;
    int top;
    int width;
    int height;
};

constexpr int twipsPerPixel = 15;
constexpr int clientWidth = 7980;
constexpr int clientHeight = 4365;

using enum Kind;

constexpr std::array<Control, 26> form1{{
    {"Command1", button, "Interpret using quarnel.dll", 900, 585, 1230, 540},
    {"Text1", textBox, "564512345", 1080, 135, 2700, 285},
    {"Text2", textBox, "", 2385, 3285, 1500, 330},
    {"lblreassemble", label, "Reassembled", 990, 3285, 1005, 240},
    {"Label2(3)", autoSizeLabel, "byte3", 1170, 2490, 390, 195},
    {"Label2(2)", autoSizeLabel, "byte2", 1170, 2085, 390, 195},
    {"Label2(1)", autoSizeLabel, "byte1", 1170, 1680, 390, 195},
    {"Label2(0)", autoSizeLabel, "byte0", 1170, 1320, 390, 195},
    {"Label1(7)", autoSizeLabel, "Label1", 2925, 2490, 480, 195},
    {"Label1(6)", autoSizeLabel, "Label1", 2925, 2085, 480, 195},
    {"Label1(5)", autoSizeLabel, "Label1", 2925, 1680, 480, 195},
    {"Label1(4)", autoSizeLabel, "Label1", 2925, 1320, 480, 195},
    {"Label1(3)", autoSizeLabel, "Label1", 2115, 2490, 480, 195},
    {"Label1(2)", autoSizeLabel, "Label1", 2115, 2085, 480, 195},
    {"Label1(1)", autoSizeLabel, "Label1", 2115, 1680, 480, 195},
    {"Label1(0)", autoSizeLabel, "Label1", 2115, 1320, 480, 195},
    {"Command2", button, "Interpret using TLBINF32.DLL", 2400, 600, 1365, 525},
    {"Label3", label, "ParseDword", 4680, 1200, 1335, 255},
    {"txtStart", textBox, "4", 5280, 1560, 735, 375},
    {"txtLength", textBox, "20", 5280, 2040, 735, 285},
    {"Label4", autoSizeLabel, "Start", 4680, 1680, 330, 195},
    {"Label5", autoSizeLabel, "Length", 4680, 2040, 495, 195},
    {"lblResult", autoSizeLabel, "Result", 4800, 2640, 450, 195},
    {"Label6", autoSizeLabel, "Long", 480, 240, 360, 195},
    {"Command3", button, "Parse Dword", 6120, 1800, 1335, 495},
    {"Label7", label, "", 2400, 3720, 1575, 255},
}};

// A control's place in the table; a name that is not there does not compile.
consteval std::size_t placeOf(std::string_view name) {
    for (std::size_t place = 0; place < form1.size(); ++place) {
        if (form1[place].name == name) {
            return place;
        }
    }
    throw "no control of that name";
}

// The members of the indexed group Label1: member i is the byte table's decimal cell i, member
// 4 + i its hex cell i.
constexpr std::array<std::size_t, 8> label1Places{
    placeOf("Label1(0)"), placeOf("Label1(1)"), placeOf("Label1(2)"), placeOf("Label1(3)"),
    placeOf("Label1(4)"), placeOf("Label1(5)"), placeOf("Label1(6)"), placeOf("Label1(7)"),
};

constexpr std::size_t label1(std::size_t index) {
    return label1Places.at(index);
}
constexpr std::size_t decimalCell(std::size_t row) {
    return label1(row);
}
constexpr std::size_t hexCell(std::size_t row) {
    return label1(4 + row);
}

// The label beside each text box, which names the box for assistive technologies.
constexpr std::array<std::pair<std::size_t, std::size_t>, 4> labelledBoxes{{
    {placeOf("Label6"), placeOf("Text1")},
    {placeOf("lblreassemble"), placeOf("Text2")},
    {placeOf("Label4"), placeOf("txtStart")},
    {placeOf("Label5"), placeOf("txtLength")},
}};

} // namespace controls
