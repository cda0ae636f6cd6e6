#pragma once

// The value-text rules: how the commands read numbers from the texts of the window and write
// numbers back as texts. No toolkit here, so the rules test and fuzz on their own.
//
// Readings take UTF-8 text and never allocate, throw, crash or hang, whatever the text holds
// or however long it is. Texts never fail.
//
// The number grammar, shared by both readings ("." is the decimal separator in every locale):
//
//     blanks? sign? mantissa exponent? blanks?
//     blanks   = one or more spaces or tabs
//     sign     = "-" or "+"
//     mantissa = digits, digits ".", digits "." digits, or "." digits   (ASCII digits only)
//     exponent = ("e" or "E") sign? digits
//
// Nothing else is a number: no group separators ("1,000"), no blanks inside ("1 000", "- 5"),
// no hexadecimal or octal prefix ("0x1F", "&H1F"), no "inf", "infinity" or "nan", no
// hexadecimal floats ("0x1p3"), no other digits than 0 to 9.
//
// Then the number is rounded to the nearest whole number, a value exactly halfway between two
// whole numbers going to the even one; only then is the range checked: -2147483648 to
// 2147483647 for a Long, 0 to 255 for a Byte. The two readings round different numbers.
//
// The strict reading rounds the number that the text denotes, on its decimal digits as
// written: the whole part, then the digits of the fraction held against one half (above it,
// the magnitude goes one up; exactly half, to the even neighbour; below it, it stays). An
// exponent only moves the point. No floating-point value comes into it, so every digit counts
// however many there are.
//
// The lenient reading rounds the number that the text begins with, taken as a double-precision
// floating-point number: the nearest double, ties to even, is rounded, not the digits. Digits
// past the seventeenth or so may then be lost; a magnitude too large for a double ("1e400") is
// out of range, one too small for it ("1e-400") is 0.

#include <array>
#include <cstdint>
#include <string_view>

namespace valuetext {

enum class ReadError : std::uint8_t {
    none,
    notANumber, // strict reading only
    outOfRange,
};

template <typename T> struct Reading {
    T value{};
    ReadError error = ReadError::none;

    friend bool operator==(const Reading&, const Reading&) = default;
};

// Strict reading: the whole text, blanks around it aside, must be one number.
//   "564512345" -> 564512345     " 42 " -> 42           "+7" -> 7
//   "2.5" -> 2                   "3.5" -> 4             "-2.5" -> -2
//   "1e3" -> 1000                "-2147483648" -> -2147483648
//   "3.49999999999999999" -> 3   "+1.49999999999999999999" -> 1
//   "2147483647.4999999999" -> 2147483647
//   "" -> not a number           "abc" -> not a number  "12abc" -> not a number
//   "1,000" -> not a number      "0x1F" -> not a number "inf" -> not a number
//   "2147483648" -> out of range "1e400" -> out of range
//   "1e-400" -> 0                100,000 nines -> out of range
//   as a Byte: "255" -> 255, "-0.4" -> 0, "255.49999999999999" -> 255,
//              "256" -> out of range, "-1" -> out of range
Reading<std::int32_t> readStrictLong(std::string_view text) noexcept;
Reading<std::uint8_t> readStrictByte(std::string_view text) noexcept;

// Lenient reading: the number that the text begins with, after leading blanks; reading stops
// at the first character that cannot continue the number and ignores the rest. A text that
// does not begin with a number reads as 0. It fails only when out of range.
//   "12abc" -> 12     "abc" -> 0          "" -> 0            "  7 apples" -> 7
//   "2.5" -> 2        "3.5" -> 4          "1,000" -> 1       "1e3x" -> 1000
//   "1e" -> 1         "0x1p3" -> 0        "inf" -> 0         "-" -> 0
//   "3.49999999999999999" -> 4 (its nearest double is 3.5)
//   "1e400" -> out of range               "2147483648" -> out of range
//   "1e-400" -> 0                         100,000 nines -> out of range
//   as a Byte: "-0.4" -> 0, "255.5" -> out of range, "300" -> out of range
Reading<std::int32_t> readLenientLong(std::string_view text) noexcept;
Reading<std::uint8_t> readLenientByte(std::string_view text) noexcept;

// A short text made without allocating; long enough for any of the texts below. Larger than
// two registers, so that it is returned in memory and built in place, never packed into
// registers byte by byte (which stalls on reading back what was just stored).
class ShortText {
public:
    constexpr std::string_view view() const noexcept { return {chars_.data(), size_}; }
    constexpr operator std::string_view() const noexcept { return view(); }
    friend constexpr bool operator==(const ShortText& a, std::string_view b) noexcept {
        return a.view() == b;
    }

private:
    // They write the characters in place and set the size once.
    friend ShortText decimalText(std::int32_t value) noexcept;
    friend ShortText hexText(std::int32_t value) noexcept;
    friend ShortText twoDigitHexText(std::uint8_t value) noexcept;
    friend ShortText eightDigitHexText(std::int32_t value) noexcept;

    std::array<char, 16> chars_{};
    std::uint8_t size_ = 0;
};

// Decimal text of a Long or a Byte: "-" when negative, no blanks, no leading zeros.
//   -1 -> "-1"    0 -> "0"    255 -> "255"    -2147483648 -> "-2147483648"
ShortText decimalText(std::int32_t value) noexcept;

// Hexadecimal text: uppercase digits, no leading zeros; a negative Long is its 32-bit two's
// complement, so it always has eight digits.
//   0 -> "0"    255 -> "FF"    564512345 -> "21A5C659"    -1 -> "FFFFFFFF"
ShortText hexText(std::int32_t value) noexcept;

// Two-digit hex text of a byte value: the last two characters of "00" and its hex text.
//   0 -> "00"    5 -> "05"    198 -> "C6"
ShortText twoDigitHexText(std::uint8_t value) noexcept;

// Eight-digit hex text of a Long: "0x" and the last eight characters of "00000000" and its hex
// text.
//   0 -> "0x00000000"    255 -> "0x000000FF"    -1 -> "0xFFFFFFFF"
//   -2147483648 -> "0x80000000"
ShortText eightDigitHexText(std::int32_t value) noexcept;

} // namespace valuetext
