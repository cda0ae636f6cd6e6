// quarnel-check against fixture libraries with one fault each: each fault is found, named and
// shown with its Long, and no other is blamed.
#include "ProcessTestSupport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace processtest;

// Runs the checker against fixture libraries with known faults and compares its report with what
// each fault must produce. A table of Fault values drives the parameterised test, which expects
// one function to be blamed and the others to stay clean; the tests after it cover crashes, faults
// that do not repeat, missing exports and the field rule. They read the text report through rowOf
// or by searching for whole lines, and the JSON document by index, so they depend on the order in
// which functions and libraries are listed. Exact counts hold only for the range given with them.
struct Fault {
    const char* name;
    // In each case one of the two libraries is the faulty fixture and the other the reference
    // build, so a failure can come from one side only.
    std::string quarnel;
    std::string tlbinf32;
    const char* range;
    std::vector<std::string> more;
    const char* function;
    // The exact number of failed calls over the range, not of failing Longs: a function may be
    // called more than once for a Long, as the 877345 failures of ParseDword in 11 Longs show.
    std::uint64_t failures;
    const char* shown; // the first counterexample as the report shows it
};

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, AreFoundNamedAndShownWithTheirLong) {
    const Fault& fault = GetParam();
    const Finished result = run(against(fault.quarnel, fault.tlbinf32, fault.range, fault.more));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const Row row = rowOf(result.out, fault.function);
    // Stops here if the function has no row, as the counts below would then mean nothing.
    ASSERT_TRUE(row.found) << result.out;
    EXPECT_EQ(row.failures, fault.failures) << result.out;
    // The newline and indent before the text and the newline after it make this match a complete
    // line, so a longer or cut counterexample fails.
    EXPECT_NE(result.out.find(std::string("\n    ") + fault.shown + "\n"), std::string::npos)
        << result.out;
    for (const std::string& other : functions) {
        if (other != fault.function) {
            EXPECT_EQ(rowOf(result.out, other).failures, 0U) << other << "\n" << result.out;
        }
    }
    // The newline straight after the name proves that the verdict lists this function and no
    // second one.
    EXPECT_NE(result.out.find(std::string("Contracts fail: ") + fault.function + "\n"),
              std::string::npos)
        << result.out;
}

// The expected values follow from the Long. In 0x21A5C659 byte 2 is A5, and the range holds that
// one faulty Long, hence 1 failure. From -70000 to 70000 the negative high words are -2, up to
// -65537, and -1, from -65536, hence 2 failures of lobyte. The hanging case sets a limit of 1
// second, which its expected line repeats as 1.00 s. The name of each case becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    OneEach, Faults,
    testing::Values(
        Fault{"byte2_once",
              fixture("byte2_once", "libquarnel.so"),
              referenceTlbinf32(),
              "564512000:564513000",
              {},
              "Byte2",
              1,
              "Long 564512345 (0x21A5C659): Byte2(564512345) gave 166 (A6), expected 165 (A5)"},
        Fault{"reads_bit8",
              fixture("reads_bit8", "libquarnel.so"),
              referenceTlbinf32(),
              "0:2000",
              {},
              "DwordFromBytes",
              1032,
              "Long 1 (0x00000001): DwordFromBytes(0x89025C01, 0x910A2D00, 0x271EFF00, "
              "0xC4AFDD00) gave 65537 (0x00010001), expected 1 (0x00000001): bits 8 to 31 of a "
              "Byte argument changed the result"},
        Fault{"lobyte_sign",
              referenceQuarnel(),
              fixture("lobyte_sign", "libTLBINF32.so"),
              "0:1000",
              {},
              "lobyte",
              512,
              "Long 64 (0x00000040): lobyte(64 (0x00000040)) gave 192 (C0), expected 64 (40)"},
        Fault{"byte1_crash",
              fixture("byte1_crash", "libquarnel.so"),
              referenceTlbinf32(),
              "74000:75000",
              {},
              "Byte1",
              1,
              "Long 74565 (0x00012345): Byte1(74565) crashed with signal 11 (Segmentation "
              "fault)"},
        Fault{"parsedword_reads_bit8",
              fixture("parsedword_reads_bit8", "libquarnel.so"),
              referenceTlbinf32(),
              "0:10",
              {},
              "ParseDword",
              877345,
              "Long 1 (0x00000001): ParseDword(1, 0xECDF2500, 0x81A25A01) gave 0 (0x00000000), "
              "expected 1 (0x00000001): bits 8 to 31 of a Byte argument changed the result"},
        // The low words give every word below 0x10000 first; only hiword gives the negative
        // ones, on which this lobyte is wrong.
        Fault{"high_word_magnitude",
              referenceQuarnel(),
              fixture("high_word_magnitude", "libTLBINF32.so"),
              "-70000:70000",
              {},
              "lobyte",
              2,
              "Long -70000 (0xFFFEEE90): lobyte(-2 (0xFFFFFFFE)) gave 2 (02), expected 254 (FE)"},
        Fault{"byte3_hang",
              fixture("byte3_hang", "libquarnel.so"),
              referenceTlbinf32(),
              "999000:1001000",
              {"--time-limit", "1"},
              "Byte3",
              1,
              "Long 1000000 (0x000F4240): Byte3(1000000) gave no result within 1.00 s"}),
    [](const testing::TestParamInfo<Fault>& param) { return param.param.name; });

// The faulty Long 564512345 lies outside 0 to 5000, so the same library passes with status 0: a
// verdict speaks only for the range that was checked.
TEST(Faults, AFaultOfOneLongIsOutsideEveryOtherRange) {
    const Finished result =
        run(against(fixture("byte2_once", "libquarnel.so"), referenceTlbinf32(), "0:5000"));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
}

TEST(Faults, ACrashIsReportedAndEveryOtherCallStillMade) {
    const Finished result = run(against(fixture("byte1_crash", "libquarnel.so"),
                                        referenceTlbinf32(), "74000:75000", {"--json"}));
    ASSERT_EQ(result.status, 1) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_FALSE(document["holds"].get<bool>());
    for (const nlohmann::json& row : document["functions"]) {
        const std::string name = row["name"];
        // These are called once for each Long, and 74000 to 75000 is 1001 Longs. Byte0 comes
        // before the crash and must not be counted again when the sweep goes on.
        if (name == "Byte0" || name == "Byte1" || name == "Byte2" || name == "loword") {
            // The crashed call counts as made; the calls after it in the same Long are made too.
            EXPECT_EQ(row["calls"], 1001) << name;
        }
        // The crash is Byte1's alone, counted and listed with its Long.
        EXPECT_EQ(row["unreturned"], name == "Byte1" ? 1 : 0) << name;
        EXPECT_EQ(row["unreturnedCalls"].size(), name == "Byte1" ? 1U : 0U) << name;
    }
    // The functions are listed in a fixed order, with Byte1 at index 1.
    const nlohmann::json& byte1 = document["functions"][1];
    // A crash counts as a failure but gave no value to compare, so it is listed under
    // unreturnedCalls and the counterexamples stay empty.
    EXPECT_EQ(byte1["failures"], 1);
    EXPECT_EQ(byte1["counterexamples"].size(), 0U) << byte1.dump(2);
    ASSERT_EQ(byte1["unreturnedCalls"].size(), 1U);
    EXPECT_EQ(byte1["unreturnedCalls"][0]["long"], 74565);
    EXPECT_EQ(byte1["unreturnedCalls"][0]["outcome"], "crashed");
    EXPECT_EQ(byte1["unreturnedCalls"][0]["signal"], 11);
}

TEST(Faults, ACrashIsCountedApartAndShownBeforeTheWrongAnswers) {
    // Byte2 is wrong on the Longs 1000 to 1099 and crashes on 2000.
    struct Case {
        std::vector<std::string> more;
        std::size_t shown; // of each list
    };
    // Without the option five examples are shown, the default that the help text states. 0 and 20
    // are the two ends of what --examples accepts.
    const std::vector<Case> cases = {
        {{}, 5},
        {{"--examples", "1"}, 1},
        {{"--examples", "0"}, 0},
        {{"--examples=20"}, 20},
    };
    const std::string crash =
        "Long 2000 (0x000007D0): Byte2(2000) crashed with signal 11 (Segmentation fault)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The comparison with the reference build adds a second section to the report, whose
        // examples must keep to the same limit.
        std::vector<std::string> more = {"--against", referenceQuarnel()};
        more.insert(more.end(), c.more.begin(), c.more.end());
        const std::vector<std::string> arguments = against(
            fixture("byte2_wrong_and_crash", "libquarnel.so"), referenceTlbinf32(), "0:3000", more);
        const Finished text = run(arguments);
        EXPECT_EQ(text.status, 1) << text.out << text.err;
        // The comparison names Byte2 as well, so the text is cut before it and rowOf can only find
        // the row of the contracts.
        const std::string contracts = text.out.substr(0, text.out.find("Held against"));
        const Row row = rowOf(contracts, "Byte2");
        // The 100 wrong answers on 1000 to 1099 and the one crash make 101.
        EXPECT_EQ(row.failures, 101U) << text.out;
        EXPECT_EQ(row.unreturned, 1U) << text.out;
        EXPECT_EQ(rowOf(contracts, "Byte3").unreturned, 0U) << text.out;
        // The lines under Byte2's row: the crash, then the first wrong answers.
        std::string expected;
        // The crash has a place of its own beside the wrong answers: with --examples 1 one crash
        // and one wrong answer are shown, with 0 neither.
        if (c.shown != 0) {
            expected += "    " + crash + "\n";
        }
        for (std::size_t i = 0; i < c.shown; ++i) {
            const std::string value = std::to_string(1000 + i);
            std::array<char, 16> hex{};
            // Eight hex digits padded with zeros, as the report writes a Long: 1000 becomes
            // 000003E8.
            std::snprintf(hex.data(), hex.size(), "%08zX", 1000 + i);
            expected += "    Long " + value + " (0x" + hex.data() + "): Byte2(" + value +
                        ") gave 1 (01), expected 0 (00)\n";
        }
        const std::size_t begin = text.out.find("\nByte2 ");
        // If the row of Byte2 is missing, begin is npos and this search finds nothing either, so
        // the one assertion on end covers both.
        const std::size_t end = text.out.find("\nByte3 ", begin);
        ASSERT_NE(end, std::string::npos) << text.out;
        // Starting one past begin drops the leading newline, and the length end - begin then takes
        // in the newline that closes the last line, which the expected text has too.
        const std::string under = text.out.substr(begin + 1, end - begin);
        // Skips the row itself, so that only the lines under it are compared, in order and with
        // nothing between them.
        EXPECT_EQ(under.substr(under.find('\n') + 1), expected) << text.out;
        // The comparison shows as many differences.
        const std::string compared = text.out.substr(text.out.find("Held against"));
        std::size_t differences = 0;
        // Counts the indented lines that open with a call of Byte2. Going on from at + 1 keeps the
        // search from finding the same line again.
        for (std::size_t at = compared.find("\n    Byte2("); at != std::string::npos;
             at = compared.find("\n    Byte2(", at + 1)) {
            ++differences;
        }
        EXPECT_EQ(differences, c.shown) << compared;

        // The same arguments again, so that the text and the JSON document are held to the same
        // counts.
        std::vector<std::string> json = arguments;
        json.push_back("--json");
        const Finished result = run(json);
        ASSERT_EQ(result.status, 1) << result.out << result.err;
        const nlohmann::json document = nlohmann::json::parse(result.out);
        const nlohmann::json& byte2 = document["functions"][2];
        EXPECT_EQ(document["examples"], c.shown);
        EXPECT_EQ(byte2["failures"], 101);
        EXPECT_EQ(byte2["unreturned"], 1);
        EXPECT_EQ(byte2["counterexamples"].size(), c.shown);
        // Every call that did not return, whatever --examples says.
        ASSERT_EQ(byte2["unreturnedCalls"].size(), 1U);
        // The same words as in the text report, without its indent.
        EXPECT_EQ(byte2["unreturnedCalls"][0]["text"], crash);
        EXPECT_EQ(document["comparison"]["functions"][2]["first"].size(), c.shown);
    }
}

TEST(Faults, ACrashThatDoesNotComeBackIsReportedWithItsLongUnderNoFunction) {
    // Byte1 crashes on 74565 only after 100 calls in the process: the Long's calls made again in
    // a new process all return, so which of them crashed is not known.
    const std::string file = fixture("byte1_flaky", "libquarnel.so");
    const std::string line =
        "a call of Long 74565 crashed (signal 11); none did when its calls were made again";
    // One job keeps all calls in one worker process. Byte1 has been called for the 565 Longs from
    // 74000 to 74564 before it reaches 74565, well past the 100 calls that the fault waits for.
    // Spread over several workers, that count would depend on how the Longs were shared out.
    const Finished result = run(against(file, referenceTlbinf32(), "74000:75000", {"--jobs", "1"}));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // No function may take the blame, since it is not known which call crashed.
    for (const std::string& function : functions) {
        EXPECT_EQ(rowOf(result.out, function).failures, 0U) << function << "\n" << result.out;
    }
    // The calls made again to look for the crash must not be added: the count stays at one for
    // each of the 1001 Longs.
    EXPECT_EQ(rowOf(result.out, "Byte1").calls, 1001U);
    EXPECT_NE(result.out.find("\nCalls that did not return once: 1\n    " + line + "\n"),
              std::string::npos)
        << result.out;
    // The run still fails although every function has 0 failures, and the verdict gives the lost
    // call as the reason.
    EXPECT_NE(result.out.find("\nContracts fail: a call that did not return once\n"),
              std::string::npos)
        << result.out;

    const Finished json =
        run(against(file, referenceTlbinf32(), "74000:75000", {"--jobs", "1", "--json"}));
    EXPECT_EQ(json.status, 1) << json.out << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    EXPECT_FALSE(document["holds"].get<bool>());
    // The JSON document keeps such calls in a list of its own, apart from the rows of the
    // functions, which must all show 0 below.
    const nlohmann::json& notRepeated = document["notRepeated"];
    EXPECT_EQ(notRepeated["count"], 1) << notRepeated;
    ASSERT_EQ(notRepeated["first"].size(), 1U) << notRepeated;
    EXPECT_EQ(notRepeated["first"][0]["long"], 74565);
    EXPECT_EQ(notRepeated["first"][0]["outcome"], "crashed");
    EXPECT_EQ(notRepeated["first"][0]["signal"], 11);
    EXPECT_EQ(notRepeated["first"][0]["text"], line);
    for (const nlohmann::json& row : document["functions"]) {
        EXPECT_EQ(row["failures"], 0) << row["name"];
        EXPECT_EQ(row["unreturned"], 0) << row["name"];
    }

    // Joined with a part below it, it is kept, at its Long.
    const TemporaryFolder parts;
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete before the merge reads it.
    std::ofstream(parts / "high.json") << json.out;
    // This part ends at 73999, right before the first Long of the other, so the two together cover
    // 73000 to 75000 without a gap. It does not reach 74565 and must pass by itself.
    const Finished low =
        run(against(file, referenceTlbinf32(), "73000:73999", {"--jobs", "1", "--json"}));
    EXPECT_EQ(low.status, 0) << low.out << low.err;
    std::ofstream(parts / "low.json") << low.out;
    const Finished joined =
        run({"--merge", parts / "low.json", parts / "high.json", "--range", "73000:75000"});
    // One failing part makes the joined report fail, though the other part passed.
    EXPECT_EQ(joined.status, 1) << joined.out << joined.err;
    EXPECT_NE(joined.out.find("\nCalls that did not return once: 1\n    " + line + "\n"),
              std::string::npos)
        << joined.out;
}

TEST(Faults, BitEightOfAByteArgumentIsCaughtWithGarbageOnly) {
    const Finished result = run(
        against(fixture("reads_bit8", "libquarnel.so"), referenceTlbinf32(), "0:2000", {"--json"}));
    ASSERT_EQ(result.status, 1) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    const nlohmann::json& row = document["functions"][4];
    ASSERT_EQ(row["name"], "DwordFromBytes");
    // About half of the garbage calls have bit 8 of the second argument set; no clean call
    // fails.
    EXPECT_GT(row["failures"].get<int>(), 700);
    EXPECT_LT(row["failures"].get<int>(), 1300);
    for (const nlohmann::json& example : row["counterexamples"]) {
        EXPECT_EQ(example["outcome"], "garbage counted");
        const std::int32_t value = example["long"];
        // Bit 8 of the second argument lands on bit 16 of the result, as that byte is shifted left
        // by 8. No Long up to 2000 has bit 16 set, so the fault turns 1 into 65537, or 0x00010001.
        EXPECT_EQ(example["got"], value ^ 0x10000) << example["text"];
        EXPECT_NE(example["text"].get<std::string>().find("bits 8 to 31 of a Byte argument"),
                  std::string::npos);
    }
}

// The library loads, so a missing function is a failed contract with status 1, not the status 2 of
// a library that cannot be loaded.
TEST(Faults, AMissingExportIsNamedAndTheRestIsChecked) {
    const Finished result =
        run(against(fixture("without_byte2", "libquarnel.so"), referenceTlbinf32(), "0:1000"));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("exports Byte0 Byte1 Byte3 DwordFromBytes ParseDword\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("missing Byte2\n"), std::string::npos);
    // The function keeps a row in the report, marked as missing, while the functions after it are
    // still called on all 1001 Longs.
    EXPECT_TRUE(rowOf(result.out, "Byte2").missing);
    EXPECT_EQ(rowOf(result.out, "Byte3").calls, 1001U);
    EXPECT_NE(result.out.find("Contracts fail: Byte2\n"), std::string::npos);
}

// From start 1 a field of length 32 reaches one bit past the Long. This library takes bit 0 for
// it, which for the Long 1 is set and becomes bit 31 of the result, 0x80000000, where the
// checker's own rule gives 0.
TEST(Faults, AFieldRuleOfItsOwnIsReportedAndFailsOnlyWhenStrict) {
    const auto arguments =
        against(fixture("field_wraps", "libquarnel.so"), referenceTlbinf32(), "0:100");
    const Finished lenient = run(arguments);
    // Without --strict-field the difference is reported but does not fail the run.
    EXPECT_EQ(lenient.status, 0) << lenient.out << lenient.err;
    EXPECT_NE(lenient.out.find("ParseDword field rule: differs from ours in"), std::string::npos)
        << lenient.out;
    // The first difference in sweep order: the Long 0 differs nowhere, 1 first at start 1 and
    // length 32, where the field wraps round to bit 0.
    EXPECT_TRUE(std::regex_search(lenient.out,
                                  std::regex("\n    1 \\(0x00000001\\) +1 +32  0 \\(0x00000000\\) +"
                                             "-2147483648 \\(0x80000000\\)\n")))
        << lenient.out;

    // A copy with one option more, so the two runs differ in nothing but --strict-field.
    auto strictArguments = arguments;
    strictArguments.push_back("--strict-field");
    const Finished strict = run(strictArguments);
    EXPECT_EQ(strict.status, 1) << strict.out << strict.err;
}

} // namespace
