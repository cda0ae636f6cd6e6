/*
 * Runs tables of texts and values through valuetext and compares each result with the one written
 * beside it. The readers turn text into a rounded Long or Byte with an error code: the strict ones
 * refuse text that is not wholly a number, the lenient ones take the number at its front. The
 * writers go the other way, to decimal and hexadecimal text, and one test feeds decimal text back
 * into the strict reader. The loops trace the current row and use EXPECT, so one failing row is
 * named and the rest still run. The tests share no state and can run in any order.
 */
#include "ValueTextCases.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;
using namespace valuetextcases;
using valuetext::ReadError;
using valuetext::Reading;
using enum valuetext::ReadError;

TEST(ValueText, ReplaysTheExamplesOfItsHeader) {
    // Pairs a text with the reading it must give. A row that lists a value alone, such as {42},
    // names no error, while a failure is written as 0 with its reason, such as {0, outOfRange}.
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
    // Digit grouping, a gap after the sign, radix prefixes and names of non-finite values must all
    // fail here, although some C library parsers accept several of them.
    for (const LongCase& c : notNumbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }

    // The rounding contract holds for both readings and both ranges.
    {
        // 1e400 lies beyond the largest double, about 1.8e308. It must be reported as out of range
        // rather than as no number, and the lenient readers report it too instead of falling back
        // to a plain 0.
        SCOPED_TRACE("1e400");
        EXPECT_EQ(valuetext::readStrictLong("1e400"), LongReading({0, outOfRange}));
        EXPECT_EQ(valuetext::readLenientLong("1e400"), LongReading({0, outOfRange}));
        EXPECT_EQ(valuetext::readStrictByte("1e400"), ByteReading({0, outOfRange}));
        EXPECT_EQ(valuetext::readLenientByte("1e400"), ByteReading({0, outOfRange}));
    }
    {
        // 1e-400 lies below the smallest positive double, about 4.9e-324. Vanishing to zero is
        // ordinary rounding, so the value is 0 and no error is expected.
        SCOPED_TRACE("1e-400");
        EXPECT_EQ(valuetext::readStrictLong("1e-400"), LongReading{0});
        EXPECT_EQ(valuetext::readLenientLong("1e-400"), LongReading{0});
        EXPECT_EQ(valuetext::readStrictByte("1e-400"), ByteReading{0});
        EXPECT_EQ(valuetext::readLenientByte("1e-400"), ByteReading{0});
    }

    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The range is
    // judged on the rounded value, so 2147483647.4999999999 still fits as the largest Long while
    // 2147483648 does not. Outer spaces and a plus sign are accepted, but empty text is not a
    // number.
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
        // The trace is cut to 40 characters so that the row from longTexts() does not flood a
        // failure message. Shorter texts, the empty one included, pass through whole because
        // substr stops at the end.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }

    // Rounding comes before the range check here as well: -0.4 becomes 0 and fits, while -1 does
    // not. 255.49999999999999 stays below the half and gives 255.
    constexpr ByteCase strictBytes[] = {
        {"255", {255}},           {"-0.4", {0}},           {"255.49999999999999", {255}},
        {"256", {0, outOfRange}}, {"-1", {0, outOfRange}},
    };
    for (const ByteCase& c : strictBytes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictByte(c.text), c.expected);
    }

    // Reading stops at the first character that cannot continue the number: "1,000" gives 1, "1e"
    // gives 1 because the exponent has no digits, and "0x1P3" in either case of its letters gives
    // the 0 before the x. Text with no number in front gives 0 without an error.
    // 3.49999999999999999 gives 4, unlike the strict 3, because its nearest double is 3.5, which
    // then goes to the even neighbour.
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

    // 255.5 is a tie between 255 and 256 and goes to the even 256, which no longer fits a byte.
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
        // The view is taken and compared within one expression, while the temporary text it comes
        // from is still alive. Keep it that way rather than storing the view.
        EXPECT_EQ(valuetext::decimalText(c.value).view(), c.text);
    }

    // Negative values are written as their 32-bit two's complement pattern, so -1 gives eight F
    // digits and no minus sign.
    constexpr TextCase hexes[] = {{0, "0"}, {255, "FF"}, {564512345, "21A5C659"}, {-1, "FFFFFFFF"}};
    for (const TextCase& c : hexes) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(valuetext::hexText(c.value).view(), c.text);
    }

    // The values are held as 32-bit integers and narrowed in the call below, so a new row must
    // stay within 0 to 255 or the cast would change it.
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

TEST(DecimalText, SignAndDigits) {
    struct Case {
        std::int32_t value;
        std::string_view text;
    };
    // The rows sit where the digit count or the sign changes, such as 9 and 10. The smallest Long
    // matters most: its magnitude, 2147483648, does not fit a signed 32-bit integer, so a writer
    // that simply negated the value would overflow.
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
    // The rows step across powers of 16, where a digit is added: 15 gives "F" and 16 gives "10",
    // 0x0FFFFFFF gives seven digits and 0x10000000 gives eight. Zero keeps its one digit although
    // leading zeros are dropped.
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
    // Both digits are tested around the change from 9 to A and from 0F to 10. From 128 up the top
    // bit is set, so a byte widened as a signed value would come out wrong.
    constexpr Case cases[] = {
        {0, "00"},   {1, "01"},   {9, "09"},   {10, "0A"},  {15, "0F"},  {16, "10"},
        {127, "7F"}, {128, "80"}, {160, "A0"}, {171, "AB"}, {198, "C6"}, {255, "FF"},
    };
    for (const Case& c : cases) {
        // Streamed as it is, a std::uint8_t would appear in the trace as a character, so it is
        // widened to show the number.
        SCOPED_TRACE(static_cast<int>(c.value));
        EXPECT_EQ(valuetext::twoDigitHexText(c.value).view(), c.text);
    }
}

TEST(EightDigitHexText, PrefixAndEightDigits) {
    struct Case {
        std::int32_t value;
        std::string_view text;
    };
    // The padding fills up to eight digits whatever the size: 10 gives seven zeros and an A, and a
    // negative value fills all eight by itself.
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
    // The three expectations are kept apart because one text can give three different results.
    // "-0.50000000000000000001" is -1 for the strict Long, 0 for the lenient Long and out of range
    // for the strict Byte.
    struct Case {
        std::string_view text;
        LongReading strictLong;
        LongReading lenientLong;
        ByteReading strictByte;
    };
    // Several rows straddle limits of the integer and double types: 18446744073709551616 is 2^64,
    // one more than 64 unsigned bits hold, and 9007199254740993 is 2^53 + 1, the first whole
    // number a double cannot hold. Others move the point through the exponent: 2.555e2 is 255.5
    // and goes to 256, while 25.45e1 is 254.5 and goes to 254. Where the strict and lenient Long
    // differ without trailing text, the digits lie so close to a half that the nearest double is
    // the half itself: 0.50000000000000000001 is 1 strictly but 0 leniently.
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
