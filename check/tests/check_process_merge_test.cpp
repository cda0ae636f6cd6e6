// quarnel-check joining the reports of parts of a range into the report of one run.
#include "ProcessTestSupport.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace processtest;

// Runs the checker on parts of a range, saves each JSON report to a file and hands the files to a
// second run with --merge. The joined result is held against one run over the whole range, or the
// refusal against its exact wording. Reports are plain files in the run folder: part() makes one
// with a real run, edited() rewrites one through a JSON tree, and both end in written(), so a name
// used twice replaces the earlier file. merge() only builds the argument list, and the caller
// passes it to run(). Exit status 0 means that nothing was found, 1 that something was, and 2 that
// there is no report to use.
std::string written(const std::string& name, const std::string& text) {
    const std::string path = runFolder() + "/" + name;
    // Binary mode keeps the bytes as given, which matters for reports cut at an exact length. A
    // failed open is recorded without ending the test, so the path comes back even when nothing
    // was written.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    return path;
}

// Reads the file whole and byte for byte. A file that cannot be opened gives an empty string and
// no error here; the JSON parser then throws on it.
std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The report of one part, made with these arguments and written to a file of this name.
std::string part(const std::string& name, std::vector<std::string> arguments,
                 const Environment& environment = {}) {
    // Added after the caller's own arguments, so callers pass neither option themselves. The
    // vector is taken by value, which leaves the caller's copy as it was.
    arguments.insert(arguments.end(), {"--json", "--jobs", "1"});
    const Finished result = run(arguments, environment);
    // Status 1 is let through on purpose: a part that found failures is still a report that can be
    // joined. Only 2 means that there is none.
    EXPECT_NE(result.status, 2) << result.err;
    return written(name, result.out);
}

// A copy of a report, changed as a hand might change it.
std::string edited(const std::string& report, const std::string& name,
                   const std::function<void(nlohmann::json&)>& change) {
    // The source is read completely before anything is written, so the new name may be that of the
    // report itself, as with short_low.json below. Invalid JSON throws here, which fails the test.
    nlohmann::json document = nlohmann::json::parse(contents(report));
    change(document);
    // The tree keeps its keys sorted, so an edited report has them in another order than the
    // checker wrote them. The edited reports that are expected to join show that the order does
    // not matter.
    return written(name, document.dump(2));
}

// Puts the report files right after --merge and further options behind them. Nothing is run here,
// and the files need not exist, which the refusal of a missing file relies on.
std::vector<std::string> merge(const std::vector<std::string>& files,
                               std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--merge"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The report without what depends on the machine and the moment: how long it took, on how
// many jobs, at what rate, and how many reports it was joined from.
std::string withoutTimes(const std::string& text) {
    // The inner pass cuts the Longs line after its bracketed count, so "Longs     0 to 1999
    // (2000), joined from 2 reports, ..." ends at "(2000)". The outer pass cuts the line of the
    // calls after "calls". Both patterns need a newline on either side and put both back, so the
    // number of lines stays the same.
    return std::regex_replace(
        std::regex_replace(text, std::regex("\n(Longs +[^\n]*\\)), [^\n]*\n"), "\n$1\n"),
        std::regex("\n([0-9]+ calls), [^\n]*\n"), "\n$1\n");
}

// The same for the JSON form, on a copy of the document. Erasing a key that is absent does
// nothing, so one list serves both a joined report, which has no callsPerSecond, and the report of
// one run.
nlohmann::json withoutTimes(nlohmann::json document) {
    for (const char* key : {"jobs", "seconds", "callsPerSecond", "joined"}) {
        document.erase(key);
    }
    return document;
}

// Each case runs the whole range once as text and once as JSON, then runs three adjoining parts
// and joins them in different orders. What is left after withoutTimes() must be equal,
// counterexamples and their order included.
TEST(Merge, ARangeSplitInThreeJoinsIntoTheReportOfOneRun) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::array<std::string, 4>
            bounds; // the first Long, the ends of the first two parts, the last
    };
    // Each case aims at something that plain adding up would get wrong: inputs that more than one
    // part checks, a list of examples with a limit, or a call that never returned. The bounds
    // decide which part meets it.
    const std::vector<Case> cases = {
        // Contract failures and differences in the sweep, and lobyte wrong on half the words,
        // which every part checks again: a word counts once.
        {"sweep",
         {"--quarnel", fixture("byte2_once", "libquarnel.so"), "--tlbinf32",
          fixture("lobyte_sign", "libTLBINF32.so"), "--against", referenceQuarnel(),
          "--against-tlbinf32", referenceTlbinf32(), "--jobs", "1"},
         {"564400000", "564466666", "564533333", "564600000"}},
        // ParseDword on every Long of the range, and on the sampled Longs, which every part
        // compares again; more counterexamples than by default.
        {"every Long",
         {"--against", fixture("field_wraps", "libquarnel.so"), "--parse-longs", "all", "--jobs",
          "2", "--examples", "9"},
         {"-1500", "-501", "499", "1499"}},
        // A call that does not return, in the middle part: counted and listed as one.
        {"byte1_crash",
         {"--quarnel", fixture("byte1_crash", "libquarnel.so"), "--jobs", "2"},
         {"74000", "74499", "74700", "75000"}},
        // A word whose call crashes, given by the Longs of two parts: one call of it, as in one
        // run, which calls each word once.
        {"lobyte_crash",
         {"--tlbinf32", fixture("lobyte_crash", "libTLBINF32.so"), "--jobs", "2"},
         {"0", "70000", "140000", "200000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh copy of the case's arguments each time, so that ranges and --json do
        // not pile up from one run to the next.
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
        // The case must find something. With status 0 the comparison would say nothing about how
        // failures and counterexamples are joined.
        ASSERT_EQ(oneText.status, 1) << oneText.out << oneText.err;

        std::vector<std::string> parts;
        for (std::size_t i = 0; i < 3; ++i) {
            // A part begins one Long after the end of the part before it. The bounds 564400000,
            // 564466666, 564533333 and 564600000 give 564400000:564466666, 564466667:564533333 and
            // 564533334:564600000, with no gap and no overlap. It works below zero too: after -501
            // comes -500.
            const std::string from =
                i == 0 ? c.bounds[0] : std::to_string(std::stoll(c.bounds[i]) + 1);
            const Finished part = run(withRange(from + ":" + c.bounds[i + 1], true));
            // A single part may hold with status 0 although the whole range does not, as when the
            // crash lies in another part.
            ASSERT_NE(part.status, 2) << part.out << part.err;
            // The next case writes over part0.json to part2.json, so whatever reads them has to
            // run within this iteration.
            parts.push_back(written("part" + std::to_string(i) + ".json", part.out));
        }
        // In any order.
        const Finished joinedText = run(merge({parts[2], parts[0], parts[1]}, {"--range", whole}));
        EXPECT_EQ(joinedText.status, 1) << joinedText.err;
        EXPECT_EQ(withoutTimes(joinedText.out), withoutTimes(oneText.out));
        // Looked for in the text as printed, because withoutTimes() removes it before the
        // comparison above.
        EXPECT_NE(joinedText.out.find("), joined from 3 reports, "), std::string::npos)
            << joinedText.out;
        // Another order of the parts, and --range written with an equals sign, so that both
        // spellings are used.
        const Finished joinedJson =
            run(merge({parts[1], parts[2], parts[0]}, {"--range=" + whole, "--json"}));
        EXPECT_EQ(joinedJson.status, 1) << joinedJson.err;
        const nlohmann::json joined = nlohmann::json::parse(joinedJson.out);
        EXPECT_EQ(withoutTimes(joined), withoutTimes(nlohmann::json::parse(oneJson.out)));
        EXPECT_EQ(joined["joined"], 3);
        // The parts' seconds add up to no rate of anything.
        EXPECT_FALSE(joined.contains("callsPerSecond")) << joinedJson.out;
        EXPECT_EQ(joinedText.out.find(" calls/s"), std::string::npos) << joinedText.out;

        // A join joins again, with the reports it was joined from.
        const Finished lower = run(
            merge({parts[0], parts[1]}, {"--range", c.bounds[0] + ":" + c.bounds[2], "--json"}));
        // The joined report of the first two parts is the input of the next join, so there is no
        // use in going on without it. Status 1 also requires the case's failure to show up within
        // these two parts.
        ASSERT_EQ(lower.status, 1) << lower.err;
        const Finished again =
            run(merge({parts[2], written("lower.json", lower.out)}, {"--range", whole}));
        EXPECT_EQ(again.status, 1) << again.err;
        EXPECT_EQ(withoutTimes(again.out), withoutTimes(joinedText.out));
        // Three, although only two files were given: the one part counts as 1 and the joined
        // report as the 2 it was made from.
        EXPECT_NE(again.out.find("), joined from 3 reports, "), std::string::npos) << again.out;
    }
}

// low and high fit together, as the end of the test shows. The other reports differ from them in
// one respect each, so that a refusal can be put down to that respect alone.
TEST(Merge, ReportsThatDoNotFitTogetherAreRefused) {
    const std::string low = part("low.json", {"--range", "0:999"});
    const std::string high = part("high.json", {"--range", "1000:1999"});
    // Shares the Longs 900 to 999 with low. The next report shares just 999, the last one of low,
    // which tests the edge of the overlap check and the wording for a single Long.
    const std::string overlapping = part("overlapping.json", {"--range", "900:1999"});
    const std::string byOne = part("by_one.json", {"--range", "999:1999"});
    // Leaves 1000 to 2999 unchecked when joined with low, a gap between two reports and not at an
    // end of the range.
    const std::string beyond = part("beyond.json", {"--range", "3000:3999"});
    const std::string other = part("other.json", {"--range", "1000:1999", "--quarnel",
                                                  fixture("byte2_once", "libquarnel.so")});
    const std::string compared =
        part("compared.json", {"--range", "1000:1999", "--against", referenceQuarnel()});
    const std::string strict = part("strict.json", {"--range", "1000:1999", "--strict-field"});
    // Made with 2.5 where low has the default of 5, and the next one with 3 examples where low has
    // 5. The messages quote both values.
    const std::string limited =
        part("limited.json", {"--range", "1000:1999", "--time-limit", "2.5"});
    const std::string fewer = part("fewer.json", {"--range", "1000:1999", "--examples", "3"});
    // Two earlier builds under the same file name, each beside a copy of itself: only their
    // digests tell them apart.
    const std::string oldFolder = runFolder() + "/old";
    const std::string olderFolder = runFolder() + "/older";
    // Creating a folder that is already there is no error, and the copies below overwrite, so
    // files left in the run folder do not get in the way.
    std::filesystem::create_directories(oldFolder);
    std::filesystem::create_directories(olderFolder);
    std::filesystem::copy_file(referenceQuarnel(), oldFolder + "/libquarnel.so",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(fixture("byte2_once", "libquarnel.so"),
                               olderFolder + "/libquarnel.so",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string againstOld =
        part("against_old.json", {"--range", "0:999", "--against", oldFolder + "/libquarnel.so"});
    const std::string againstOlder =
        part("against_older.json",
             {"--range", "1000:1999", "--against", olderFolder + "/libquarnel.so"});
    // Valid JSON that names another tool, so it has to be refused for what it says and not by the
    // parser.
    const std::string notReport = written("not_a_report.json", "{\"tool\": \"something\"}");
    const std::string empty = written("empty.json", "");
    // The report must be longer than 1000 bytes for this to cut anything; a shorter one would come
    // through whole and be a valid report.
    const std::string cut = written("cut.json", contents(high).substr(0, 1000));

    const std::string range = "--range=0:1999";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string says;
    };
    // Where two reports are named, the one with the lower Longs comes first, whatever the order of
    // the arguments: {byOne, low} is answered with "low and byOne". Without --range the join has
    // to cover all 32-bit signed values, hence the gaps from -2147483648 and up to 2147483647.
    const std::vector<Case> cases = {
        {"overlapping", merge({low, overlapping}, {range}),
         "cannot join " + low + " and " + overlapping + ": both checked the Longs 900 to 999"},
        {"overlapping by one Long", merge({byOne, low}, {range}),
         "cannot join " + low + " and " + byOne + ": both checked the Long 999"},
        {"a gap", merge({beyond, low}, {"--range", "0:3999"}),
         "cannot join the reports: none of them checked the Longs 1000 to 2999, of --range "
         "0:3999"},
        {"the first missing", merge({high}, {range}),
         "cannot join the reports: none of them checked the Longs 0 to 999, of --range 0:1999"},
        {"the last missing, and more", merge({low, high}, {"--range", "-5:3000"}),
         "cannot join the reports: none of them checked the Longs -5 to -1 and 2000 to 3000, of "
         "--range -5:3000"},
        {"every Long unless a range is given", merge({low, high}),
         "cannot join the reports: none of them checked the Longs -2147483648 to -1 and 2000 to "
         "2147483647, of every Long (--range says which to join)"},
        {"beyond the range", merge({low, high}, {"--range", "0:1500"}),
         "cannot join the reports: they checked Longs outside --range 0:1500 (from 0 to 1999)"},
        {"other libraries", merge({low, other}, {range}),
         "cannot join " + low + " and " + other +
             ": they checked different quarnel builds (SHA-256 " + sha256sum(referenceQuarnel()) +
             " and " + sha256sum(fixture("byte2_once", "libquarnel.so")) + ")"},
        {"one compared", merge({low, compared}, {range}),
         "cannot join " + low + " and " + compared +
             ": they held quarnel against different earlier builds"},
        {"earlier builds of the same file name", merge({againstOld, againstOlder}, {range}),
         "cannot join " + againstOld + " and " + againstOlder +
             ": they held quarnel against different earlier builds"},
        {"a strict part above", merge({low, strict}, {range}),
         "cannot join " + low + " and " + strict +
             ": one holds the field rule strictly and the other does not"},
        {"another time limit", merge({low, limited}, {range}),
         "cannot join " + low + " and " + limited +
             ": they were made with different time limits (--time-limit 5 and 2.5)"},
        {"other examples", merge({low, fewer}, {range}),
         "cannot join " + low + " and " + fewer +
             ": they show different numbers of counterexamples (--examples 5 and 3)"},
        {"not a report", merge({low, notReport}, {range}),
         notReport + " is not a report to join: it is not a report of quarnel-check"},
        {"an empty file", merge({low, empty}, {range}),
         empty + " is not a report to join: it is empty"},
        {"a file cut short", merge({low, cut}, {range}),
         cut + " is not a report to join: it ends before its JSON document does, as a file cut "
               "short does"},
        {"no file", merge({low, "/nonexistent/report.json"}, {range}),
         "cannot read /nonexistent/report.json: No such file or directory"},
        {"a check as well", merge({low, high}, {"--jobs", "2"}),
         "--merge joins reports and checks nothing: it takes no option but --range, --json, "
         "--junit and --no-progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished result = run(c.arguments);
        EXPECT_EQ(result.status, 2);
        // A refused join leaves standard output empty, so a script that reads it cannot take a
        // partial report for a result.
        EXPECT_EQ(result.out, "");
        // The newline is part of what is searched for, so the message must end where the expected
        // text ends.
        EXPECT_NE(result.err.find("quarnel-check: " + c.says + "\n"), std::string::npos)
            << result.err;
        // One line, whatever the parser had to say.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'),
                  c.says.starts_with("--") ? 2 : 1)
            << result.err;
    }
    // The counterpart of the refusals: the same two reports join once the range matches them, even
    // with the higher one given first.
    const Finished fits = run(merge({high, low}, {"--range", "0:1999"}));
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_NE(fits.out.find("Longs     0 to 1999 (2000), joined from 2 reports"), std::string::npos)
        << fits.out;
    // One report may be joined alone if it covers the range. The text then says "1 report" in the
    // singular.
    const Finished alone = run(merge({low}, {"--range", "0:999"}));
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find("Longs     0 to 999 (1000), joined from 1 report, "),
              std::string::npos)
        << alone.out;
}

// A call of the Long 1005 that crashed once, as notRepeated lists it.
nlohmann::json notRepeated() {
    // The fields agree with each other, as 000003ED is 3 * 256 + 14 * 16 + 13 = 1005, and the Long
    // lies within the report of 1000 to 1999. A case that uses this call is therefore refused for
    // the thing it changes and not for the call itself.
    return {{"long", 1005},
            {"hex", "000003ED"},
            {"outcome", "crashed"},
            {"signal", 11},
            {"text", "a call of Long 1005 crashed (signal 11); none did"},
            {"order", 60},
            {"stage", 0},
            {"arguments", {1005, 0, 0, 0}},
            {"status", 11}};
}

// Each case makes a real report contradict itself and stay valid JSON. Where one change would
// upset several checks, the case adjusts the other fields too, so that only the intended
// contradiction is left.
TEST(Merge, AReportIsNotTrustedAsWritten) {
    const std::string low = part("trusted_low.json", {"--range", "0:999"});
    const std::string high = part("trusted_high.json", {"--range", "1000:1999"});
    // Holds one wrong answer of Byte2. Its range lies far outside the 0:1999 asked for below, so
    // the expected message also shows that a report is checked by itself before it is held against
    // the range or the other reports.
    const std::string failing =
        part("trusted_failing.json", {"--range", "564512000:564513000", "--quarnel",
                                      fixture("byte2_once", "libquarnel.so")});
    // Returns a reference into the document, so that an assignment changes the report itself. If
    // no row has the name, the document comes back instead and the change lands at its top level.
    auto row = [](nlohmann::json& document, const std::string& name) -> nlohmann::json& {
        for (nlohmann::json& entry : document["functions"]) {
            if (entry["name"] == name) {
                return entry;
            }
        }
        return document;
    };
    // from is the path of the report to change. says is only the beginning of the expected reason,
    // since some messages go on with a number that depends on the run.
    struct Case {
        const char* name;
        std::string from;
        std::function<void(nlohmann::json&)> change;
        std::string says;
    };
    // The cases that use an index count on the order of the report: quarnel before TLBINF32 in
    // libraries, and Byte2 and Byte3 at positions 2 and 3 of functions.
    const std::vector<Case> cases = {
        // A build whose file could not be read has no digest, so any two such builds would
        // pass for one.
        {"no digest", high, [](nlohmann::json& d) { d["libraries"][0]["sha256"] = ""; },
         "its quarnel has no SHA-256 (its file could not be read), so nothing shows that it is "
         "the build the other reports checked"},
        {"no SHA-256", high, [](nlohmann::json& d) { d["libraries"][1]["sha256"] = "1234"; },
         "its TLBINF32 has a \"sha256\" that is no SHA-256"},
        {"no row", high,
         [](nlohmann::json& d) { d["functions"].erase(d["functions"].begin() + 2); },
         "it has no row of Byte2"},
        {"two rows", high, [](nlohmann::json& d) { d["functions"].push_back(d["functions"][3]); },
         "its functions has two rows of Byte3"},
        {"more Longs than its range", high, [](nlohmann::json& d) { d["range"]["longs"] = 2000; },
         "its range counts 2000 Longs from 1000 to 1999"},
        {"failures not shown", high,
         [&row](nlohmann::json& d) {
             // With 5 examples allowed, 3 failures must show 3 counterexamples, and there are
             // none. holds is set to false so that the verdict agrees with the count.
             row(d, "Byte2")["failures"] = 3;
             d["holds"] = false;
         },
         "its row of Byte2 counts 3 wrong answers but shows 0 of them, with --examples 5"},
        {"a counterexample not counted", failing,
         [&row](nlohmann::json& d) {
             // The reverse: the count is gone but the counterexample is still listed. A verdict of
             // true agrees with a count of 0, which leaves the list as the contradiction.
             row(d, "Byte2")["failures"] = 0;
             d["holds"] = true;
         },
         "its row of Byte2 counts 0 wrong answers but shows 1 of them, with --examples 5"},
        {"a verdict its counts do not give", failing, [](nlohmann::json& d) { d["holds"] = true; },
         "it says that every contract holds, and its counts say otherwise"},
        {"a crash not listed", high,
         [&row](nlohmann::json& d) {
             // One failure that is also a call that did not return should be listed among the
             // row's unreturned calls, and that list is still empty.
             row(d, "Byte1")["failures"] = 1;
             row(d, "Byte1")["unreturned"] = 1;
             d["holds"] = false;
         },
         "its row of Byte1 counts 1 unreturned of 1 failures and lists 0 calls that did not "
         "return"},
        {"calls that do not add up", high, [](nlohmann::json& d) { d["calls"] = 5; },
         "it counts 5 calls in all, where its rows add up to "},
        {"another version", high, [](nlohmann::json& d) { d["version"] = "0.99"; },
         "it was made by quarnel-check 0.99, not by this 1.00"},
        {"a count that is none", high, [&row](nlohmann::json& d) { row(d, "Byte0")["calls"] = -1; },
         "its row of Byte0 has a \"calls\" that is not a count"},
        {"calls not made, not counted", high,
         [&row](nlohmann::json& d) {
             // 1000 Longs take 1000 calls, and 997 made plus 0 not made falls 3 short. The total
             // goes down by 3 as well, or the sum over the rows would be wrong too.
             row(d, "Byte0")["calls"] = 997;
             d["calls"] = d["calls"].get<std::uint64_t>() - 3;
         },
         "its row of Byte0 counts 997 calls and 0 not made, where its 1000 Longs take 1000"},
        {"calls not made, and a verdict that holds", high,
         [&row](nlohmann::json& d) {
             // Now 997 + 3 = 1000 adds up, and only the verdict is wrong: a contract cannot be
             // said to hold while calls of it were not made.
             row(d, "Byte0")["calls"] = 997;
             row(d, "Byte0")["uncalled"] = 3;
             d["calls"] = d["calls"].get<std::uint64_t>() - 3;
         },
         "it says that every contract holds, and its counts say otherwise"},
        {"calls not made of a function not called any more", high,
         [&row](nlohmann::json& d) {
             // A row either stopped calling its function or ran short of single calls. Having both
             // is the contradiction here.
             row(d, "Byte0")["uncalled"] = 3;
             row(d, "Byte0")["stopped"] = true;
             d["holds"] = false;
         },
         "its row of Byte0 counts calls not made of a function no longer called"},
        {"calls not made that are none", high,
         [&row](nlohmann::json& d) { row(d, "Byte0")["uncalled"] = "3"; },
         "its row of Byte0 has a \"uncalled\" that is not a count"},
        {"a call that did not return once, and a verdict that holds", high,
         [](nlohmann::json& d) {
             // The row counts stay as they were, without a failure, and holds stays true. The
             // listed call alone must be enough to rule out that verdict.
             d["notRepeated"] = {{"count", 1}, {"first", {notRepeated()}}};
         },
         "it says that every contract holds, and its counts say otherwise"},
        {"calls that did not return once, not shown", high,
         [](nlohmann::json& d) {
             // The count is 2 and the list stays empty, although up to 5 calls would be shown.
             d["notRepeated"]["count"] = 2;
             d["holds"] = false;
         },
         "its notRepeated counts 2 calls but shows 0 of them, with --examples 5"},
        {"a call that did not return once, that returned", high,
         [](nlohmann::json& d) {
             // notRepeated is for calls that did not return, and "wrong" is the outcome of a call
             // that came back with an answer.
             nlohmann::json call = notRepeated();
             call["outcome"] = "wrong";
             d["notRepeated"] = {{"count", 1}, {"first", {call}}};
             d["holds"] = false;
         },
         "a call of its notRepeated has an \"outcome\" of a call that returned"},
        {"a function blamed for a call that no repeat failed", high,
         [&row](nlohmann::json& d) {
             // The counts fit the one listed call and the verdict is false, so only the outcome is
             // out of place: a call that failed once and never again belongs in notRepeated, not
             // in a function's row.
             nlohmann::json call = notRepeated();
             call["outcome"] = "did not return once";
             row(d, "Byte0")["unreturnedCalls"] = {call};
             row(d, "Byte0")["unreturned"] = 1;
             row(d, "Byte0")["failures"] = 1;
             d["holds"] = false;
         },
         "its row of Byte0 blames it for a call of which no repeat failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string changed = edited(c.from, "edited.json", c.change);
        // Pairs the changed report with an untouched one: low when high was changed, and high
        // otherwise.
        const std::string other = c.from == high ? low : high;
        const Finished result = run(merge({other, changed}, {"--range", "0:1999"}));
        EXPECT_EQ(result.status, 2) << result.out;
        EXPECT_EQ(result.out, "");
        // The message must name the changed file and not its partner. Nothing is required to
        // follow the expected text, which may stop in the middle of the sentence.
        EXPECT_NE(
            result.err.find("quarnel-check: " + changed + " is not a report to join: " + c.says),
            std::string::npos)
            << result.err;
    }
}

// Both parts use the same library file and the same options, so the digests and settings match.
// Only the environment of the higher part's run makes the fixture behave differently, and the join
// can notice that from the results alone.
TEST(Merge, WhatEveryPartChecksAlikeMustHaveComeOutAlike) {
    // The higher part ran where ParseDword crashes at start 200, or answers otherwise there:
    // that is in no report of the lower Longs, and no join of the two is one run's report.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* mood;
        std::string says;
    };
    const std::string moody = fixture("parsedword_moody", "libquarnel.so");
    // Each text stops just before the path of the lower report, which is added when it is
    // compared. The lower part ran undisturbed, so its side of the message has no failures and no
    // differences.
    const std::vector<Case> cases = {
        {"a crash",
         {"--quarnel", moody},
         "crash",
         "every report checks ParseDword's contract on the same Longs, and theirs differ: "
         "31326208 calls, 0 failures, 0 unreturned in "},
        {"the field rule, held strictly",
         {"--quarnel", moody, "--strict-field"},
         "field",
         "every report holds ParseDword's field rule against ours on the same Longs, and theirs "
         "differ: 0 of 15663104 calls differ in "},
        {"the comparison",
         {"--against", moody},
         "field",
         "every report compares ParseDword on the same inputs besides those of its range, and "
         "theirs differ: 0 of 31326208 inputs differ in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto withRange = [&c](const char* range) {
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {"--range", range});
            return arguments;
        };
        const std::string low = part("alike_low.json", withRange("0:999"));
        const std::string high =
            part("alike_high.json", withRange("1000:1999"), {{"QUARNEL_FIXTURE_MOOD", c.mood}});
        // Which fails on its own.
        const nlohmann::json alone = nlohmann::json::parse(contents(high));
        // A comparison with an earlier build has a verdict of its own, so a part counts as failing
        // if either holds or alike is false. Without this check a fixture that ignored its mood
        // would go unnoticed.
        EXPECT_FALSE(alone["holds"].get<bool>() &&
                     (!alone.contains("comparison") || alone["comparison"]["alike"].get<bool>()));
        const Finished result = run(merge({high, low}, {"--range", "0:1999"}));
        EXPECT_EQ(result.status, 2) << result.out;
        EXPECT_EQ(result.out, "");
        // The lower report is named first here as well, although the higher one is given first.
        EXPECT_NE(result.err.find("quarnel-check: cannot join " + low + " and " + high + ": " +
                                  c.says + low + ", "),
                  std::string::npos)
            << result.err;
    }
}

// Edits two real reports so that they look cut short, joins them, and checks which of the missing
// calls are added up and which are counted once.
TEST(Merge, CallsNotMadeAreAddedUpOverThePartsButParseDwordsOnce) {
    // Each part ran short of three calls of Byte0 and of ParseDword: ParseDword's contract is
    // checked on the same Longs in every part, as in one check of the whole.
    const auto short3 = [](nlohmann::json& d) {
        for (nlohmann::json& row : d["functions"]) {
            if (row["name"] == "Byte0" || row["name"] == "ParseDword") {
                // Moves 3 calls from made to not made, so the row still accounts for the number of
                // calls its Longs take.
                row["calls"] = row["calls"].get<std::uint64_t>() - 3;
                row["uncalled"] = 3;
            }
        }
        // 3 calls fewer in each of two rows make 6 fewer in total. The verdict has to become false
        // along with it, or the report would be refused before any joining.
        d["calls"] = d["calls"].get<std::uint64_t>() - 6;
        d["holds"] = false;
    };
    const std::string low =
        edited(part("short_low.json", {"--range", "0:999"}), "short_low.json", short3);
    const std::string high =
        edited(part("short_high.json", {"--range", "1000:1999"}), "short_high.json", short3);
    const Finished result = run(merge({low, high}, {"--range", "0:1999", "--json"}));
    // The reports are joined and not refused, but calls that were not made keep the result from
    // holding, hence 1 and not 0.
    EXPECT_EQ(result.status, 1) << result.err;
    const nlohmann::json joined = nlohmann::json::parse(result.out);
    EXPECT_FALSE(joined["holds"].get<bool>());
    // Byte0 is called on the Longs of each part, so its missing calls add up: 3 + 3 = 6, and 997 +
    // 997 = 1994 calls were made.
    EXPECT_EQ(joined["functions"][0]["uncalled"], 6);
    EXPECT_EQ(joined["functions"][0]["calls"], 2000 - 6);
    // Position 5 is ParseDword. It stays at 3 and not 6, because both parts checked the same Longs
    // for it and the join counts them once.
    EXPECT_EQ(joined["functions"][5]["uncalled"], 3);
    const Finished text = run(merge({low, high}, {"--range", "0:1999"}));
    EXPECT_NE(text.out.find("\n    not called on every Long of the range: 6 calls not made\n"),
              std::string::npos)
        << text.out;
}

// Joins two parts of a library that prints while it is called. The number of bytes is the sum of
// both, while the first line is taken from one of them.
TEST(Merge, TheLibrariesOutputIsAddedUpOverTheParts) {
    const std::string noisy = fixture("noisy", "libquarnel.so");
    const std::string low = part("noisy_low.json", {"--quarnel", noisy, "--range", "0:9"});
    const std::string high = part("noisy_high.json", {"--quarnel", noisy, "--range", "10:19"});
    const auto bytes = [](const std::string& file) {
        return nlohmann::json::parse(contents(file))["libraryOutput"]["bytes"].get<std::uint64_t>();
    };
    const Finished result = run(merge({high, low}, {"--range", "0:19", "--json"}));
    // What a library prints is reported but is no failure, so the join of two noisy parts still
    // ends with 0.
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json joined = nlohmann::json::parse(result.out);
    // Without this, a fixture that printed nothing would pass the sum below as 0 = 0.
    EXPECT_GT(bytes(low), 0U);
    EXPECT_EQ(joined["libraryOutput"]["bytes"], bytes(low) + bytes(high));
    // Expected from the part with the lower Longs, although the higher one is given first, as one
    // run over 0:19 would start there.
    EXPECT_EQ(joined["libraryOutput"]["firstLine"],
              nlohmann::json::parse(contents(low))["libraryOutput"]["firstLine"]);
}

} // namespace
