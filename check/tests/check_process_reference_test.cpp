// quarnel-check against our reference builds: every contract holds, and the report names
// the files that answered.
#include "ProcessTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using namespace processtest;

TEST(Reference, EveryContractHoldsAndTheFilesAreNamedWithTheirDigests) {
    const Finished result = run(against(referenceQuarnel(), referenceTlbinf32(), "-70000:70000"));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("quarnel   " + referenceQuarnel() + "\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("TLBINF32  " + referenceTlbinf32() + "\n"), std::string::npos);
    EXPECT_NE(result.out.find("sha256 " + sha256sum(referenceQuarnel())), std::string::npos);
    EXPECT_NE(result.out.find("sha256 " + sha256sum(referenceTlbinf32())), std::string::npos);
    EXPECT_NE(result.out.find("exports Byte0 Byte1 Byte2 Byte3 DwordFromBytes ParseDword\n"),
              std::string::npos);
    for (const char* function : {"Byte0", "Byte3", "loword", "hiword"}) {
        EXPECT_EQ(rowOf(result.out, function).calls, 140001U) << function;
    }
    // Once clean and once with garbage above the bytes.
    EXPECT_EQ(rowOf(result.out, "DwordFromBytes").calls, 2U * 140001U);
    // Every low word once: the bytes of a word are asked for only once.
    EXPECT_EQ(rowOf(result.out, "lobyte").calls, 65536U);
    for (const std::string& function : functions) {
        EXPECT_EQ(rowOf(result.out, function).failures, 0U) << function;
    }
    EXPECT_NE(result.out.find("ParseDword field rule: agrees with ours in all"), std::string::npos);
    EXPECT_NE(result.out.find("Every contract holds."), std::string::npos);
    EXPECT_EQ(result.out.find('\r'), std::string::npos) << "a progress bar in a pipe";
}

TEST(Reference, FindsTheLibrariesBesideItselfAndOnTheSearchPath) {
    const Finished beside = run({"--range", "0:10", "--jobs", "1"});
    ASSERT_EQ(beside.status, 0) << beside.out << beside.err;
    EXPECT_NE(beside.out.find("quarnel   " + referenceQuarnel() + "\n"), std::string::npos)
        << beside.out;

    // The search path comes before the folder of the program, as for quarnel_test.
    const Finished searched = run({"--range", "0:10", "--jobs", "1"},
                                  {{"LD_LIBRARY_PATH", fixtureFolder + "/field_wraps"}});
    ASSERT_EQ(searched.status, 0) << searched.out << searched.err;
    EXPECT_NE(searched.out.find("quarnel   " + fixture("field_wraps", "libquarnel.so") + "\n"),
              std::string::npos)
        << searched.out;
    EXPECT_NE(searched.out.find("TLBINF32  " + referenceTlbinf32() + "\n"), std::string::npos);
}

TEST(Reference, JsonIsOneDocumentWithTheSameFindings) {
    const Finished result =
        run(against(referenceQuarnel(), referenceTlbinf32(), "-300:300", {"--json"}));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_TRUE(document["holds"].get<bool>());
    EXPECT_EQ(document["libraries"][0]["path"], referenceQuarnel());
    EXPECT_EQ(document["libraries"][0]["sha256"], sha256sum(referenceQuarnel()));
    EXPECT_TRUE(document["libraries"][1]["exports"]["hibyte"].get<bool>());
    EXPECT_EQ(document["range"]["longs"], 601);
    ASSERT_EQ(document["functions"].size(), functions.size());
    for (std::size_t i = 0; i < functions.size(); ++i) {
        const nlohmann::json& row = document["functions"][i];
        EXPECT_EQ(row["name"], functions[i]);
        EXPECT_EQ(row["failures"], 0) << functions[i];
        EXPECT_GT(row["calls"].get<std::uint64_t>(), 0U) << functions[i];
    }
    EXPECT_EQ(document["fieldRule"]["differences"], 0);
}

TEST(Reference, DirtyResultsAndSignExtendedWordsAreNoFault) {
    // Garbage in bits 8 to 31 of a Byte result, and words with their sign in bits 16 to 31:
    // the callers look at neither.
    const Finished result =
        run(against(referenceQuarnel(), fixture("dirty", "libTLBINF32.so"), "-70000:70000"));
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // Each low word comes back either clean or sign-extended, never both: still one call of
    // lobyte per word.
    EXPECT_EQ(rowOf(result.out, "lobyte").calls, 65536U);
}

} // namespace
