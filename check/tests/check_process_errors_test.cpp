// quarnel-check refusing what it cannot do: libraries it cannot load and wrong command lines.
#include "ProcessTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using namespace processtest;

// Starts the checker as a separate process and holds it to exact exit statuses and texts for
// command lines it must refuse or can answer at once. Each test passes its arguments to run() and
// reads the status, standard output and standard error from the Finished it returns, so the tests
// share no state. An unloadable library and a wrong command line both end with status 2 and are
// told apart by their message.
TEST(Errors, ALibraryThatCannotBeLoadedEndsWithStatusTwo) {
    const Finished result = run({"--quarnel", "/nonexistent/libquarnel.so", "--range", "0:1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("cannot load quarnel from /nonexistent/libquarnel.so: "),
              std::string::npos)
        << result.err;
}

// The document is still written to standard output when the run ends with status 2, so parsing it
// must succeed. Only TLBINF32 has a bad path, so quarnel, at index 0, must still count as loaded.
TEST(Errors, TheJsonDocumentSaysWhichLibraryCouldNotBeLoaded) {
    const Finished result = run({"--tlbinf32", "/nonexistent/libTLBINF32.so", "--json"});
    EXPECT_EQ(result.status, 2);
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_FALSE(document["holds"].get<bool>());
    EXPECT_FALSE(document["libraries"][1]["loaded"].get<bool>());
    EXPECT_TRUE(document["libraries"][0]["loaded"].get<bool>());
}

struct WrongLine {
    std::vector<std::string> arguments;
    std::string message;
};

TEST(Errors, AWrongCommandLineEndsWithStatusTwoAndOneLineThatPointsToTheHelp) {
    // Several cases sit just past a limit: 0 jobs, and 21 or -1 examples. A missing value, as in
    // -j alone, gets the same message as a bad one, under the long name. After -- an option name
    // is an ordinary argument, so --json is unknown there.
    const std::vector<WrongLine> lines = {
        {{"--jobs", "0"}, "--jobs needs a whole number from 1 to 1024"},
        {{"-j"}, "--jobs needs a whole number from 1 to 1024"},
        {{"--range", "5:1"}, "--range 5:1 is empty: A must not exceed B"},
        {{"--range=5"}, "--range needs two Longs A:B, for example --range -5:300"},
        {{"--bogus"}, "unknown argument: --bogus"},
        {{"--", "--json"}, "unknown argument: --json"},
        {{"--json=yes"}, "--json takes no value"},
        {{"--time-limit", "0.05"}, "--time-limit needs a number of seconds from 0.1 to 3600"},
        {{"--time-limit", "1e-300"}, "--time-limit needs a number of seconds from 0.1 to 3600"},
        {{"--examples", "21"}, "--examples needs a whole number from 0 to 20"},
        {{"--examples", "-1"}, "--examples needs a whole number from 0 to 20"},
        {{"--junit="}, "--junit needs the name of the file to write"},
        {{"--merge", "a.json", "--time-limit", "2"},
         "--merge joins reports and checks nothing: it takes no option but --range, --json, "
         "--junit and --no-progress"},
    };
    for (const WrongLine& line : lines) {
        // front() needs at least one argument in every case.
        SCOPED_TRACE(line.arguments.front());
        const Finished result = run(line.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // Equality rather than a search, so that an extra line on standard error fails the test
        // too.
        EXPECT_EQ(result.err, "quarnel-check: " + line.message + "\nTry 'quarnel-check --help'.\n");
    }
}

TEST(Errors, HelpAndVersionGoToStandardOutput) {
    const Finished version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quarnel-check 1.00\n");
    EXPECT_EQ(version.err, "");

    const Finished help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* option :
         {"--quarnel PATH", "--tlbinf32 PATH", "--json", "-j,--jobs N", "--range A:B",
          "--strict-field", "--time-limit SECONDS", "--no-progress", "--version", "--help",
          "--examples N",
          "counterexamples shown of each function and comparison (default 5, at most 20)",
          "--junit FILE"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;
    }
}

TEST(Errors, OptionsTakeTheirValueAfterAnEqualsSignAndEndAtTwoDashes) {
    // Both ends of the range count: -3 to 3 is 7 Longs. The closing -- with nothing after it must
    // be accepted.
    const Finished result = run({"--quarnel=" + referenceQuarnel(), "--range=-3:3", "-j1", "--"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Longs     -3 to 3 (7), 1 job, "), std::string::npos) << result.out;
}

TEST(Errors, ATimeLimitBelowATenthOfASecondIsRefusedSayingTheLeast) {
    const Finished result = run({"--time-limit", "0.05", "--range", "0:1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--time-limit needs a number of seconds from 0.1 "),
              std::string::npos)
        << result.err;
}

} // namespace
