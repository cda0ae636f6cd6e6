// quarnel-check holding one build against an earlier one: every difference counted and shown
// with both answers, each from the file it is credited to.
#include "ProcessTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace processtest;

// The comparison's table in the text report: from its heading to the verdicts.
std::string comparisonPart(const std::string& out) {
    // The heading ends in "build:" or "builds:", depending on how many earlier files were given,
    // and this start fits both. Cutting the report here keeps rowOf() from reading a row of the
    // same function further up. The part runs to the end of the output, so the verdicts can be
    // looked for in it too.
    const std::size_t begin = out.find("Held against the earlier build");
    // Without the heading the result is empty, as substr() would throw for npos. The test then
    // fails on its own expectations and can print the output.
    return begin == std::string::npos ? std::string() : out.substr(begin);
}

// A copy of a library in a folder of its own under the same file name, as an earlier release
// is kept.
std::string copied(const std::string& library, const std::string& folder) {
    // Two libraries may be copied into the same folder, as the first test does: mkdir -p accepts a
    // folder that is already there.
    const std::string into = runFolder() + "/" + folder;
    const std::string command = "mkdir -p '" + into + "' && cp '" + library + "' '" + into + "/'";
    // An ASSERT would return without a value, which does not compile in a function that returns a
    // string. After a failed copy the test goes on with a path that may not exist.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return into + "/" + library.substr(library.rfind('/') + 1);
}

// Both libraries get an earlier build, so all ten functions are compared. The range includes both
// its ends, which makes 140001 Longs from -70000 to 70000.
TEST(Against, TheReferenceAnswersAsItsOwnCopyEverywhere) {
    const Finished result =
        run(against(referenceQuarnel(), referenceTlbinf32(), "-70000:70000",
                    {"--against", copied(referenceQuarnel(), "copy"), "--against-tlbinf32",
                     copied(referenceTlbinf32(), "copy")}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::string part = comparisonPart(result.out);
    EXPECT_NE(part.find("Held against the earlier builds:\n"), std::string::npos) << result.out;
    for (const char* function : {"Byte0", "Byte3", "loword", "hiword"}) {
        EXPECT_EQ(rowOf(part, function).calls, 140001U) << function;
    }
    // Two inputs for each Long, one with clean Bytes and one with garbage above them.
    EXPECT_EQ(rowOf(part, "DwordFromBytes").calls, 2U * 140001U);
    // Every word, with bits 16 to 31 clear and set; every start and length, clean and with
    // garbage, on the Longs of the contract check.
    EXPECT_EQ(rowOf(part, "lobyte").calls, 131072U);
    // 239 Longs times 131072, which is 256 starts by 256 lengths, clean and with garbage. Like
    // lobyte's count it does not depend on the range.
    EXPECT_EQ(rowOf(part, "ParseDword").calls, 31326208U);
    for (const std::string& function : functions) {
        EXPECT_EQ(rowOf(part, function).failures, 0U) << function;
    }
    // The copy differs from the original in its folder only, so the full path shows that the
    // report names the file given with --against.
    EXPECT_NE(result.out.find("  earlier " + runFolder() + "/copy/libquarnel.so\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Every contract holds.\nThe two builds answer alike.\n"),
              std::string::npos)
        << result.out;
}

// One pair of builds that differ in a single function, and what the report must say of them. The
// range, the counts and the text belong together: 564512000:564513000 holds 1001 Longs and must
// contain the 564512345 that the text names.
struct Change {
    const char* name;
    std::string quarnel;
    // Arguments added to the usual ones; they must include --against, or nothing is compared.
    std::vector<std::string> more;
    const char* range;
    const char* function;
    // Inputs compared, not calls made: an input put to both builds counts once, also where one or
    // both of them crash on it.
    std::uint64_t inputs;
    std::uint64_t differ;
    const char* shown; // the first difference as the report shows it
    // Contracts are checked on the new build only. The same faulty library therefore gives false
    // when it is the new build and true when it is the earlier one.
    bool contractsHold;
};

class Against : public testing::TestWithParam<Change> {};

TEST_P(Against, ADifferenceIsCountedAndShownWithBothAnswers) {
    const Change& change = GetParam();
    const Finished result =
        run(against(change.quarnel, referenceTlbinf32(), change.range, change.more));
    // A difference alone is enough for status 1, also in the cases where every contract holds.
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const std::string part = comparisonPart(result.out);
    const Row row = rowOf(part, change.function);
    // Without the row the counts below would say nothing, so the test stops here and shows the
    // whole report.
    ASSERT_TRUE(row.found) << result.out;
    EXPECT_EQ(row.calls, change.inputs) << part;
    EXPECT_EQ(row.failures, change.differ) << part;
    // The line break and indent before the text and the line break after it make this a match of
    // the whole line, so anything added to the answers fails the test.
    EXPECT_NE(part.find(std::string("\n    ") + change.shown + "\n"), std::string::npos) << part;
    // The fault must not spill over to other functions. TLBINF32's functions have no earlier build
    // in these cases and must come out as 0 too.
    for (const std::string& other : functions) {
        if (other != change.function) {
            EXPECT_EQ(rowOf(part, other).failures, 0U) << other << "\n" << part;
        }
    }
    // The line break right after the name makes sure that no second function is listed.
    EXPECT_NE(part.find(std::string("The builds differ: ") + change.function + "\n"),
              std::string::npos)
        << part;
    // Checked both ways: the line must be there when the contracts hold and must be absent when
    // they do not.
    EXPECT_EQ(result.out.find("Every contract holds.\n") != std::string::npos, change.contractsHold)
        << result.out;
}

// The answers can be worked out from the Longs: 74565 is 0x00012345, whose Byte1 is 0x23 or 35. A
// crash counts as a difference even when both builds crash with the same signal. When Byte0
// crashes each time, only the 15 Longs it was called with are counted, not the range's 100. The
// hanging build is given a limit of 1 s, which is also the time its text names. The names at the
// end become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    OneEach, Against,
    testing::Values(
        Change{"byte2_new",
               fixture("byte2_once", "libquarnel.so"),
               {"--against", referenceQuarnel()},
               "564512000:564513000",
               "Byte2",
               1001,
               1,
               "Byte2(564512345): new 166 (A6), old 165 (A5)",
               false},
        Change{"byte2_earlier",
               referenceQuarnel(),
               {"--against", fixture("byte2_once", "libquarnel.so")},
               "564512000:564513000",
               "Byte2",
               1001,
               1,
               "Byte2(564512345): new 165 (A5), old 166 (A6)",
               true},
        // Both of its own rules agree with ours on the Long 0; the Long 1 first differs at
        // start 1 and length 32, clean and then with garbage above both Bytes.
        Change{"field_rule",
               referenceQuarnel(),
               {"--against", fixture("field_wraps", "libquarnel.so")},
               "0:100",
               "ParseDword",
               31326208,
               30067740,
               "ParseDword(1, 1, 32): new 0 (0x00000000), old -2147483648 (0x80000000)",
               true},
        Change{"crash_new",
               fixture("byte1_crash", "libquarnel.so"),
               {"--against", referenceQuarnel()},
               "74000:75000",
               "Byte1",
               1001,
               1,
               "Byte1(74565): new crashed with signal 11 (Segmentation fault), old 35 (23)",
               false},
        Change{"crash_earlier",
               referenceQuarnel(),
               {"--against", fixture("byte1_crash", "libquarnel.so")},
               "74000:75000",
               "Byte1",
               1001,
               1,
               "Byte1(74565): new 35 (23), old crashed with signal 11 (Segmentation fault)",
               true},
        // Both builds crash on the same input: one input, compared once, where both crashed.
        Change{"crash_both",
               fixture("byte1_crash", "libquarnel.so"),
               {"--against", fixture("byte1_crash", "libquarnel.so")},
               "74000:75000",
               "Byte1",
               1001,
               1,
               "Byte1(74565): new crashed with signal 11 (Segmentation fault), old crashed with "
               "signal 11 (Segmentation fault)",
               false},
        // Every call crashes, until Byte0 is no longer called: each was compared once.
        Change{"crash_each_time",
               fixture("byte0_crashes", "libquarnel.so"),
               {"--against", referenceQuarnel()},
               "0:99",
               "Byte0",
               15,
               15,
               "Byte0(0): new crashed with signal 11 (Segmentation fault), old 0 (00)",
               false},
        Change{"hang_earlier",
               referenceQuarnel(),
               {"--against", fixture("byte3_hang", "libquarnel.so"), "--time-limit", "1"},
               "999000:1001000",
               "Byte3",
               2001,
               1,
               "Byte3(1000000): new 0 (00), old gave no result within 1.00 s",
               true}),
    [](const testing::TestParamInfo<Change>& param) { return param.param.name; });

TEST(Against, TheJsonDocumentHoldsTheComparison) {
    const Finished result =
        run(against(fixture("byte1_crash", "libquarnel.so"), referenceTlbinf32(), "74000:75000",
                    {"--against", referenceQuarnel(), "--json"}));
    // Checked before parsing, since parse() throws on output that is no JSON and the test would
    // then end without showing what was printed.
    ASSERT_EQ(result.status, 1) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    // Each build's calls: the contract check's 31336220, and the earlier build's of Byte0 to
    // Byte3 (1001 each), DwordFromBytes (2002) and ParseDword (31326208).
    EXPECT_EQ(document["calls"], 31336220 + 4 * 1001 + 2002 + 31326208);
    const nlohmann::json& comparison = document["comparison"];
    EXPECT_FALSE(comparison["alike"].get<bool>());
    EXPECT_EQ(comparison["earlier"][0]["path"], referenceQuarnel());
    EXPECT_EQ(comparison["earlier"][0]["sha256"], sha256sum(referenceQuarnel()));
    // quarnel's functions only: TLBINF32 has no earlier build here.
    ASSERT_EQ(comparison["functions"].size(), 6U) << comparison.dump(2);
    // The functions come in a fixed order with Byte0 first, so Byte1 is at index 1.
    const nlohmann::json& byte1 = comparison["functions"][1];
    EXPECT_EQ(byte1["name"], "Byte1");
    EXPECT_EQ(byte1["inputs"], 1001);
    EXPECT_EQ(byte1["differences"], 1);
    ASSERT_EQ(byte1["first"].size(), 1U);
    const nlohmann::json& difference = byte1["first"][0];
    EXPECT_EQ(difference["long"], 74565);
    EXPECT_EQ(difference["new"]["reply"], "crashed");
    // For a crash the status is the signal's number; 11 is SIGSEGV on Linux.
    EXPECT_EQ(difference["new"]["status"], 11);
    EXPECT_EQ(difference["old"]["reply"], "answered");
    // The value is a JSON number and equals 35; only the text carries the hexadecimal form as
    // well.
    EXPECT_EQ(difference["old"]["value"], 0x23);
    EXPECT_EQ(difference["text"],
              "Byte1(74565): new crashed with signal 11 (Segmentation fault), old 35 (23)");

    // The other way round: only TLBINF32 has an earlier build, so its four functions, lobyte,
    // hibyte, loword and hiword, are the only ones in the list.
    const Finished alike =
        run(against(referenceQuarnel(), referenceTlbinf32(), "0:1000",
                    {"--against-tlbinf32", copied(referenceTlbinf32(), "json"), "--json"}));
    ASSERT_EQ(alike.status, 0) << alike.out << alike.err;
    const nlohmann::json same = nlohmann::json::parse(alike.out);
    EXPECT_TRUE(same["comparison"]["alike"].get<bool>());
    EXPECT_TRUE(same["holds"].get<bool>());
    EXPECT_EQ(same["comparison"]["functions"].size(), 4U);
}

// In -1000:1000 there are 1000 negative Longs. Each has the high word 0xFFFF and a low word from
// 0xFC18 to 0xFFFF, so bit 15 is set in both, and extending the sign sets bits 16 to 31. From 0 to
// 1000 bit 15 is clear in both words and the extended word is the same as the plain one.
TEST(Against, OnlyWhatTheCallersKeepOfAByteIsCompared) {
    // Words extended with their sign, and garbage above every byte, against the reference: the
    // bytes are alike in the 8 bits the callers keep; the words differ in bits 16 to 31 for
    // every negative Long.
    const Finished result = run(against(referenceQuarnel(), fixture("dirty", "libTLBINF32.so"),
                                        "-1000:1000", {"--against-tlbinf32", referenceTlbinf32()}));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const std::string part = comparisonPart(result.out);
    for (const char* function : {"lobyte", "hibyte"}) {
        EXPECT_EQ(rowOf(part, function).calls, 131072U) << function << "\n" << part;
        EXPECT_EQ(rowOf(part, function).failures, 0U) << function << "\n" << part;
    }
    for (const char* function : {"loword", "hiword"}) {
        EXPECT_EQ(rowOf(part, function).failures, 1000U) << function << "\n" << part;
    }
    // A build may keep every contract and still differ from the earlier one. The two verdicts are
    // independent, and the second alone brings status 1.
    EXPECT_NE(result.out.find("Every contract holds.\nThe builds differ: loword hiword\n"),
              std::string::npos)
        << result.out;
}

// The low word 0x1234 comes up twice in 0:75000, at 4660 and at 70196, yet the report must show
// one difference.
TEST(Against, AWordWhoseByteCrashesIsOneInputThatDiffers) {
    // lobyte crashes on the word 0x1234: in the sweep, where it is checked, and again where
    // every word is compared, which is where its difference is counted.
    const Finished result =
        run(against(referenceQuarnel(), fixture("lobyte_crash", "libTLBINF32.so"), "0:75000",
                    {"--against-tlbinf32", referenceTlbinf32()}));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const std::string part = comparisonPart(result.out);
    // The full number of words: the crash neither ends the comparison early nor makes the word
    // count a second time.
    EXPECT_EQ(rowOf(part, "lobyte").calls, 131072U) << part;
    EXPECT_EQ(rowOf(part, "lobyte").failures, 1U) << part;
    // Running the match on into hibyte's row proves that nothing else is listed under lobyte. The
    // old answer is the low byte of 0x1234, 0x34 or 52.
    EXPECT_NE(part.find("\n    lobyte(4660 (0x00001234)): new crashed with signal 11 "
                        "(Segmentation fault), old 52 (34)\nhibyte"),
              std::string::npos)
        << part;
}

// The library as a whole still loads, so this is status 1, a difference, and not status 2 as for a
// file that cannot be loaded.
TEST(Against, AFunctionMissingInOneBuildIsADifference) {
    struct Case {
        const char* name;
        std::string quarnel;
        std::string earlier;
        const char* shown;
        int status;
    };
    const std::vector<Case> cases = {
        {"earlier", referenceQuarnel(), fixture("without_byte2", "libquarnel.so"),
         "\nByte2                missing  in the earlier build, not compared\n", 1},
        {"new", fixture("without_byte2", "libquarnel.so"), referenceQuarnel(),
         "\nByte2                missing  in the new build, not compared\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished result =
            run(against(c.quarnel, referenceTlbinf32(), "0:1000", {"--against", c.earlier}));
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        const std::string part = comparisonPart(result.out);
        EXPECT_NE(part.find(c.shown), std::string::npos) << part;
        // The rest is compared as usual.
        EXPECT_EQ(rowOf(part, "Byte3").calls, 1001U) << part;
        // Byte2 has no inputs compared, but the verdict must name it all the same, or the missing
        // function could pass for agreement.
        EXPECT_NE(part.find("The builds differ: Byte2\n"), std::string::npos) << part;
    }
}

// The loader knows a library by its soname, so with one of the two loaded, a search for
// libquarnel.so may hand back that one again. Both builds would then answer from the same file and
// no difference would show. The two files disagree on Byte2(564512345), so 165 or 166 tells which
// of them answered.
TEST(Against, EveryAnswerComesFromTheFileItIsCreditedTo) {
    // Both builds are named libquarnel.so with the soname libquarnel.so; the system's search
    // finds one of them, beside the program or on the search path, and the other is given.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        Environment environment;
        std::string current;
        std::string earlier;
        const char* shown;
    };
    const std::string faulty = fixture("byte2_once", "libquarnel.so");
    // A single Long, the one on which the two files differ.
    const std::vector<std::string> range = {"--range", "564512345:564512345", "--jobs", "1"};
    // The argument lists are written out here because against() is given a path for the new
    // library, while the first two cases must leave --quarnel out for the search to find it.
    auto with = [&range](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), range.begin(), range.end());
        return arguments;
    };
    // The first two cases also settle which place wins: the reference is found beside the program
    // when no search path is set, and the library on LD_LIBRARY_PATH comes before it when one is.
    const std::vector<Case> cases = {
        {"the new one found beside the program",
         with({"--against", faulty}),
         {},
         referenceQuarnel(),
         faulty,
         "Byte2(564512345): new 165 (A5), old 166 (A6)"},
        {"the new one found on the search path",
         with({"--against", referenceQuarnel()}),
         {{"LD_LIBRARY_PATH", fixtureFolder + "/byte2_once"}},
         faulty,
         referenceQuarnel(),
         "Byte2(564512345): new 166 (A6), old 165 (A5)"},
        {"the earlier one is what the search would find",
         with({"--quarnel", faulty, "--against", referenceQuarnel()}),
         {},
         faulty,
         referenceQuarnel(),
         "Byte2(564512345): new 166 (A6), old 165 (A5)"},
        {"the earlier one is on the search path",
         with({"--quarnel", referenceQuarnel(), "--against", faulty}),
         {{"LD_LIBRARY_PATH", fixtureFolder + "/byte2_once"}},
         referenceQuarnel(),
         faulty,
         "Byte2(564512345): new 165 (A5), old 166 (A6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished result = run(c.arguments, c.environment);
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        // The path and its checksum must stand on consecutive lines. The checksum is taken from
        // the file itself, so a right path with the content of the other library fails.
        EXPECT_NE(result.out.find("quarnel   " + c.current + "\n          sha256 " +
                                  sha256sum(c.current)),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("  earlier " + c.earlier + "\n          sha256 " +
                                  sha256sum(c.earlier)),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(std::string("\n    ") + c.shown + "\n"), std::string::npos)
            << result.out;
    }
}

TEST(Against, AnEarlierBuildThatCannotBeLoadedEndsWithStatusTwo) {
    const Finished result = run({"--against", "/nonexistent/libquarnel.so", "--range", "0:1"});
    EXPECT_EQ(result.status, 2);
    // What follows the last colon is left open, as the reason is not part of what is checked here.
    EXPECT_NE(result.err.find("cannot load the earlier quarnel from /nonexistent/libquarnel.so: "),
              std::string::npos)
        << result.err;
}

// The earlier build answers ParseDword differently on purpose, so status 1 is expected in every
// run that compares. What is tested is how many inputs are compared and what is said about the
// time.
TEST(Against, MoreParseDwordLongsOnRequest) {
    const std::string earlier = fixture("field_wraps", "libquarnel.so");
    const Finished some = run(against(referenceQuarnel(), referenceTlbinf32(), "0:100",
                                      {"--against", earlier, "--parse-longs", "3"}));
    EXPECT_EQ(some.status, 1) << some.out << some.err;
    EXPECT_NE(some.out.find("; ParseDword also on 3 more Longs:\n"), std::string::npos) << some.out;
    // The three extra Longs come on top of the 239 and get the same 131072 inputs each: 242 *
    // 131072 = 31719424.
    EXPECT_EQ(rowOf(comparisonPart(some.out), "ParseDword").calls, (239U + 3U) * 131072U);

    // Every Long of the range with the fields a Long can hold, but for the Longs that get every
    // start and length anyway: 0, 1, 2, 4, 8, 16, 32 and 64.
    const Finished all = run(against(referenceQuarnel(), referenceTlbinf32(), "0:100",
                                     {"--against", earlier, "--parse-longs", "all"}));
    EXPECT_EQ(all.status, 1) << all.out << all.err;
    EXPECT_NE(all.out.find("; ParseDword also on every Long with every start and length from 0 "
                           "to 33:\n"),
              std::string::npos)
        << all.out;
    // Of the 101 Longs 8 are left out, which leaves 93 with 34 * 34 = 1156 fields each: 107508
    // more than the usual 31326208.
    EXPECT_EQ(rowOf(comparisonPart(all.out), "ParseDword").calls, 239U * 131072U + 93U * 1156U);
    // Said before it starts, and shown by the bar until the pace so far says more.
    EXPECT_TRUE(std::regex_search(
        all.err, std::regex("^quarnel-check: --parse-longs all compares ParseDword on every Long "
                            "of the range with every start and length from 0 to 33: about "
                            "[0-9]+ s at the pace of a first try\n")))
        << all.err;
    // The bar is looked for in a run on a terminal. 100000 Longs mean about 115 million more
    // inputs, so that the run lasts long enough for a pace to be shown.
    const Finished watched =
        runOnTerminal(against(referenceQuarnel(), referenceTlbinf32(), "0:99999",
                              {"--against", earlier, "--parse-longs", "all"}));
    EXPECT_EQ(watched.status, 1) << watched.out;
    EXPECT_TRUE(
        std::regex_search(watched.out, std::regex("\\] +[0-9]+%  [0-9]+ s of about [0-9]+ s")))
        << watched.out;

    // Without --against or --against-tlbinf32 there is nothing to compare more Longs with, so the
    // option is refused with status 2 and the message names it.
    const Finished alone = run({"--parse-longs", "3", "--range", "0:1"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--parse-longs"), std::string::npos) << alone.err;
}

} // namespace
