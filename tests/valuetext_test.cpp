#include "ValueText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

namespace valuetext {

// So that a failed comparison shows "out of range" or a number rather than raw bytes.
void PrintTo(ReadError error, std::ostream* os) {
    switch (error) {
    case ReadError::none:
        *os << "none";
        return;
    case ReadError::notANumber:
        *os << "not a number";
        return;
    case ReadError::outOfRange:
        *os << "out of range";
        return;
    }
    *os << "ReadError " << static_cast<int>(error);
}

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

namespace {

using namespace std::string_view_literals;
using valuetext::ReadError;
using valuetext::Reading;
using enum valuetext::ReadError;

using LongReading = Reading<std::int32_t>;
using ByteReading = Reading<std::uint8_t>;

constexpr std::int32_t longMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t longMax = std::numeric_limits<std::int32_t>::max();

constexpr std::size_t longLength = 100000;

// Text, then a character repeated, then more text. Built by appending: g++ 12 at -O3 warns
// falsely (-Wrestrict) about "literal" + std::string.
std::string around(std::string_view before, std::size_t count, char repeated,
                   std::string_view after = {}) {
    std::string text;
    text.reserve(before.size() + count + after.size());
    text.append(before).append(count, repeated).append(after);
    return text;
}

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

const LongTexts& longTexts() {
    static const LongTexts texts;
    return texts;
}

TEST(ValueText, ReplaysTheExamplesOfItsHeader) {
    struct LongCase {
        std::string_view text;
        LongReading expected;
    };
    struct ByteCase {
        std::string_view text;
        ByteReading expected;
    };
    struct TextCase {
        std::int32_t value;
        std::string_view text;
    };

    // "Nothing else is a number", which the strict reading reports.
    constexpr LongCase notNumbers[] = {
        {"1,000", {0, notANumber}},    {"1 000", {0, notANumber}}, {"- 5", {0, notANumber}},
        {"0x1F", {0, notANumber}},     {"&H1F", {0, notANumber}},  {"inf", {0, notANumber}},
        {"infinity", {0, notANumber}}, {"nan", {0, notANumber}},   {"0x1p3", {0, notANumber}},
    };
    for (const LongCase& c : notNumbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }

    // The rounding contract holds for both readings and both ranges.
    {
        SCOPED_TRACE("1e400");
        EXPECT_EQ(valuetext::readStrictLong("1e400"), LongReading({0, outOfRange}));
        EXPECT_EQ(valuetext::readLenientLong("1e400"), LongReading({0, outOfRange}));
        EXPECT_EQ(valuetext::readStrictByte("1e400"), ByteReading({0, outOfRange}));
        EXPECT_EQ(valuetext::readLenientByte("1e400"), ByteReading({0, outOfRange}));
    }
    {
        SCOPED_TRACE("1e-400");
        EXPECT_EQ(valuetext::readStrictLong("1e-400"), LongReading{0});
        EXPECT_EQ(valuetext::readLenientLong("1e-400"), LongReading{0});
        EXPECT_EQ(valuetext::readStrictByte("1e-400"), ByteReading{0});
        EXPECT_EQ(valuetext::readLenientByte("1e-400"), ByteReading{0});
    }

    const LongCase strictLongs[] = {
        {"564512345", {564512345}},
        {" 42 ", {42}},
        {"+7", {7}},
        {"2.5", {2}},
        {"3.5", {4}},
        {"-2.5", {-2}},
        {"1e3", {1000}},
        {"-2147483648", {longMin}},
        {"3.49999999999999999", {3}},
        {"+1.49999999999999999999", {1}},
        {"2147483647.4999999999", {longMax}},
        {"", {0, notANumber}},
        {"abc", {0, notANumber}},
        {"12abc", {0, notANumber}},
        {"1,000", {0, notANumber}},
        {"0x1F", {0, notANumber}},
        {"inf", {0, notANumber}},
        {"2147483648", {0, outOfRange}},
        {"1e400", {0, outOfRange}},
        {"1e-400", {0}},
        {longTexts().digits, {0, outOfRange}},
    };
    for (const LongCase& c : strictLongs) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }

    constexpr ByteCase strictBytes[] = {
        {"255", {255}},           {"-0.4", {0}},           {"255.49999999999999", {255}},
        {"256", {0, outOfRange}}, {"-1", {0, outOfRange}},
    };
    for (const ByteCase& c : strictBytes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictByte(c.text), c.expected);
    }

    const LongCase lenientLongs[] = {
        {"12abc", {12}},
        {"abc", {0}},
        {"", {0}},
        {"  7 apples", {7}},
        {"2.5", {2}},
        {"3.5", {4}},
        {"1,000", {1}},
        {"1e3x", {1000}},
        {"1e", {1}},
        {"0x1p3", {0}},
        {"inf", {0}},
        {"-", {0}},
        {"3.49999999999999999", {4}},
        {"1e400", {0, outOfRange}},
        {"2147483648", {0, outOfRange}},
        {"1e-400", {0}},
        {longTexts().digits, {0, outOfRange}},
    };
    for (const LongCase& c : lenientLongs) {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(valuetext::readLenientLong(c.text), c.expected);
    }

    constexpr ByteCase lenientBytes[] = {
        {"-0.4", {0}},
        {"255.5", {0, outOfRange}},
        {"300", {0, outOfRange}},
    };
    for (const ByteCase& c : lenientBytes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readLenientByte(c.text), c.expected);
    }

    constexpr TextCase decimals[] = {{-1, "-1"}, {0, "0"}, {255, "255"}, {longMin, "-2147483648"}};
    for (const TextCase& c : decimals) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(valuetext::decimalText(c.value).view(), c.text);
    }

    constexpr TextCase hexes[] = {{0, "0"}, {255, "FF"}, {564512345, "21A5C659"}, {-1, "FFFFFFFF"}};
    for (const TextCase& c : hexes) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(valuetext::hexText(c.value).view(), c.text);
    }

    constexpr TextCase twoDigitHexes[] = {{0, "00"}, {5, "05"}, {198, "C6"}};
    for (const TextCase& c : twoDigitHexes) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(valuetext::twoDigitHexText(static_cast<std::uint8_t>(c.value)).view(), c.text);
    }

    constexpr TextCase eightDigitHexes[] = {
        {0, "0x00000000"}, {255, "0x000000FF"}, {-1, "0xFFFFFFFF"}, {longMin, "0x80000000"}};
    for (const TextCase& c : eightDigitHexes) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(valuetext::eightDigitHexText(c.value).view(), c.text);
    }
}

TEST(StrictLong, RangeLimits) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const Case cases[] = {
        {"2147483647", {longMax}},
        {"-2147483648", {longMin}},
        {"2147483648", {0, outOfRange}},
        {"-2147483649", {0, outOfRange}},
        {"4294967296", {0, outOfRange}},           // 2^32: would wrap to 0
        {"4294967338", {0, outOfRange}},           // 2^32 + 42: would wrap to 42
        {"18446744073709551658", {0, outOfRange}}, // 2^64 + 42: would wrap to 42
        {"-4294967295", {0, outOfRange}},
        {"99999999999999999999", {0, outOfRange}},
        // Rounded first, range checked after.
        {"2147483647.4", {longMax}},
        {"2147483647.5", {0, outOfRange}},
        {"2147483646.5", {2147483646}},
        {"-2147483648.5", {longMin}},
        {"-2147483648.6", {0, outOfRange}},
        {"-2147483647.5", {longMin}},
        {"-2147483648.4", {longMin}},
        // Below ...7.5 as written, though its nearest double is ...7.5 itself.
        {"2147483647.4999999999", {longMax}},
        {"2147483647.5000000000", {0, outOfRange}},
        {"2147483647.5000000001", {0, outOfRange}},
        {"-2147483648.4999999999999999999", {longMin}},
        {"-2147483648.5000000000000000001", {0, outOfRange}},
        {"2.147483647e9", {longMax}},
        {"2.147483648e9", {0, outOfRange}},
        {"-2.147483648e9", {longMin}},
        {"21474836470e-1", {longMax}},
        {"0.2147483648e10", {0, outOfRange}},
        {"1e400", {0, outOfRange}},
        {"-1e400", {0, outOfRange}},
        {"1e-400", {0}},
        {"-1e-400", {0}},
        {"1.7976931348623157e308", {0, outOfRange}},
        {"4.9e-324", {0}},
        {"1e99999999999999999999999", {0, outOfRange}},
        {"1e-99999999999999999999999", {0}},
        // Zero stays zero whatever its exponent.
        {"0e400", {0}},
        {"0e99999999999999999999999", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }
}

TEST(StrictLong, HalfwayGoesToEven) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const Case cases[] = {
        {"0.5", {0}},
        {"1.5", {2}},
        {"2.5", {2}},
        {"4.5", {4}},
        {"5.5", {6}},
        {"-0.5", {0}},
        {"-1.5", {-2}},
        {"-2.5", {-2}},
        {"-3.5", {-4}},
        {"0.4999", {0}},
        {"0.5000001", {1}},
        {"-0.5000001", {-1}},
        {"-0.4999", {0}},
        {"1.4999", {1}},
        {"15e-1", {2}},
        {"25e-1", {2}},
        {"0.05e1", {0}},
        // As written, not as the nearest double (which is 3.5 itself).
        {"3.49999999999999999", {3}},
        {"+1.49999999999999999999", {1}},
        {"-3.49999999999999999", {-3}},
        {"2.50000000000000000001", {3}},
        {"-2.50000000000000000001", {-3}},
        {"0.50000000000000000000000000000000000000001", {1}},
        {"0.49999999999999999999999999999999999999999", {0}},
        {"1.50000000000000000000000000000000000000000", {2}},
        // An exponent only moves the point.
        {"34.9999999999999999e-1", {3}},
        {"0.0349999999999999999e2", {3}},
        {"349999999999999999e-17", {3}},
        {"0.000000000000000000025e20", {2}},
        {"0.000000000000000000035e20", {4}},
        {"25000000000000000000001e-22", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }
}

TEST(StrictLong, BlanksAndSigns) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const Case cases[] = {
        {" 42", {42}},
        {"42 ", {42}},
        {"\t42\t", {42}},
        {" \t 42 \t ", {42}},
        {" -42 ", {-42}},
        {"", {0, notANumber}},
        {" ", {0, notANumber}},
        {"\t", {0, notANumber}},
        {"   \t  ", {0, notANumber}},
        // Only spaces and tabs are blanks.
        {"\n42", {0, notANumber}},
        {"42\n", {0, notANumber}},
        {"\r42", {0, notANumber}},
        {"\v42", {0, notANumber}},
        {"\f42", {0, notANumber}},
        {"\xC2\xA0"
         "42",
         {0, notANumber}}, // no-break space
        {"4 2", {0, notANumber}},
        {"+7", {7}},
        {"-7", {-7}},
        {"+0", {0}},
        {"-0", {0}},
        {"+.5", {0}},
        {"-.5", {0}},
        {"+", {0, notANumber}},
        {"-", {0, notANumber}},
        {" - ", {0, notANumber}},
        {"--5", {0, notANumber}},
        {"++5", {0, notANumber}},
        {"+-5", {0, notANumber}},
        {"-+5", {0, notANumber}},
        {"- 5", {0, notANumber}},
        {"+ 5", {0, notANumber}},
        {"5-", {0, notANumber}},
        {"5+", {0, notANumber}},
        {"\xE2\x88\x92"
         "5",
         {0, notANumber}}, // U+2212 minus sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }
}

TEST(StrictLong, MantissaAndExponentForms) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const Case cases[] = {
        {"1e3", {1000}},
        {"1E3", {1000}},
        {"1E+3", {1000}},
        {"1e-3", {0}},
        {"2.5e0", {2}},
        {"1.e2", {100}},
        {".5e1", {5}},
        {"5.", {5}},
        {".5", {0}},
        {".6", {1}},
        {"007", {7}},
        {"1e0009", {1000000000}},
        {"12e-1", {1}},
        {"1.5E1", {15}},
        {"1e", {0, notANumber}},
        {"1e+", {0, notANumber}},
        {"1e-", {0, notANumber}},
        {"1E", {0, notANumber}},
        {".", {0, notANumber}},
        {"-.", {0, notANumber}},
        {".e1", {0, notANumber}},
        {"e3", {0, notANumber}},
        {"1.5.3", {0, notANumber}},
        {"1..5", {0, notANumber}},
        {"1ee3", {0, notANumber}},
        {"1e3.5", {0, notANumber}},
        {"1e+-3", {0, notANumber}},
        {"1e 3", {0, notANumber}},
        {"1 e3", {0, notANumber}},
        {"1d3", {0, notANumber}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }
}

TEST(StrictLong, TextsThatAreNotNumbers) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const Case cases[] = {
        {"abc", {0, notANumber}},
        {"1 000", {0, notANumber}},
        {"1,5", {0, notANumber}},
        {"1,000", {0, notANumber}},
        {"1'000", {0, notANumber}},
        {"0x10", {0, notANumber}},
        {"0X1F", {0, notANumber}},
        {"0x1p3", {0, notANumber}},
        {"0b101", {0, notANumber}},
        {"&H1F", {0, notANumber}},
        {"inf", {0, notANumber}},
        {"-inf", {0, notANumber}},
        {"+inf", {0, notANumber}},
        {"INF", {0, notANumber}},
        {"infinity", {0, notANumber}},
        {"Infinity", {0, notANumber}},
        {"nan", {0, notANumber}},
        {"NaN", {0, notANumber}},
        {"-nan", {0, notANumber}},
        {"nan(1)", {0, notANumber}},
        {"\xD9\xA1\xD9\xA2", {0, notANumber}},         // Arabic-Indic digits one and two
        {"\xEF\xBC\x91\xEF\xBC\x92", {0, notANumber}}, // full-width digits one and two
        {"1\xD9\xA2", {0, notANumber}},
        {"\xFF", {0, notANumber}},
        {"12\0"sv, {0, notANumber}},
        {"\0"
         "12"sv,
         {0, notANumber}},
        {"1\0"
         "2"sv,
         {0, notANumber}},
        {"\0"sv, {0, notANumber}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }
}

TEST(StrictLong, RunsOfDigits) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const Case cases[] = {
        {"1234567", {1234567}},
        {"12345678", {12345678}},
        {"98765432", {98765432}},
        {"90817263", {90817263}},
        {"123456789", {123456789}},
        {"1234567890", {1234567890}},
        {"-1234567890", {-1234567890}},
        {"00000000", {0}},
        {"0000000000000007", {7}},
        {"000000000000000042", {42}},  // 18 digits
        {"0000000000000000042", {42}}, // 19 digits
        {"0000000100000000", {100000000}},
        {"0000000112345678", {112345678}},
        {"0000000002147483647", {longMax}},
        {"-0000000002147483648", {longMin}},
        // A view that ends inside a longer text ends the number there.
        {"12345678"sv.substr(0, 7), {1234567}},
        {"123456789"sv.substr(0, 8), {12345678}},
        {"1234567x"sv.substr(0, 7), {1234567}},
        {"0000000002147483648", {0, outOfRange}},
        {"123456789012345678", {0, outOfRange}},
        {"12345678.5", {12345678}},
        {"12345679.5", {12345680}},
        // Characters just outside "0" to "9", and one that carries when 6 is added.
        {"1234567:", {0, notANumber}},
        {"123/5678", {0, notANumber}},
        {"1234567\xFA", {0, notANumber}},
        {"\xFA"
         "1234567",
         {0, notANumber}},
        {"1234\xC0"
         "567"sv,
         {0, notANumber}},
        {"123\xFA"
         "4567"sv,
         {0, notANumber}},
        {"1234\0"
         "567"sv,
         {0, notANumber}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }
}

TEST(StrictLong, VeryLongTexts) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const LongTexts& t = longTexts();
    const Case cases[] = {
        {t.digits, {0, outOfRange}},
        {t.negativeDigits, {0, outOfRange}},
        {t.digitsThenWord, {0, notANumber}},
        {t.zerosThenFive, {5}},
        {t.zerosThenAboveMax, {0, outOfRange}},
        {t.zerosThenMax, {longMax}},
        {t.tinyFraction, {0}},
        {t.fours, {0}},
        {t.halfWithZeros, {2}},
        {t.justAboveHalf, {1}},
        {t.fractionWithExponent, {5}},
        {t.blanksThenSeven, {7}},
        {t.sevenThenBlanks, {7}},
        {t.longExponent, {0, outOfRange}},
        {t.longNegativeExponent, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }
}

TEST(StrictByte, RangeRoundingAndGrammar) {
    struct Case {
        std::string_view text;
        ByteReading expected;
    };
    const LongTexts& t = longTexts();
    const Case cases[] = {
        {"0", {0}},
        {"255", {255}},
        {"+255", {255}},
        {" 128 ", {128}},
        {"256", {0, outOfRange}},
        {"-1", {0, outOfRange}},
        {"-256", {0, outOfRange}},
        {"65535", {0, outOfRange}},
        {"4294967295", {0, outOfRange}}, // would wrap to 255
        {"4294967551", {0, outOfRange}}, // 2^32 + 255
        {"2147483648", {0, outOfRange}},
        {"-0", {0}},
        {"-0.4", {0}},
        {"-0.5", {0}},
        {"-0.50001", {0, outOfRange}},
        {"-1e-400", {0}},
        {"0.5", {0}},
        {"1.5", {2}},
        {"254.5", {254}},
        {"255.4", {255}},
        {"255.5", {0, outOfRange}},
        {"255.49999999999999", {255}},
        {"255.4999999999999999999999", {255}},
        {"255.5000000000000000000001", {0, outOfRange}},
        {"254.50000000000000000000001", {255}},
        {"-0.49999999999999999999", {0}},
        {"-0.50000000000000000001", {0, outOfRange}},
        {"1e2", {100}},
        {"2.55e2", {255}},
        {"2.56e2", {0, outOfRange}},
        {"1e400", {0, outOfRange}},
        {"-1e400", {0, outOfRange}},
        {"1e-400", {0}},
        {"", {0, notANumber}},
        {"   ", {0, notANumber}},
        {"abc", {0, notANumber}},
        {"12abc", {0, notANumber}},
        {"0xFF", {0, notANumber}},
        {"inf", {0, notANumber}},
        {"nan", {0, notANumber}},
        {".", {0, notANumber}},
        {"-", {0, notANumber}},
        {"1e", {0, notANumber}},
        {"\xD9\xA1\xD9\xA2", {0, notANumber}},
        {"1\0"sv, {0, notANumber}},
        {t.digits, {0, outOfRange}},
        {t.zerosThenFive, {5}},
        {t.tinyFraction, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictByte(c.text), c.expected);
    }
}

TEST(LenientLong, ReadsTheLeadingNumber) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const Case cases[] = {
        {"42", {42}},
        {"  7 apples", {7}},
        {"\t-7\t", {-7}},
        {"1 000", {1}},
        {"1,5", {1}},
        {"1,000", {1}},
        {"5-3", {5}},
        {"7\n", {7}},
        {"1.5.3", {2}},
        {"1..5", {1}},
        {"1e", {1}},
        {"1e+", {1}},
        {"1e-", {1}},
        {"1ee3", {1}},
        {"1e 3", {1}},
        {"1e3", {1000}},
        {"1E+3", {1000}},
        {"1e3x", {1000}},
        {"1e3.5", {1000}},
        {"2.5e0", {2}},
        {"1.e2", {100}},
        {".5e1", {5}},
        {"0x10", {0}},
        {"0x1p3", {0}},
        {"12\0"sv, {12}},
        {"1\0"
         "2"sv,
         {1}},
        {"1\xD9\xA2", {1}},
        {"12\xEF\xBC\x91", {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readLenientLong(c.text), c.expected);
    }
}

TEST(LenientLong, RunsOfDigitsStopAtTheFirstOtherCharacter) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const Case cases[] = {
        {"12345678", {12345678}},
        {"123456789", {123456789}},
        {"12345678x", {12345678}},
        {"12345678"sv.substr(0, 7), {1234567}},
        {"123456789"sv.substr(0, 8), {12345678}},
        {"1234567:9", {1234567}},
        {"123/5678", {123}},
        {"1234567\xFA", {1234567}},
        {"1234\xC0"
         "5678"sv,
         {1234}},
        {"123\xFA"
         "45678"sv,
         {123}},
        {"1\xD9\xA2"
         "3456789"sv,
         {1}},
        {"1234\0"
         "5678"sv,
         {1234}},
        {"12345678 12345678", {12345678}},
        {"2147483647999999", {0, outOfRange}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readLenientLong(c.text), c.expected);
    }
}

TEST(LenientLong, TextsThatDoNotBeginWithANumberReadAsZero) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const Case cases[] = {
        {"", {0}},
        {" ", {0}},
        {"   \t  ", {0}},
        {"abc", {0}},
        {".", {0}},
        {".e1", {0}},
        {"e3", {0}},
        {"+", {0}},
        {"-", {0}},
        {"--5", {0}},
        {"- 5", {0}},
        {"+-5", {0}},
        {"\n7", {0}},
        {"\xC2\xA0"
         "7",
         {0}},
        {"inf", {0}},
        {"-inf", {0}},
        {"nan", {0}},
        {"infinity", {0}},
        {"&H1F", {0}},
        {"\xD9\xA1\xD9\xA2", {0}},
        {"\xEF\xBC\x91\xEF\xBC\x92", {0}},
        {"\xE2\x88\x92"
         "5",
         {0}},
        {"\0"
         "12"sv,
         {0}},
        {"\0"sv, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readLenientLong(c.text), c.expected);
    }
}

TEST(LenientLong, RangeLimitsAndRounding) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    const LongTexts& t = longTexts();
    const Case cases[] = {
        {"2147483647", {longMax}},
        {"-2147483648", {longMin}},
        {"2147483648", {0, outOfRange}},
        {"-2147483649", {0, outOfRange}},
        {"2147483648abc", {0, outOfRange}},
        {"4294967296", {0, outOfRange}},
        {"2147483647.4", {longMax}},
        {"2147483647.5", {0, outOfRange}},
        {"-2147483648.5", {longMin}},
        {"-2147483648.6", {0, outOfRange}},
        {"0.5", {0}},
        {"1.5", {2}},
        {"-0.5", {0}},
        {"-1.5", {-2}},
        {"2.5x", {2}},
        {"3.49999999999999999", {4}},
        {"1e400", {0, outOfRange}},
        {"-1e400", {0, outOfRange}},
        {"1e400x", {0, outOfRange}},
        {"1e-400", {0}},
        {"0e400", {0}},
        {t.digits, {0, outOfRange}},
        {t.negativeDigits, {0, outOfRange}},
        {t.digitsThenWord, {0, outOfRange}},
        {t.zerosThenFive, {5}},
        {t.zerosThenMax, {longMax}},
        {t.zerosThenAboveMax, {0, outOfRange}},
        {t.tinyFraction, {0}},
        {t.halfWithZeros, {2}},
        {t.justAboveHalf, {0}},
        {t.fractionWithExponent, {5}},
        {t.blanksThenSeven, {7}},
        {t.longExponent, {0, outOfRange}},
        {t.longNegativeExponent, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readLenientLong(c.text), c.expected);
    }
}

TEST(LenientByte, RangeRoundingAndGrammar) {
    struct Case {
        std::string_view text;
        ByteReading expected;
    };
    const LongTexts& t = longTexts();
    const Case cases[] = {
        {"0", {0}},
        {"255", {255}},
        {"255abc", {255}},
        {" 12 eggs", {12}},
        {"254.5", {254}},
        {"255.4", {255}},
        {"255.5", {0, outOfRange}},
        {"256", {0, outOfRange}},
        {"300", {0, outOfRange}},
        {"4294967295", {0, outOfRange}},
        {"-1", {0, outOfRange}},
        {"-0", {0}},
        {"-0.4", {0}},
        {"-0.5", {0}},
        {"-0.6", {0, outOfRange}},
        {"1e2x", {100}},
        {"1e", {1}},
        {"1e400", {0, outOfRange}},
        {"-1e400", {0, outOfRange}},
        {"1e-400", {0}},
        {"", {0}},
        {"  ", {0}},
        {"abc", {0}},
        {"-", {0}},
        {"--1", {0}},
        {"0x1p3", {0}},
        {"inf", {0}},
        {"\xD9\xA1\xD9\xA2", {0}},
        {"7\0"sv, {7}},
        {t.digits, {0, outOfRange}},
        {t.zerosThenFive, {5}},
        {t.tinyFraction, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readLenientByte(c.text), c.expected);
    }
}

TEST(DecimalText, SignAndDigits) {
    struct Case {
        std::int32_t value;
        std::string_view text;
    };
    constexpr Case cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {9, "9"},
        {10, "10"},
        {-10, "-10"},
        {100, "100"},
        {255, "255"},
        {564512345, "564512345"},
        {1000000000, "1000000000"},
        {longMax, "2147483647"},
        {-2147483647, "-2147483647"},
        {longMin, "-2147483648"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(valuetext::decimalText(c.value).view(), c.text);
        // What is written reads back as the same Long.
        EXPECT_EQ(valuetext::readStrictLong(valuetext::decimalText(c.value)), LongReading{c.value});
    }
}

TEST(HexText, UppercaseWithoutLeadingZeros) {
    struct Case {
        std::int32_t value;
        std::string_view text;
    };
    constexpr Case cases[] = {
        {0, "0"},
        {1, "1"},
        {9, "9"},
        {10, "A"},
        {15, "F"},
        {16, "10"},
        {255, "FF"},
        {256, "100"},
        {4096, "1000"},
        {0xABCDEF, "ABCDEF"},
        {0x0FFFFFFF, "FFFFFFF"},
        {0x10000000, "10000000"},
        {564512345, "21A5C659"},
        {longMax, "7FFFFFFF"},
        {-1, "FFFFFFFF"},
        {-16, "FFFFFFF0"},
        {-256, "FFFFFF00"},
        {longMin, "80000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(valuetext::hexText(c.value).view(), c.text);
    }
}

TEST(TwoDigitHexText, AlwaysTwoDigits) {
    struct Case {
        std::uint8_t value;
        std::string_view text;
    };
    constexpr Case cases[] = {
        {0, "00"},   {1, "01"},   {9, "09"},   {10, "0A"},  {15, "0F"},  {16, "10"},
        {127, "7F"}, {128, "80"}, {160, "A0"}, {171, "AB"}, {198, "C6"}, {255, "FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        EXPECT_EQ(valuetext::twoDigitHexText(c.value).view(), c.text);
    }
}

TEST(EightDigitHexText, PrefixAndEightDigits) {
    struct Case {
        std::int32_t value;
        std::string_view text;
    };
    constexpr Case cases[] = {
        {0, "0x00000000"},          {1, "0x00000001"},         {10, "0x0000000A"},
        {255, "0x000000FF"},        {256, "0x00000100"},       {0x0ABCDEF0, "0x0ABCDEF0"},
        {0x12345678, "0x12345678"}, {564512345, "0x21A5C659"}, {longMax, "0x7FFFFFFF"},
        {-1, "0xFFFFFFFF"},         {-16, "0xFFFFFFF0"},       {longMin, "0x80000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(valuetext::eightDigitHexText(c.value).view(), c.text);
    }
}

// Texts on both sides of every place where the number of digits or the size of the exponent
// changes how a reading reaches its double, checked against the rounding contract.
TEST(Readings, AgreeAcrossDigitAndExponentSizes) {
    struct Case {
        std::string_view text;
        LongReading strictLong;
        LongReading lenientLong;
        ByteReading strictByte;
    };
    const Case cases[] = {
        {"9999999999999999999", {0, outOfRange}, {0, outOfRange}, {0, outOfRange}},
        {"18446744073709551616", {0, outOfRange}, {0, outOfRange}, {0, outOfRange}},
        {"1844674407370955161e-18", {2}, {2}, {2}},
        {"18446744073709551615e-19", {2}, {2}, {2}},
        {"10000000000000000000e-19", {1}, {1}, {1}},
        {"2147483647.000000000", {longMax}, {longMax}, {0, outOfRange}},
        {"2147483646.50000000", {2147483646}, {2147483646}, {0, outOfRange}},
        {"2147483645.5", {2147483646}, {2147483646}, {0, outOfRange}},
        {"4503599627370497e-15", {5}, {5}, {5}},
        {"9007199254740993e-15", {9}, {9}, {9}},
        {"2.555e2", {256}, {256}, {0, outOfRange}},
        {"25.45e1", {254}, {254}, {254}},
        {"5e-22", {0}, {0}, {0}},
        {"5e-23", {0}, {0}, {0}},
        {"1e10", {0, outOfRange}, {0, outOfRange}, {0, outOfRange}},
        {"1e11", {0, outOfRange}, {0, outOfRange}, {0, outOfRange}},
        {"0.00000000001e11", {1}, {1}, {1}},
        {"100000000000e-11", {1}, {1}, {1}},
        {"1e1000001", {0, outOfRange}, {0, outOfRange}, {0, outOfRange}},
        {"0.5e-1000001", {0}, {0}, {0}},
        {"-0.5e0", {0}, {0}, {0}},
        {"2147483646.500001", {longMax}, {longMax}, {0, outOfRange}},
        // Above the half as written; its nearest double is 2147483646.5 itself, which goes to
        // the even neighbour.
        {"2147483646.5000001", {longMax}, {2147483646}, {0, outOfRange}},
        {"3.49999999999999999", {3}, {4}, {3}},
        {"255.49999999999999", {255}, {256}, {255}},
        {"0.50000000000000000001", {1}, {0}, {1}},
        {"2.50000000000000000001", {3}, {2}, {3}},
        {"1.49999999999999999999", {1}, {2}, {1}},
        {"-0.50000000000000000001", {-1}, {0}, {0, outOfRange}},
        {"0.0999999999999999999999e1", {1}, {1}, {1}},
        // Decided by the whole part or the place of the point, before any double is made.
        {"2147483648.4", {0, outOfRange}, {0, outOfRange}, {0, outOfRange}},
        {"-2147483648.4", {longMin}, {longMin}, {0, outOfRange}},
        {"-2147483649.4", {0, outOfRange}, {0, outOfRange}, {0, outOfRange}},
        {"256.4999999999999999999999", {256}, {256}, {0, outOfRange}},
        {"-1.4", {-1}, {-1}, {0, outOfRange}},
        {"9999999999.99999904632568359375000000001",
         {0, outOfRange},
         {0, outOfRange},
         {0, outOfRange}},
        {"0.09999999999999999999999999999", {0}, {0}, {0}},
        {"2.4703282292062327208828439643411e-324", {0}, {0}, {0}},
        {"2.225073858507201136057409796709131e-308", {0}, {0}, {0}},
        {"1.7976931348623158079372897140530e+308",
         {0, outOfRange},
         {0, outOfRange},
         {0, outOfRange}},
        {"0.00000000000000000000000000000035e31", {4}, {4}, {4}},
        {"0.500000000000001", {1}, {1}, {1}},
        {"0.5000000000000001", {1}, {1}, {1}},
        {"0.0000000000000005", {0}, {0}, {0}},
        {"2.50000000000000", {2}, {2}, {2}},
        {"2.500000000000000", {2}, {2}, {2}},
        {"-2.50000000000000", {-2}, {-2}, {0, outOfRange}},
        {"1.5000000000000000", {2}, {2}, {2}},
        {"1e11x", {0, notANumber}, {0, outOfRange}, {0, notANumber}},
        {"5e-23x", {0, notANumber}, {0}, {0, notANumber}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.strictLong);
        EXPECT_EQ(valuetext::readLenientLong(c.text), c.lenientLong);
        EXPECT_EQ(valuetext::readStrictByte(c.text), c.strictByte);
    }
}

} // namespace
