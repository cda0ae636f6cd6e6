// quarnel-check writing what it was asked for where it cannot: a full disk, a closed standard
// output, a pipe whose reader has gone.
#include "ProcessTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace processtest;

struct Case {
    Output output;
    std::string reason;
};

const Case outputs[] = {
    {Output::full, "No space left on device"},
    {Output::closed, "Bad file descriptor"},
    {Output::readerGone, "Broken pipe"},
};

TEST(Writing, HelpAndVersionThatCannotBeWrittenEndWithStatusTwoAndSaySo) {
    for (const Case& c : outputs) {
        for (const std::string what : {"help", "version"}) {
            SCOPED_TRACE(what + ": " + c.reason);
            const Finished result = run({"--" + what}, {}, c.output);
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.err,
                      "quarnel-check: cannot write the " + what + ": " + c.reason + "\n");
        }
    }
}

// `quarnel-check --json | true`: the report is lost, as on a full disk, and the status says so
// rather than a signal's.
TEST(Writing, AReportToAPipeWhoseReaderHasGoneIsAnError) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        std::vector<std::string> arguments =
            against(referenceQuarnel(), referenceTlbinf32(), "0:10");
        if (json) {
            arguments.emplace_back("--json");
        }
        const Finished result = run(arguments, {}, Output::readerGone);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "quarnel-check: cannot write the report: Broken pipe\n");
    }
}

} // namespace
