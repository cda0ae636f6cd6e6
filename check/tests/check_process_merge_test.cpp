// quarnel-check joining the reports of parts of a range into the report of one run.
#include "ProcessTestSupport.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace processtest;

std::string written(const std::string& name, const std::string& text) {
    const std::string path = runFolder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

// The report without what depends on the machine and the moment: how long it took, on how
// many jobs, at what rate.
std::string withoutTimes(const std::string& text) {
    return std::regex_replace(
        std::regex_replace(text, std::regex("\n(Longs +[^\n]*\\)), [^\n]*\n"), "\n$1\n"),
        std::regex("\n([0-9]+ calls), [^\n]*\n"), "\n$1\n");
}

nlohmann::json withoutTimes(nlohmann::json document) {
    for (const char* key : {"jobs", "seconds", "callsPerSecond"}) {
        document.erase(key);
    }
    return document;
}

TEST(Merge, ARangeSplitInThreeJoinsIntoTheReportOfOneRun) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::array<std::string, 4>
            bounds; // the first Long, the ends of the first two parts, the last
    };
    const std::vector<Case> cases = {
        // Contract failures and differences in the sweep, and lobyte wrong on half the words,
        // which every part checks again: a word counts once.
        {"sweep",
         {"--quarnel", fixture("byte2_once", "libquarnel.so"), "--tlbinf32",
          fixture("lobyte_sign", "libTLBINF32.so"), "--against", referenceQuarnel(),
          "--against-tlbinf32", referenceTlbinf32(), "--jobs", "1"},
         {"564400000", "564466666", "564533333", "564600000"}},
        // ParseDword on every Long of the range, and on the sampled Longs, which every part
        // compares again.
        {"every Long",
         {"--against", fixture("field_wraps", "libquarnel.so"), "--parse-longs", "all", "--jobs",
          "2"},
         {"-1500", "-501", "499", "1499"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto withRange = [&c](const std::string& range, bool json) {
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {"--range", range});
            if (json) {
                arguments.push_back("--json");
            }
            return arguments;
        };
        const std::string whole = c.bounds[0] + ":" + c.bounds[3];
        const Finished oneText = run(withRange(whole, false));
        const Finished oneJson = run(withRange(whole, true));
        ASSERT_EQ(oneText.status, 1) << oneText.out << oneText.err;

        std::vector<std::string> parts;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string from =
                i == 0 ? c.bounds[0] : std::to_string(std::stoll(c.bounds[i]) + 1);
            const Finished part = run(withRange(from + ":" + c.bounds[i + 1], true));
            ASSERT_EQ(part.status, 1) << part.out << part.err;
            parts.push_back(written("part" + std::to_string(i) + ".json", part.out));
        }
        // In any order.
        const Finished joinedText = run({"--merge", parts[2], parts[0], parts[1]});
        EXPECT_EQ(joinedText.status, 1) << joinedText.err;
        EXPECT_EQ(withoutTimes(joinedText.out), withoutTimes(oneText.out));
        EXPECT_NE(joinedText.out.find("), joined from 3 reports, "), std::string::npos)
            << joinedText.out;
        const Finished joinedJson = run({"--merge", parts[1], parts[2], parts[0], "--json"});
        EXPECT_EQ(joinedJson.status, 1) << joinedJson.err;
        EXPECT_EQ(withoutTimes(nlohmann::json::parse(joinedJson.out)),
                  withoutTimes(nlohmann::json::parse(oneJson.out)));
    }
}

TEST(Merge, ReportsThatDoNotFitTogetherAreRefused) {
    auto report = [](const std::string& name, std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--json", "--jobs", "1"});
        const Finished result = run(arguments);
        EXPECT_NE(result.status, 2) << result.err;
        return written(name, result.out);
    };
    const std::string low = report("low.json", {"--range", "0:999"});
    const std::string high = report("high.json", {"--range", "1000:1999"});
    const std::string overlapping = report("overlapping.json", {"--range", "900:1999"});
    const std::string beyond = report("beyond.json", {"--range", "3000:3999"});
    const std::string other = report("other.json", {"--range", "1000:1999", "--quarnel",
                                                    fixture("byte2_once", "libquarnel.so")});
    const std::string compared =
        report("compared.json", {"--range", "1000:1999", "--against", referenceQuarnel()});
    const std::string notReport = written("not_a_report.json", "{\"tool\": \"something\"}");
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"overlapping",
         {low, overlapping},
         "cannot join " + low + " and " + overlapping + ": both checked the Longs 900 to 999"},
        {"a gap",
         {beyond, low},
         "cannot join " + low + " and " + beyond + ": neither checked the Longs 1000 to 2999"},
        {"other libraries",
         {low, other},
         "cannot join " + low + " and " + other + ": they checked different quarnel builds"},
        {"one compared",
         {low, compared},
         "cannot join " + low + " and " + compared +
             ": they held quarnel against different earlier builds"},
        {"not a report",
         {low, notReport},
         notReport + " is not a report to join: it is not a report of quarnel-check"},
        {"no file",
         {low, "/nonexistent/report.json"},
         "cannot read /nonexistent/report.json: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"--merge"};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        const Finished result = run(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("quarnel-check: " + c.says), std::string::npos) << result.err;
    }
    const Finished fits = run({"--merge", high, low});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_NE(fits.out.find("Longs     0 to 1999 (2000), joined from 2 reports"), std::string::npos)
        << fits.out;
}

} // namespace
