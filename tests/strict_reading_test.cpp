/*
 * Holds readStrictLong and readStrictByte to exact results: apart from blanks at its ends, the
 * text must be one decimal number, which is rounded half to even and only then checked against the
 * range. Each test is a table of texts with the reading expected for each, run through a loop that
 * names the failing text. The long reading is covered by limits, ties, blanks and signs, number
 * forms, refused spellings, runs of digits and very long texts; the byte reading goes through the
 * same ground in one table.
 */
#include "ValueTextCases.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

// The strict reading of the two split buttons: the whole text one number.

namespace {

using namespace std::string_view_literals;
using namespace valuetextcases;
using valuetext::ReadError;
using valuetext::Reading;
using enum valuetext::ReadError;

TEST(StrictLong, RangeLimits) {
    struct Case {
        std::string_view text;
        // A refusal is written as the value 0 with its error; a row with a value alone leaves the
        // error at its default.
        LongReading expected;
    };
    // The size of the digits or of the exponent alone decides nothing. 21474836470e-1 has digits
    // beyond the range yet is longMax, an exponent too long for an integer type still makes a
    // well-formed number, and a zero mantissa gives 0 even with an exponent that would put other
    // numbers out of range.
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
        // The rows share one expectation, so the text is what tells a failing row from the others.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valuetext::readStrictLong(c.text), c.expected);
    }
}

// A tie takes the even neighbour for both signs: 2.5 gives 2, 5.5 gives 6 and -3.5 gives -4. A
// nonzero digit far behind the half still breaks the tie, so 2.50000000000000000001 gives 3. A
// double cannot hold that digit, so converting to double first and rounding after would give 2.
TEST(StrictLong, HalfwayGoesToEven) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    // In the exponent rows the point has to be moved before the half is judged:
    // 349999999999999999e-17 is 3.49999999999999999 and gives 3, while 0.000000000000000000025e20
    // is exactly 2.5, a tie, and gives 2.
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

// Blanks are dropped at the two ends only, and a text of nothing but blanks is refused like an
// empty one. One sign may stand directly before the digits or the point: "- 5" and "--5" are
// refused, while "-.5" is read and, being a tie, gives 0.
TEST(StrictLong, BlanksAndSigns) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    // The literals with the no-break space and U+2212 are split because a hex escape would take in
    // the digit that follows it.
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

// Digits may be missing on one side of the point but not on both, and an exponent needs at least
// one digit: "5." and ".5" are numbers, "." and "1e+" are not. Leading zeros add nothing in either
// part, so 007 is 7 and 1e0009 is 1000000000, which still fits.
TEST(StrictLong, MantissaAndExponentForms) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    // Small results go through the same rounding: .5 is a tie and gives 0, .6 gives 1, 2.5e0 gives
    // 2, and 12e-1 is 1.2 and gives 1.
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

// Forms that other number readers may take, such as hexadecimal, infinities, NaN and grouped
// thousands, are refused whole. The reading does not stop at the first odd character and keep what
// came before: "1,5" is not 1 and "0x10" is not 0.
TEST(StrictLong, TextsThatAreNotNumbers) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    // The sv suffix keeps the NULs in the text. A view made from the plain literal "12\0" would
    // end at the NUL and read as 12; with the suffix it has three characters and must be refused.
    // "\0" and "12" are separate literals because "\012" is one octal escape, a newline.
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

// The result must not depend on how many digits a reader takes at a time, so runs shorter than,
// equal to and longer than eight characters are here, with odd characters at the start, in the
// middle and at the end of a run.
TEST(StrictLong, RunsOfDigits) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    // Leading zeros do not count towards the size: 0000000002147483647 is longMax and the next
    // number up is refused. In "1234\0" "567" the split matters, since "\056" would be read as an
    // octal escape for a point and the text would become 1234.7, a valid number.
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

// Length by itself is no reason to refuse a text. The row digitsThenWord expects notANumber where
// digits expects outOfRange, so bad form wins over size, and a text has to be read to its end
// before it can be called too large.
TEST(StrictLong, VeryLongTexts) {
    struct Case {
        std::string_view text;
        LongReading expected;
    };
    // Held by reference through the loop because the rows only view these texts.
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

// The range is 0 to 255 and applies after rounding. At the bottom -0.5 is a tie, gives 0 and is
// accepted, while -0.50001 rounds to -1 and is refused; at the top 254.5 goes to the even 254,
// while 255.5 goes to 256 and is refused.
TEST(StrictByte, RangeRoundingAndGrammar) {
    struct Case {
        std::string_view text;
        ByteReading expected;
    };
    const LongTexts& t = longTexts();
    // A minus sign alone does not refuse a text, as -0 and -1e-400 give 0. Keeping only the low
    // eight bits would turn -256 into 0 and -1 or 65535 into 255, so these rows show that the full
    // value is compared with the range.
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

} // namespace
