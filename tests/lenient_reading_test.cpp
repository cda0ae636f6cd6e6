/*
 * Runs tables of texts through readLenientLong and readLenientByte and compares each reading with
 * an expected value and error. The tables cover where the leading number ends, what counts as no
 * number, and how fractions round. Rounding to the nearest whole number, ties to the even one,
 * comes before the range check, so 2147483647.4 fits a Long and 2147483647.5 does not. Text
 * without a leading number gives 0 without an error; a number beyond the type gives 0 with
 * outOfRange.
 */
#include "ValueTextCases.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

// The lenient reading of "Parse Dword": the number the text begins with, or 0.

namespace {

using namespace std::string_view_literals;
using namespace valuetextcases;
using valuetext::ReadError;
using valuetext::Reading;
using enum valuetext::ReadError;

TEST(LenientLong, ReadsTheLeadingNumber) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    // An exponent counts only when digits follow it: "1e3x" gives 1000, but "1e+" and "1e 3" fall
    // back to the 1 before the e. The rows with a NUL need the sv suffix, because a view made from
    // a plain char pointer would end at the NUL. Splitting "1\0" from "2" keeps \02 from being
    // read as one octal escape.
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
        // Puts the text into a failure's message, since all rows of the table fail at the same
        // source line.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readLenientLong(c.text), c.expected);
    }
}

TEST(LenientLong, RunsOfDigitsStopAtTheFirstOtherCharacter) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    // The substr rows leave a digit in memory right after the end of the view, so a reader that
    // ran past it would return 12345678 instead of 1234567. In the last row the whole run of
    // digits counts: it is out of range, not cut to 2147483647.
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
    // A sign must touch its digits, and a newline is not skipped like a space or tab, so "- 5" and
    // "\n7" read as zero although "\t-7\t" reads as -7.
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
    // Rounding can keep a number inside a limit or carry it over: -2147483648.5 ties to the even
    // -2147483648 and fits, while -2147483648.6 becomes -2147483649. 3.49999999999999999 gives 4
    // because its nearest double is 3.5, which then ties to 4. A huge exponent on zero digits, as
    // in 0e400, is still 0.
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

// Next to one half the nearest double, not the digits, decides: a number within half a unit in
// the last place of whole + 1/2 is taken as exactly that, and goes to the even neighbour. At the
// edges of that interval the tie between two doubles goes to the one with the even mantissa,
// which is whole + 1/2 itself.
TEST(LenientLong, NextToOneHalfTheNearestDoubleDecides) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    // Doubles near 2147483646 lie 2^-22 apart, so half a step is 0.00000011920928955078125. The
    // first row sits exactly on that midpoint, is taken as 2147483646.5 and goes to the even
    // 2147483646; the second lies just above it, reaches the next double and rounds up.
    const Case cases[] = {
        {"2147483646.50000011920928955078125", {2147483646}},
        {"2147483646.50000011920928955078126", {2147483647}},
        {"2147483645.49999988079071044921875", {2147483646}},
        {"2147483645.49999988079071044921874", {2147483645}},
        {"-2147483645.49999988079071044921875", {-2147483646}},
        {"2147483647.49999988079071044921875", {0, outOfRange}},
        {"2147483647.49999988079071044921874", {longMax}},
        {"0.500000000000000055511151231257827", {0}},
        {"0.500000000000000055511151231257828", {1}},
        {"5.00000000000000055511151231257827e-1", {0}},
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
    // -0.5 ties to 0 and fits a Byte, but -0.6 rounds to -1 and does not; likewise 255.4 fits and
    // 255.5 becomes 256.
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

} // namespace
