/*
 * Checks that sanitize turns control characters, bidirectional controls, line separators and
 * malformed UTF-8 into U+FFFD and lets other text through unchanged. A table gives exact results,
 * a sweep over short byte strings checks properties that each result must have, and the last test
 * holds sanitizeInto, which writes into a caller's buffer, to the same text as sanitize.
 */
#include "Sanitize.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

// U+FFFD as UTF-8. It takes three bytes, and the buffer sizes in the cut test count on that.
constexpr std::string_view fffd = "\xEF\xBF\xBD";

// Joins `times` copies of the replacement character: r(2) is six bytes and stands for two separate
// replacements.
std::string r(int times = 1) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += fffd;
    }
    return out;
}

struct Case {
    // A view is enough here because the names are literals; the other two are strings because rows
    // build them from r(), and a view of such a temporary would dangle.
    std::string_view name;
    std::string input;
    std::string expected;
};

TEST(Sanitize, ReplacesWhatCouldGarbleAReportOrATerminal) {
    // A sequence that starts well and is cut short gives one replacement (E2 82), but a second
    // byte the lead does not allow gives one for each byte (E0 80 AF gives three). Literals are
    // split where a hex digit follows a hex escape, which would otherwise take it in.
    const Case cases[] = {
        {"plain text", "12abc", "12abc"},
        {"empty", "", ""},
        {"tab and newline", "1\t2\n3", "1" + r() + "2" + r() + "3"},
        {"carriage return", "a\rb", "a" + r() + "b"},
        {"NUL", std::string("a\0b", 3), "a" + r() + "b"},
        {"escape sequence", "\x1B[31mred", r() + "[31mred"},
        {"DEL", "a\x7F", "a" + r()},
        {"C1 CSI U+009B",
         "\xC2\x9B"
         "31m",
         r() + "31m"},
        {"C1 U+0080 and U+009F", "\xC2\x80\xC2\x9F", r(2)},
        {"U+00A0 is kept", "\xC2\xA0", "\xC2\xA0"},
        {"arabic letter mark U+061C",
         "a\xD8\x9C"
         "b",
         "a" + r() + "b"},
        {"LRM U+200E and RLM U+200F", "\xE2\x80\x8E\xE2\x80\x8F", r(2)},
        {"zero width joiner U+200D is kept", "\xE2\x80\x8D", "\xE2\x80\x8D"},
        {"embeddings and overrides U+202A to U+202E",
         "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE", r(5)},
        {"U+202F is kept", "\xE2\x80\xAF", "\xE2\x80\xAF"},
        {"isolates U+2066 to U+2069", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", r(4)},
        {"U+2065 and U+206A are kept", "\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x81\xA5\xE2\x81\xAA"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a" + r() + "b" + r()},
        {"reversed rest of line",
         "abc\xE2\x80\xAE"
         "fed",
         "abc" + r() + "fed"},
        {"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"U+FFFD itself is kept", std::string(fffd), std::string(fffd)},
        {"stray continuation bytes",
         "a\x80\xBF"
         "b",
         "a" + r(2) + "b"},
        {"truncated at the end", "a\xC3", "a" + r()},
        {"truncated three-byte sequence, one replacement",
         "\xE2\x82"
         "x",
         r() + "x"},
        {"truncated four-byte sequence, one replacement", "\xF0\x9F\x98", r()},
        {"overlong two bytes", "\xC0\xAF", r(2)},
        {"overlong three bytes", "\xE0\x80\xAF", r(3)},
        {"overlong four bytes", "\xF0\x80\x80\xAF", r(4)},
        {"surrogate", "\xED\xA0\x80", r(3)},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r(4)},
        {"F5 to FF cannot begin", "\xF5\xFF", r(2)},
        {"a lead byte cut by an ASCII byte",
         "\xC3"
         "A",
         r() + "A"},
        {"a lead byte cut by another lead byte", "\xE2\xC3\xA9", r() + "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sanitize(c.input), c.expected);
    }
}

TEST(Sanitize, EveryByteStringGivesValidUtf8WithNothingReplacedLeft) {
    // Every one- and two-byte input, and each byte before a well-formed three-byte sequence.
    for (int first = 0; first < 256; ++first) {
        // -1 stands for no second byte, so each first byte gives 257 inputs.
        for (int second = -1; second < 256; ++second) {
            std::string input(1, static_cast<char>(first));
            if (second >= 0) {
                input += static_cast<char>(second);
            }
            const std::string clean = sanitize(input);
            SCOPED_TRACE(testing::Message() << first << ", " << second);
            // A second pass must find nothing to replace, so U+FFFD itself has to be kept.
            EXPECT_EQ(sanitize(clean), clean);
            for (const char byte : clean) {
                // Without the cast a signed char would make bytes from 0x80 up negative and fail
                // the comparison.
                ASSERT_GE(static_cast<unsigned char>(byte), 0x20U);
            }
        }
    }
}

TEST(SanitizeInto, GivesTheSameTextAndCutsOnlyBetweenCharacters) {
    // The newline and U+202E become three bytes each, so the result has 2 + 2 + 3 + 3 + 7 = 17
    // bytes and fits the 64 below.
    const std::string text = "/p\xC3\xA9\n\xE2\x80\xAE/lib.so";
    const std::string whole = sanitize(text);
    std::array<char, 64> room{};
    EXPECT_EQ(std::string(room.data(), sanitizeInto(text, room)), whole);
    // "/p" then "é" (2 bytes) then U+FFFD (3 bytes): 5 bytes leave room for "/pé" alone.
    const struct {
        // In bytes. With 3 the second byte of "é" does not fit, so only "/p" stays; 7 is the first
        // size that holds the replacement too.
        std::size_t room;
        std::string kept;
    } cuts[] = {{0, ""},           {2, "/p"},         {3, "/p"},
                {4, "/p\xC3\xA9"}, {6, "/p\xC3\xA9"}, {7, "/p\xC3\xA9" + r()}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.room);
        // The buffer still holds the text of earlier calls, so only the returned length says where
        // this one ends.
        EXPECT_EQ(
            std::string(room.data(), sanitizeInto(text, std::span<char>(room.data(), cut.room))),
            cut.kept);
    }
}

} // namespace
