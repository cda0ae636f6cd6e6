// The pieces of quarnel-check that need no library: SHA-256, the reference rules, the command
// line, how the first counterexamples are kept, the text of a JUnit document, how a report
// file is written, how a worker's other exports are named, and what the progress bar says.
#include "Contract.h"
#include "Junit.h"
#include "Options.h"
#include "Progress.h"
#include "Report.h"
#include "ReportFile.h"
#include "ReportText.h"
#include "Sha256.h"
#include "Tally.h"
#include "TemporaryFolder.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The message is an owning string because some inputs are built by repetition, such as a million
// times 'a'. The digest points to a literal in lowercase hex, which is how ofText and finishHex
// have to write theirs.
struct Digest {
    std::string message;
    const char* sha256;
};

// SHA-256 appends one byte and an 8-byte length, then fills up to a multiple of 64. A message of
// 55 bytes just fits one block (55 + 1 + 8 = 64), while 56 needs a second. 63, 64 and 65 bytes sit
// around the block size itself, and a million bytes are exactly 15625 blocks, so the padding then
// stands in a block of its own.
TEST(Sha256, KnownVectorsAndBlockBoundaries) {
    const std::vector<Digest> digests = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklm"
         "nopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        // Lengths around the 56 bytes after which the length no longer fits the last block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Digest& digest : digests) {
        // The length names the case; tracing the message itself would put a million characters
        // into the log.
        SCOPED_TRACE(digest.message.size());
        EXPECT_EQ(Sha256::ofText(digest.message), digest.sha256);
    }
}

// 1000 bytes are 15 blocks and 40 bytes over. Pieces shorter than a block, exactly a block and one
// byte longer make update start, fill and overrun a partly filled block at many offsets. None of
// this may change the digest that ofText gives for the whole message.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    const std::string message(1000, 'q');
    for (const std::size_t piece : {1U, 7U, 63U, 64U, 65U, 999U}) {
        SCOPED_TRACE(piece);
        Sha256 sha;
        for (std::size_t at = 0; at < message.size(); at += piece) {
            // substr stops at the end of the message, so the last piece may be short: with pieces
            // of 999 bytes the second holds one byte. The part needs a name because the span only
            // points into it and must stay valid while update reads.
            const std::string part = message.substr(at, piece);
            sha.update(std::as_bytes(std::span(part.data(), part.size())));
        }
        EXPECT_EQ(sha.finishHex(), Sha256::ofText(message));
    }
}

// An unreadable file gives an empty optional, not the digest of no bytes, so a caller can tell it
// from a file that is really empty.
TEST(Sha256, AFileThatCannotBeReadHasNoDigest) {
    EXPECT_FALSE(Sha256::ofFile("/nonexistent/libquarnel.so").has_value());
}

// Start and length are whole bytes, so they can go up to 255, far past the 32 bits of the value.
// The field is signed because a selection of all 32 bits can come out negative.
struct FieldCase {
    std::int32_t value;
    std::uint8_t start;
    std::uint8_t length;
    std::int32_t field;
};

// For 564512345 from bit 4, the shift gives 35282021 and its low 20 bits are 679013. A length that
// runs past bit 31 is cut there: -1 from bit 28 with length 255 leaves four ones, 15. The bits
// moved in from above are therefore zeros, not copies of the sign. A start of 32 or more, or a
// length of 0, selects nothing and gives 0.
TEST(ReferenceField, MovesTheSelectedBitsDown) {
    const std::vector<FieldCase> cases = {
        {564512345, 4, 20, 679013},
        {-1, 28, 255, 15},
        {-1, 0, 32, -1},
        {-1, 0, 255, -1},
        {-1, 31, 1, 1},
        {-1, 31, 2, 1},
        {-1, 32, 5, 0},
        {-1, 255, 255, 0},
        {123456, 3, 0, 0},
        {-2147483647 - 1, 31, 1, 1},
        {0x00FF0000, 16, 8, 0xFF},
        {0x00FF0000, 12, 8, 0xF0},
        {564512345, 0, 8, 89},
    };
    for (const FieldCase& c : cases) {
        // std::to_string widens the byte members to int, so the trace shows 28 and 255 as numbers;
        // streamed directly they would appear as characters.
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.start) + " " +
                     std::to_string(c.length));
        EXPECT_EQ(check::referenceField(c.value, c.start, c.length), c.field);
    }
}

TEST(Garbage, KeepsTheBytesAndSetsEveryUpperBitOfEveryPlaceWithinAFewLongs) {
    // A library that reads any one of the 24 bits above a Byte must be caught in a small
    // range, whichever bit and whichever argument it is.
    std::array<std::uint32_t, 4> seen{};
    // Gathers the complements, so a bit set here was 0 in at least one value. Together with seen
    // this shows that each upper bit took both states; garbage that was constantly all ones would
    // pass the check of seen alone.
    std::array<std::uint32_t, 4> clear{};
    for (std::int32_t value = 0; value < 64; ++value) {
        const auto arguments = check::bytesWithGarbage(value);
        for (unsigned i = 0; i < 4; ++i) {
            // The garbage may touch only the 24 bits above the Byte. If the low 8 bits changed
            // too, a correct library would be called with a different Byte from the one its result
            // is judged by.
            EXPECT_EQ(arguments[i] & 0xFFU, check::byteOf(value, i));
            seen[i] |= arguments[i];
            clear[i] |= ~arguments[i];
        }
    }
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The mask leaves out the low 8 bits: they were compared exactly in the loop above, and
        // nothing asks them to take both states.
        EXPECT_EQ(seen[i] & check::upper24, check::upper24);
        EXPECT_EQ(clear[i] & check::upper24, check::upper24);
    }
}

TEST(FieldLongs, HoldTheEdgesOfTheLongRangeAndNoDuplicates) {
    const auto longs = check::fieldLongs();
    const std::vector<std::int32_t> all(longs.begin(), longs.end());
    // The lowest Long is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int,
    // so the literal would take a wider type before the minus applied.
    for (const std::int32_t edge : {0, 1, -1, -2147483647 - 1, 2147483647, 564512345}) {
        EXPECT_NE(std::find(all.begin(), all.end(), edge), all.end()) << edge;
    }
    // Sorting brings equal values next to each other, so adjacent_find reaches the end only when
    // no value occurs twice. A copy is sorted, which leaves the list as fieldLongs gave it.
    std::vector<std::int32_t> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// Taking the vector by value lets a test write its command line as a braced list. The views point
// at string literals, which live as long as the program, so nothing in the result can outlast its
// text.
check::ParsedOptions parse(std::vector<std::string_view> arguments) {
    return check::parseOptions(arguments);
}

TEST(Options, ReadsEveryOption) {
    const auto parsed = parse({"--quarnel", "q.so", "--tlbinf32", "/x/t.so", "--json", "--jobs",
                               "3", "--range", "-5:0x10", "--strict-field", "--time-limit", "0.5",
                               "--examples", "12", "--junit", "out/report.xml"});
    // The options are looked at only when the error is empty; after a refusal their values would
    // say nothing about the parser, so the test stops here.
    ASSERT_EQ(parsed.error, "");
    const check::Options& o = parsed.options;
    EXPECT_EQ(o.quarnelFile, "q.so");
    EXPECT_EQ(o.tlbinf32File, "/x/t.so");
    EXPECT_TRUE(o.json);
    EXPECT_EQ(o.jobs, 3U);
    EXPECT_EQ(o.first, -5);
    EXPECT_EQ(o.last, 16);
    EXPECT_TRUE(o.strictField);
    EXPECT_DOUBLE_EQ(o.timeLimit, 0.5);
    EXPECT_EQ(o.examples, 12U);
    EXPECT_EQ(o.junit, "out/report.xml");
}

// --merge takes the words after it up to the next option, so both file names belong to it and
// --range starts afresh.
TEST(Options, AJoinTakesTheRangeItMustCoverAndWhereToWrite) {
    const auto parsed =
        parse({"--merge", "a.json", "b.json", "--range", "0:99", "--junit", "r.xml", "--json"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.merge, (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_EQ(parsed.options.first, 0);
    EXPECT_EQ(parsed.options.last, 99);
    // What a check is made with, the reports were made with already.
    for (const std::vector<std::string_view>& more :
         {std::vector<std::string_view>{"--time-limit", "2"},
          {"--examples", "3"},
          {"--strict-field"},
          {"--jobs", "2"}}) {
        // Each option is added to a join that is otherwise complete, so the refusal can only come
        // from that option.
        std::vector<std::string_view> arguments = {"--merge", "a.json"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        SCOPED_TRACE(std::string(more.front()));
        EXPECT_NE(parse(arguments).error.find("--merge joins reports and checks nothing"),
                  std::string::npos);
    }
}

// A value may itself begin with a dash: -5:0x10 is read both after an equals sign here and as a
// separate word in ReadsEveryOption. The short option takes its number as the next word or joined
// to it, as in -j7.
TEST(Options, TakeValuesAfterAnEqualsSignAndTheShortJobsOption) {
    const auto parsed =
        parse({"--quarnel=q.so", "--range=-5:0x10", "-j", "3", "--time-limit=2", "--no-progress"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.quarnelFile, "q.so");
    EXPECT_EQ(parsed.options.first, -5);
    EXPECT_EQ(parsed.options.last, 16);
    EXPECT_EQ(parsed.options.jobs, 3U);
    EXPECT_DOUBLE_EQ(parsed.options.timeLimit, 2.0);
    // Progress is on by default, so false can only come from --no-progress.
    EXPECT_FALSE(parsed.options.progress);
    EXPECT_EQ(parse({"-j7"}).options.jobs, 7U);
    // The last of an option given twice counts, as a later word overrides an earlier one.
    EXPECT_EQ(parse({"--jobs", "3", "--jobs=5"}).options.jobs, 5U);
}

// A closing "--" with nothing after it is accepted, and options before it still count. A word
// after it is no longer an option even if it looks like one, and since no plain arguments are
// taken, it is refused as unknown.
TEST(Options, TwoDashesEndTheOptions) {
    EXPECT_EQ(parse({"--json", "--"}).error, "");
    EXPECT_TRUE(parse({"--json", "--"}).options.json);
    EXPECT_EQ(parse({"--", "--json"}).error, "unknown argument: --json");
}

TEST(Options, HelpAndVersionAreAskedFor) {
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_TRUE(parse({"-h"}).options.help);
    EXPECT_TRUE(parse({"--version"}).options.version);
    EXPECT_EQ(check::versionText(), "quarnel-check 1.00");
}

// The range covers all 32-bit values with both ends included. Zero jobs can only mean that no
// number was given, because --jobs 0 is refused on the command line. File names are optionals, so
// one not given differs from any text.
TEST(Options, DefaultsToEveryLongOnEveryCore) {
    const auto parsed = parse({});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.first, -2147483647 - 1);
    EXPECT_EQ(parsed.options.last, 2147483647);
    EXPECT_EQ(parsed.options.jobs, 0U);
    EXPECT_FALSE(parsed.options.quarnelFile.has_value());
    EXPECT_TRUE(parsed.options.progress);
    EXPECT_FALSE(parsed.options.help || parsed.options.version);
    EXPECT_EQ(parsed.options.examples, 5U);
    EXPECT_FALSE(parsed.options.junit.has_value());
}

// The lower bound belongs to the allowed range: 0.1 is taken, while RefusesWhatItCannotRead has
// 0.0999 turned away.
TEST(Options, TimeLimitDownToATenthOfASecond) {
    const auto parsed = parse({"--time-limit", "0.1"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_DOUBLE_EQ(parsed.options.timeLimit, 0.1);
}

// Hex is read as a 32-bit pattern in two's complement, so 0x80000000 is the lowest Long and
// 0xFFFFFFFF is -1. Decimal is read as a number, which is why 2147483648 is refused as an end of a
// range.
TEST(Options, RangeOfHexLongsTakesTheirBits) {
    const auto parsed = parse({"--range", "0x80000000:0xFFFFFFFF"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.first, -2147483647 - 1);
    EXPECT_EQ(parsed.options.last, -1);
}

// The message is only a piece of the expected error, enough to show which rule refused the line.
struct BadLine {
    std::vector<std::string_view> arguments;
    std::string_view message;
};

TEST(Options, RefusesWhatItCannotRead) {
    const std::vector<BadLine> lines = {
        {{"--jobs", "0"}, "--jobs needs"},
        {{"--jobs", "two"}, "--jobs needs"},
        {{"--jobs"}, "--jobs needs"},
        {{"--range", "5:1"}, "is empty"},
        {{"--range", "5"}, "--range needs"},
        {{"--range", "1:2147483648"}, "--range needs"},
        {{"--range", ":3"}, "--range needs"},
        {{"--time-limit", "0"}, "--time-limit needs"},
        {{"--quarnel"}, "--quarnel needs"},
        {{"--bogus"}, "unknown argument: --bogus"},
        {{"--quarnel="}, "--quarnel needs"},
        {{"-j", "-1"}, "--jobs needs"},
        {{"--jobs=2x"}, "--jobs needs"},
        {{"--time-limit"}, "--time-limit needs"},
        {{"--json=no"}, "--json takes no value"},
        // A sound build would fail a tighter limit on a busy machine.
        {{"--time-limit", "0.05"}, "from 0.1"},
        {{"--time-limit", "1e-300"}, "from 0.1"},
        {{"--time-limit", "0.0999"}, "from 0.1"},
        {{"--examples", "21"}, "--examples needs a whole number from 0 to 20"},
        {{"--examples", "x"}, "--examples needs"},
        {{"--examples"}, "--examples needs"},
        {{"--junit"}, "--junit needs"},
    };
    for (const BadLine& line : lines) {
        SCOPED_TRACE(std::string(line.arguments.front()));
        const auto parsed = parse(line.arguments);
        // A line accepted by mistake fails here too: its error is empty and contains none of the
        // messages.
        EXPECT_NE(parsed.error.find(line.message), std::string::npos) << parsed.error;
    }
}

// Makes a failure with only its order set, the key by which FirstExamples decides what to keep.
check::Failure at(std::uint64_t order) {
    check::Failure example;
    example.order = order;
    return example;
}

// Of 50, 7, 90 and 3, the first collection keeps 3, 7 and 50. Merging 5 and 60 pushes out 50 and
// leaves 3, 5 and 7. The count still takes in all six, since it tells how many failures there
// were, not how many are stored.
TEST(FirstExamples, KeepsTheEarliestWhateverTheOrderTheyCameIn) {
    check::FirstExamples<3, check::Failure> a;
    for (const std::uint64_t order : {50U, 7U, 90U, 3U}) {
        a.add(at(order));
    }
    // This one stays partly filled, so merge must take its two kept entries and not the unused
    // third place.
    check::FirstExamples<3, check::Failure> b;
    for (const std::uint64_t order : {5U, 60U}) {
        b.add(at(order));
    }
    a.merge(b);
    EXPECT_EQ(a.count, 6U);
    ASSERT_EQ(a.kept, 3U);
    EXPECT_EQ(a.first[0].order, 3U);
    EXPECT_EQ(a.first[1].order, 5U);
    EXPECT_EQ(a.first[2].order, 7U);
}

// Three places keep 10, 20 and 30, and 40 is only counted. Forgetting 20 moves 30 down to close
// the gap. The place stays empty, as 40 was not stored and cannot come back, so kept falls to 2
// while count is 3.
TEST(FirstExamples, ForgettingOneKeepsTheOthersInOrder) {
    check::FirstExamples<3, check::Failure> examples;
    for (const std::uint64_t order : {10U, 20U, 30U, 40U}) {
        examples.add(at(order));
    }
    examples.forget(20);
    EXPECT_EQ(examples.count, 3U);
    ASSERT_EQ(examples.kept, 2U);
    EXPECT_EQ(examples.first[0].order, 10U);
    EXPECT_EQ(examples.first[1].order, 30U);
    // One counted but not kept.
    examples.forget(40);
    // 40 was turned away when the places were full, so forget finds no entry for it, yet the count
    // must still go down.
    EXPECT_EQ(examples.count, 2U);
    EXPECT_EQ(examples.kept, 2U);
}

// At a quarter done after 30 s, the rest takes 30 * 0.75 / 0.25 = 90 s, shown as 1:30 min. At
// 0.005 the pace is not used yet: the expected total of 600 s is shown instead, or no estimate
// when that is 0. The percentage is rounded down, so 0.999 reads 99% and 100% means finished; a
// finished run does not mention a standstill.
TEST(Progress, SaysTheTimeLeftFromThePaceUntilProgressStandsStill) {
    struct Case {
        // All but the fraction are seconds: time since the start, time without progress, and the
        // expected length of the whole run, with 0 for unknown.
        double fraction, elapsed, still, expected;
        const char* text;
    };
    // The size must match the number of rows. With fewer rows the remaining cases would be filled
    // with zeros and have a null text.
    const std::array<Case, 7> cases = {{
        {0.25, 30, 0, 0, " 25%  30 s, about 1:30 min left"},
        {0.25, 30, 0.9, 0, " 25%  30 s, about 1:30 min left"},
        {0.005, 3, 0, 600, "  0%  3 s of about 10:00 min"},
        {0.005, 3, 0, 0, "  0%  3 s"},
        // A call that hangs is waited for: the pace says nothing of how long.
        {0.999, 12, 4, 0, " 99%  12 s, no progress for 4 s"},
        {0.0, 2, 2, 600, "  0%  2 s, no progress for 2 s"},
        {1.0, 12, 4, 0, "100%  12 s"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(check::progressText(c.fraction, c.elapsed, c.still, c.expected), c.text);
    }
}

struct XmlCase {
    std::string_view text;
    bool attribute;
    std::string_view xml;
};

// The result is plain ASCII: well-formed characters beyond it become numeric references, so the
// bytes C3 A9 give U+00E9. Malformed input is replaced byte by byte, three marks for an encoded
// surrogate, whereas U+FFFE is well-formed UTF-8 and gets one mark for its three bytes. A carriage
// return is escaped even in text, because an XML parser would turn a bare one into a line feed.
TEST(XmlText, ReplaysTheHeadersRules) {
    const std::vector<XmlCase> cases = {
        {"a<b & \"c\"", true, "a&lt;b &amp; &quot;c&quot;"},
        {"caf\xC3\xA9", false, "caf&#xE9;"},
        {"\x01\xFF", false, "&#xFFFD;&#xFFFD;"},
        // Its own quotes, a text needs none of; an attribute keeps its line ends.
        {"'it' \"is\"", false, "'it' \"is\""},
        {"1\n2\t3\r", true, "1&#xA;2&#x9;3&#xD;"},
        {"1\n2\t3\r", false, "1\n2\t3&#xD;"},
        // UTF-8 that XML cannot hold, and what is not UTF-8: an overlong form, a surrogate, a
        // sequence cut short, and one above U+10FFFF.
        {"\xEF\xBF\xBE\xEF\xBF\xBF", false, "&#xFFFD;&#xFFFD;"},
        {"\xC0\xAF", false, "&#xFFFD;&#xFFFD;"},
        {"\xED\xA0\x80", false, "&#xFFFD;&#xFFFD;&#xFFFD;"},
        {"\xE2\x82", false, "&#xFFFD;&#xFFFD;"},
        {"\xF4\x90\x80\x80", false, "&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;"},
        {"\xF0\x9F\x98\x80 ]]>", false, "&#x1F600; ]]&gt;"},
    };
    for (const XmlCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(check::xmlText(c.text, c.attribute), c.xml);
    }
}

// A check of the Longs 0 to 9 in which every contract held.
check::CheckReport cleanReport() {
    check::CheckReport report;
    for (std::size_t i = 0; i < check::libraryCount; ++i) {
        report.libraries[i].loaded = true;
        report.libraries[i].fileName = i == 0 ? "libquarnel.so" : "libTLBINF32.so";
    }
    // Ten calls match the ten Longs, and the failures and uncalled counts keep their defaults.
    // Each case that starts from this report therefore breaks only what its own change touches.
    for (check::FunctionReport& row : report.functions) {
        row.present = true;
        row.calls = 10;
    }
    report.longs = 10;
    return report;
}

// The change is a plain function pointer, so the lambdas in the table cannot capture anything.
struct JunitCase {
    const char* name;
    void (*change)(check::CheckReport&);
    std::string shown; // what the document holds, from the case's element on
};

TEST(JunitReport, WhatWasNotCheckedOrNotBlamedDoesNotPass) {
    using check::Function;
    const std::vector<JunitCase> cases = {
        {"a function not called on every Long",
         [](check::CheckReport& report) { report.functions[0].uncalled = 7; },
         "<testcase classname=\"quarnel\" name=\"Byte0\">\n      <failure message=\"not called on "
         "every Long of the range: 7 calls not made\" type=\"uncalled\">not called on every Long "
         "of the range: 7 calls not made\n</failure>\n"},
        {"uncalled as well as wrong",
         [](check::CheckReport& report) {
             // One function with two troubles gets a single failure element: the wrong result
             // supplies its message and type, and the calls not made appear as a further line of
             // its body.
             check::Failure wrong;
             wrong.value = 3;
             wrong.arguments = {3, 0, 0, 0};
             wrong.expected = 3;
             wrong.got = 4;
             report.functions[0].failures.add(wrong);
             report.functions[0].uncalled = 1;
         },
         "<testcase classname=\"quarnel\" name=\"Byte0\">\n      <failure message=\"1 failure in "
         "10 calls\" type=\"wrong\">Long 3 (0x00000003): Byte0(3) gave 4 (04), expected 3 "
         "(03)\nnot called on every Long of the range: 1 call not made\n</failure>\n"},
        {"a call that did not return once",
         [](check::CheckReport& report) {
             // The text tells how the call ended the first time, here hung, with the status of
             // 5000 milliseconds shown as 5.00 s. It stands under quarnel-check as an error and
             // not under a library as a failure, since the repeated calls all returned.
             check::Failure call;
             call.value = 7;
             call.outcome = check::Ending::vanished;
             call.first = check::Ending::hung;
             call.status = 5000;
             report.notRepeated.add(call);
         },
         "<testcase classname=\"quarnel-check\" name=\"calls that did not return once\">\n"
         "      <error message=\"1 call did not return once; none did when made again\" "
         "type=\"not repeated\">a call of Long 7 gave no result within 5.00 s; none did when its "
         "calls were made again\n</error>\n"},
        {"a worker that found other exports",
         [](check::CheckReport& report) {
             report.error = "cannot load quarnel from q.so: loading it again in a worker process "
                            "did not find Byte1, which the first process found";
             report.libraryFault = true;
         },
         "<testcase classname=\"quarnel-check\" name=\"check\">\n      <error message=\"cannot "
         "load quarnel from q.so: loading it again in a worker process did not find Byte1, which "
         "the first process found\" type=\"load\">"},
        {"a library whose unloading hung",
         [](check::CheckReport& report) {
             // The library still counts as loaded and its functions as correct, so the unloading
             // needs an element of its own to show at all. The path appears in the body but not in
             // the message.
             check::LibraryReport& library = report.libraries[0];
             library.path = "/q/libquarnel.so";
             library.unloadFailure = check::Ending::hung;
             library.unloadSeconds = 5.0;
         },
         "<testcase classname=\"quarnel\" name=\"unloading\">\n      <error message=\"unloading "
         "it did not finish within 5.00 s\" type=\"unload\">/q/libquarnel.so: unloading it did "
         "not finish within 5.00 s\n</error>\n"},
    };
    const check::Options options;
    // The clean document must hold neither element; otherwise a case below could find something
    // that is there whatever the report says.
    const std::string clean = check::junitReport(cleanReport(), options);
    EXPECT_EQ(clean.find("<failure"), std::string::npos) << clean;
    EXPECT_EQ(clean.find("<error"), std::string::npos) << clean;
    for (const JunitCase& c : cases) {
        SCOPED_TRACE(c.name);
        check::CheckReport report = cleanReport();
        c.change(report);
        // The document and the verdict must agree: a report that does not hold has to show a
        // failure or an error, so a case that still held would prove nothing.
        ASSERT_FALSE(check::holds(report, false));
        const std::string xml = check::junitReport(report, options);
        EXPECT_NE(xml.find(c.shown), std::string::npos) << xml;
        // The totals must count the trouble as well; a reader that looks only at them would
        // otherwise take the run as passed.
        EXPECT_EQ(xml.find("failures=\"0\" errors=\"0\""), std::string::npos) << xml;
    }
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string, which fails any comparison with the text expected here.
std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ReportFile, TakesThePlaceOfWhatWasThereAndLeavesNothingBeside) {
    const testsupport::TemporaryFolder scratch;
    const std::filesystem::path& folder = scratch.path();
    const std::string report = (folder / "report.xml").string();
    EXPECT_EQ(check::reportFileProblem(report), "");
    EXPECT_FALSE(std::filesystem::exists(report)); // only tried
    EXPECT_EQ(check::replaceReportFile(report, "first"), "");
    EXPECT_EQ(check::replaceReportFile(report, std::string(100000, 'x')), "");
    EXPECT_EQ(contents(report), std::string(100000, 'x'));
    // The folder holds exactly one entry, the report itself, so neither the trial nor the two
    // writes left a temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
    // A folder, or a folder that is not there, takes no report.
    EXPECT_NE(check::reportFileProblem(folder.string()), "");
    // The trial and the write must refuse the same places. If the trial let one through, a run
    // could do all its checking and only then find that its report has nowhere to go.
    EXPECT_NE(check::replaceReportFile(folder.string(), "text"), "");
    EXPECT_NE(check::reportFileProblem((folder / "none" / "report.xml").string()), "");
    EXPECT_NE(check::replaceReportFile((folder / "none" / "report.xml").string(), "text"), "");
    // The refused writes must leave the earlier report whole.
    EXPECT_EQ(contents(report), std::string(100000, 'x'));
}

// The two export lists are compared in both directions: what the worker lacks, what it has in
// addition, or both joined in one sentence. Several names are separated by spaces, as in "Byte3
// ParseDword", and functions found by both are not mentioned.
TEST(LoadFailureText, NamesWhatAWorkerFoundOtherwise) {
    using check::Function;
    struct Case {
        std::vector<Function> first;  // exported, as the first process found
        std::vector<Function> worker; // as a worker found
        const char* text;
    };
    const std::vector<Case> cases = {
        {{Function::Byte0, Function::Byte1, Function::Byte2},
         {Function::Byte0, Function::Byte2},
         "loading it again in a worker process did not find Byte1, which the first process "
         "found"},
        {{Function::Byte0},
         {Function::Byte0, Function::Byte3, Function::ParseDword},
         "loading it again in a worker process found Byte3 ParseDword, which the first process "
         "did not"},
        {{Function::Byte1},
         {Function::Byte2},
         "loading it again in a worker process did not find Byte1, which the first process "
         "found, and found Byte2, which the first process did not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        check::LibraryReport library;
        // The library loaded in the first process and the trouble arose in a worker, which is what
        // these three fields say together; the two presence tables then supply the names.
        library.loaded = true;
        library.loadFailure = check::Ending::otherExports;
        library.inWorker = true;
        for (const Function function : c.first) {
            library.present[check::index(function)] = true;
        }
        for (const Function function : c.worker) {
            library.workerPresent[check::index(function)] = true;
        }
        EXPECT_EQ(check::loadFailureText(library), c.text);
    }
}

} // namespace
