#pragma once

// What the value-text tests share: how a reading prints when a comparison fails, and texts far
// longer than any field would hold.

#include "ValueText.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

namespace valuetext {

// So that a failed comparison shows "out of range" or a number rather than raw bytes.
void PrintTo(ReadError error, std::ostream* os);

template <typename T> void PrintTo(const Reading<T>& reading, std::ostream* os) {
    if (reading.error == ReadError::none) {
        *os << static_cast<std::int64_t>(reading.value);
        return;
    }
    PrintTo(reading.error, os);
    if (reading.value != T{}) {
        *os << " with value " << static_cast<std::int64_t>(reading.value);
    }
}

} // namespace valuetext

namespace valuetextcases {

using LongReading = valuetext::Reading<std::int32_t>;
using ByteReading = valuetext::Reading<std::uint8_t>;

constexpr std::int32_t longMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t longMax = std::numeric_limits<std::int32_t>::max();

constexpr std::size_t longLength = 100000;

// Text, then a character repeated, then more text.
std::string around(std::string_view before, std::size_t count, char repeated,
                   std::string_view after = {});

// Texts far longer than any field would hold, built once and shared by the tables.
struct LongTexts {
    std::string digits = around("", longLength, '9');
    std::string negativeDigits = around("-", longLength, '9');
    std::string digitsThenWord = around("", longLength, '9', "abc");
    std::string zerosThenFive = around("", longLength, '0', "5");
    std::string zerosThenAboveMax = around("", longLength, '0', "2147483648");
    std::string zerosThenMax = around("", longLength, '0', "2147483647");
    // 0.000...0005: far below 1, so it reads as 0.
    std::string tinyFraction = around("0.", longLength, '0', "5");
    // 0.4444...: just below a half, however many digits follow.
    std::string fours = around("0.", longLength, '4');
    // 1.5000...0: still exactly halfway, the zeros change nothing.
    std::string halfWithZeros = around("1.5", longLength, '0');
    // 0.5000...0001: above a half as written, but its nearest double is 0.5 itself.
    std::string justAboveHalf = around("0.5", longLength, '0', "1");
    // 5 at the 100000th decimal place, brought back to 5 by the exponent.
    std::string fractionWithExponent = around("0.", longLength - 1, '0', "5e100000");
    std::string blanksThenSeven = around("", longLength, ' ', "7");
    std::string sevenThenBlanks = around("7", longLength, '\t');
    std::string longExponent = around("1e", longLength, '9');
    std::string longNegativeExponent = around("1e-", longLength, '9');
};

const LongTexts& longTexts();

} // namespace valuetextcases
