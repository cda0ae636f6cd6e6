#pragma once

// How a failure report names the field a text came from.
namespace fields {

inline constexpr char text1[] = "Text1 (\"Long\")";
inline constexpr char text2[] = "Text2 (\"Reassembled\")";
inline constexpr char txtStart[] = "txtStart (\"Start\")";
inline constexpr char txtLength[] = "txtLength (\"Length\")";
inline constexpr const char* decimalCell[4] = {
    "Label1(0) (decimal cell of byte0)",
    "Label1(1) (decimal cell of byte1)",
    "Label1(2) (decimal cell of byte2)",
    "Label1(3) (decimal cell of byte3)",
};

} // namespace fields
