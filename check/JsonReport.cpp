/*
 * Writes a whole check as one JSON document, and reads such a document back so that it can be
 * joined with others. jsonReport sets the keys in order and leaves each part to a helper;
 * readReport parses a file and hands the document to reportFrom, which checks tool, version and
 * format first, then fills the options and the report, and last works out the verdicts again from
 * the counts. The part readers depend on the options and the range read before them. What they
 * refuse surfaces as a NotAReport that names the file.
 */
#include "JsonReport.h"

#include "FilePath.h"
#include "JsonObject.h"
#include "JsonRecords.h"
#include "ReportText.h"
#include "Sanitize.h"
#include "Version.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

namespace check {

namespace {

Function functionOfRow(const JsonObject& row, const std::string& where,
                       std::array<bool, functionCount>& seen) {
    const std::string name = row.text("name");
    const std::optional<Function> function = functionNamed(name);
    // An unknown name is quoted through dump, so that quotes and control characters in it show
    // escaped.
    if (!function) {
        throw Unreadable(where + " names a function " + ReadJson(name).dump());
    }
    // `seen` belongs to the caller and lasts for all rows of one list. A second row would silently
    // overwrite or add to the first one's numbers.
    if (seen[index(*function)]) {
        throw Unreadable(where + " has two rows of " + name);
    }
    seen[index(*function)] = true;
    return *function;
}

// The counterexamples a report shows are the first of those it counts: as many as it counts,
// up to as many as --examples asks for.
void checkShown(std::uint64_t counted, std::size_t shown, std::uint32_t examples,
                const std::string& where, const char* what) {
    // With --examples 5, a count of 3 must show 3 and a count of 12 must show 5. Showing fewer or
    // more than that is refused.
    if (shown != std::min<std::uint64_t>(counted, examples)) {
        throw Unreadable(where + " counts " + std::to_string(counted) + " " + what + " but shows " +
                         std::to_string(shown) + " of them, with --examples " +
                         std::to_string(examples));
    }
}

// One row for each function: its counts, its first counterexamples and its calls that did
// not return.
Json jsonFunctions(const CheckReport& report, const Options& options) {
    Json functions = Json::array();
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        const FunctionReport& row = report.functions[f];
        Json counterexamples = Json::array();
        // The report may keep more counterexamples than were asked for, so the list is cut to the
        // number that checkShown will expect on reading.
        for (std::uint32_t e = 0; e < row.failures.shown(options.examples); ++e) {
            counterexamples.push_back(jsonFailure(function, row.failures.first[e]));
        }
        Json unreturned = Json::array();
        // These are listed in full, whatever --examples says, so "unreturned" is also the length
        // of the list, and readFunctions holds the two against each other.
        for (const Failure& failure : row.unreturned) {
            unreturned.push_back(jsonFailure(function, failure));
        }
        Json entry = {
            {"name", functionName(function)},
            {"library", libraryName(libraryOf(function))},
            {"present", row.present},
            {"calls", row.calls},
            {"failures", row.failures.count},
            {"unreturned", row.unreturned.size()},
            {"uncalled", row.uncalled},
            {"stopped", row.stopped},
            {"counterexamples", std::move(counterexamples)},
            {"unreturnedCalls", std::move(unreturned)},
        };
        // Only functions called per word have these two keys, and readFunctions asks for them
        // under the same condition.
        if (calledPerWord(function)) {
            entry["words"] = jsonRuns(row.words);
            entry["failedWords"] = jsonRuns(row.failedWords);
        }
        functions.push_back(std::move(entry));
    }
    return functions;
}

void readFunctions(const JsonObject& json, ReadReport& read) {
    CheckReport& report = read.report;
    std::array<bool, functionCount> seen{};
    for (const ReadJson& rowJson : json.array("functions")) {
        // The row is wrapped twice: first under a general name, until its function is known, then
        // under that function's name, so that later complaints say which row they mean.
        const JsonObject row(rowJson, "a row of its functions");
        const Function function = functionOfRow(row, "its functions", seen);
        const std::string where = "its row of " + std::string(functionName(function));
        const JsonObject named(rowJson, where);
        FunctionReport& entry = report.functions[index(function)];
        entry.present = named.flag("present");
        entry.calls = named.count("calls");
        entry.stopped = named.flag("stopped");
        entry.failures.count = named.count("failures");
        const std::uint64_t unreturnedCount = named.count("unreturned");
        for (const ReadJson& example : named.array("unreturnedCalls")) {
            entry.unreturned.push_back(
                failureFrom(JsonObject(example, where + "'s unreturned call")));
            const Ending outcome = entry.unreturned.back().outcome;
            // failureFrom also takes wrong and garbageCounted, which have no place in this list. A
            // vanished call passes here and is refused below with a message of its own.
            if (!unreturned(outcome) && outcome != Ending::vanished) {
                throw Unreadable(where + " lists a call that returned among those that did not");
            }
        }
        const ReadJson& counterexamples = named.array("counterexamples");
        for (const ReadJson& example : counterexamples) {
            entry.failures.insert(failureFrom(JsonObject(example, where + "'s counterexample")));
        }
        // A call of which no repeat crashed is no function's: it is listed apart, in
        // notRepeated.
        const auto notRepeated = [](const Failure& failure) {
            return failure.outcome == Ending::vanished;
        };
        // Only the first `kept` places hold counterexamples that were read, so the search ends
        // there and not at the end of the array.
        if (std::any_of(entry.unreturned.begin(), entry.unreturned.end(), notRepeated) ||
            std::any_of(entry.failures.first.begin(),
                        entry.failures.first.begin() + entry.failures.kept, notRepeated)) {
            throw Unreadable(where + " blames it for a call of which no repeat failed");
        }
        // "failures" counts the unreturned calls as well, so there can be no more of them than
        // failures. This has to be settled before the subtraction below, which is unsigned and
        // would wrap to a huge number.
        if (entry.unreturned.size() != unreturnedCount || unreturnedCount > entry.failures.count) {
            throw Unreadable(where + " counts " + std::to_string(unreturnedCount) +
                             " unreturned of " + std::to_string(entry.failures.count) +
                             " failures and lists " + std::to_string(entry.unreturned.size()) +
                             " calls that did not return");
        }
        // If fewer were kept than the document lists, the list was longer than a report has room
        // for.
        if (entry.failures.kept != counterexamples.size()) {
            throw Unreadable(where + " shows more counterexamples than a report keeps");
        }
        // Unreturned calls have their own list, so only the rest is expected here: 7 failures of
        // which 2 did not return leave 5 wrong answers, and with --examples 3 the row must show 3.
        checkShown(entry.failures.count - unreturnedCount, entry.failures.kept,
                   read.options.examples, where, "wrong answers");
        entry.uncalled = named.count("uncalled");
        if (!entry.present && (entry.calls != 0 || entry.failures.count != 0)) {
            throw Unreadable(where + " counts calls of a function that is not exported");
        }
        // Calls not made are counted of a function that was to be called on every Long: one
        // that is exported and still called.
        if (entry.uncalled != 0 && (!entry.present || entry.stopped)) {
            throw Unreadable(where + " counts calls not made of a function " +
                             (entry.present ? "no longer called" : "that is not exported"));
        }
        // For a function with 4 calls per Long, 100 Longs take 400: 390 calls and 10 not made are
        // enough, 389 and 10 are not. More than is due passes. A function that is missing, was
        // stopped or is called per word owes no such number.
        const std::uint64_t due = report.longs * callsPerLong(function);
        if (entry.present && !entry.stopped && !calledPerWord(function) &&
            entry.calls + entry.uncalled < due) {
            throw Unreadable(where + " counts " + std::to_string(entry.calls) + " calls and " +
                             std::to_string(entry.uncalled) + " not made, where its " +
                             std::to_string(report.longs) + " Longs take " + std::to_string(due));
        }
        if (calledPerWord(function)) {
            entry.words = runsFrom(named, "words");
            entry.failedWords = runsFrom(named, "failedWords");
        }
    }
    // Rows may come in any order, but none may be missing: a function without a row would look
    // like one that was never exported.
    for (std::size_t f = 0; f < functionCount; ++f) {
        if (!seen[f]) {
            throw Unreadable("it has no row of " +
                             std::string(functionName(static_cast<Function>(f))));
        }
    }
}

// The calls that did not return once, under no function: each as it ended the first time.
Json jsonNotRepeatedCalls(const CheckReport& report, const Options& options) {
    Json notRepeated = Json::array();
    // The full count is written beside the list, which is cut to --examples, so a reader can tell
    // that there were more.
    for (std::uint32_t e = 0; e < report.notRepeated.shown(options.examples); ++e) {
        notRepeated.push_back(jsonNotRepeated(report.notRepeated.first[e]));
    }
    return {{"count", report.notRepeated.count}, {"first", std::move(notRepeated)}};
}

void readNotRepeated(const JsonObject& json, ReadReport& read) {
    FirstExamples<examplesKept, Failure>& notRepeated = read.report.notRepeated;
    const JsonObject calls(json.at("notRepeated"), "its notRepeated");
    const ReadJson& first = calls.array("first");
    for (const ReadJson& callJson : first) {
        notRepeated.insert(notRepeatedFrom(JsonObject(callJson, "a call of its notRepeated")));
    }
    notRepeated.count = calls.count("count");
    // Compared before checkShown, which is given the length of the list and would not notice that
    // some calls were not kept.
    if (notRepeated.kept != first.size()) {
        throw Unreadable(calls.where() + " shows more of them than a report keeps");
    }
    checkShown(notRepeated.count, first.size(), read.options.examples, calls.where(), "calls");
}

Json jsonFieldRule(const CheckReport& report, const Options& options) {
    Json differences = Json::array();
    for (std::uint32_t e = 0; e < report.fieldDifferences.shown(options.examples); ++e) {
        differences.push_back(jsonFieldDifference(report.fieldDifferences.first[e]));
    }
    return {
        {"calls", report.fieldCalls},
        {"differences", report.fieldDifferences.count},
        {"strict", options.strictField},
        {"first", std::move(differences)},
    };
}

void readFieldRule(const JsonObject& json, ReadReport& read) {
    CheckReport& report = read.report;
    const JsonObject rule(json.at("fieldRule"), "its field rule");
    report.fieldCalls = rule.count("calls");
    // Kept among the options because holds needs it when reportFrom works out the verdict again.
    read.options.strictField = rule.flag("strict");
    const ReadJson& first = rule.array("first");
    for (const ReadJson& differenceJson : first) {
        // The number kept so far serves as the order: the differences read get 0, 1, 2 and so on,
        // as they stand in the list.
        report.fieldDifferences.insert(
            fieldDifferenceFrom(JsonObject(differenceJson, "a difference of its field rule"),
                                report.fieldDifferences.kept));
    }
    report.fieldDifferences.count = rule.count("differences");
    if (report.fieldDifferences.kept != first.size()) {
        throw Unreadable("its field rule shows more differences than a report keeps");
    }
    checkShown(report.fieldDifferences.count, first.size(), read.options.examples, "its field rule",
               "differences");
}

Json jsonComparison(const CheckReport& report, const Options& options) {
    const ComparisonReport& comparison = report.comparison;
    Json earlier = Json::array();
    for (std::size_t i = 0; i < libraryCount; ++i) {
        // Only a library that was compared with an earlier build has a record here, so this list
        // may hold one library or both.
        if (comparison.against[i]) {
            earlier.push_back(jsonLibrary(comparison.earlier[i], static_cast<Library>(i)));
        }
    }
    Json functions = Json::array();
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        // A function of a library without an earlier build gets no row at all, unlike one that
        // could not be compared, which gets a row with the reason.
        if (!comparison.against[index(libraryOf(function))]) {
            continue;
        }
        Json row = {{"name", functionName(function)},
                    {"library", libraryName(libraryOf(function))}};
        // Such a row ends with its reason and has no counts. readComparison knows it by "missing"
        // and passes over it.
        if (const std::string why = notComparedText(report, function); !why.empty()) {
            row["missing"] = why;
            functions.push_back(std::move(row));
            continue;
        }
        // The totals and the joint list are for people: readComparison takes its counts and
        // differences from the two shares below.
        row["inputs"] = comparison.comparedCount(function);
        row["differences"] = comparison.differenceCount(function);
        row["stopped"] = comparison.stopped[f];
        Json first = Json::array();
        for (const Difference& difference :
             comparison.firstDifferences(function, options.examples)) {
            first.push_back(jsonDifference(function, difference));
        }
        row["first"] = std::move(first);
        // Apart, for --merge: the work that depends on the range, and the sampled work that
        // every report of a split range repeats.
        for (const Share share : {Share::ofRange, Share::sampled}) {
            const auto& kept = comparison.tally.differences[index(share)][f];
            Json shown = Json::array();
            for (std::uint32_t i = 0; i < kept.shown(options.examples); ++i) {
                shown.push_back(jsonDifference(function, kept.first[i]));
            }
            row[std::string(shareName(share))] = {
                {"inputs", comparison.tally.compared[index(share)][f]},
                {"differences", kept.count},
                {"first", std::move(shown)},
            };
        }
        functions.push_back(std::move(row));
    }
    // Either a number or the text "all", so the reader has to try both kinds.
    Json parseLongs = comparison.parseLongs;
    if (comparison.parseLongsAll) {
        parseLongs = "all";
    }
    return {
        {"earlier", std::move(earlier)},
        {"parseLongs", std::move(parseLongs)},
        {"functions", std::move(functions)},
        {"alike", alike(report)},
    };
}

void readComparison(const JsonObject& json, ReadReport& read) {
    ComparisonReport& comparison = read.report.comparison;
    // The key is written only when something was compared, so its absence is no error and leaves
    // the comparison empty.
    if (!json.has("comparison")) {
        return;
    }
    const JsonObject compared(json.at("comparison"), "its comparison");
    for (const ReadJson& library : compared.array("earlier")) {
        const JsonObject earlier(library, "an earlier build of its comparison");
        const std::string name = earlier.text("name");
        // Any other name is refused as not TLBINF32's, by libraryFrom.
        const Library which = libraryNamed(name).value_or(Library::tlbinf32);
        if (comparison.against[index(which)]) {
            throw Unreadable("its comparison has two earlier builds of " + name);
        }
        // Marked by the library's own place and not by the place in the list, which need not hold
        // both.
        comparison.against[index(which)] = true;
        comparison.earlier[index(which)] = libraryFrom(earlier, which);
    }
    const ReadJson& parseLongs = compared.at("parseLongs");
    if (parseLongs == "all") {
        comparison.parseLongsAll = true;
    } else if (parseLongs.is_number_unsigned()) {
        comparison.parseLongs = parseLongs.get<std::uint64_t>();
    } else {
        throw Unreadable("its comparison has a \"parseLongs\" that is neither a count nor \"all\"");
    }
    // Guards against double rows only. No row is demanded for each function, as jsonComparison
    // leaves out those of a library without an earlier build.
    std::array<bool, functionCount> seen{};
    for (const ReadJson& rowJson : compared.array("functions")) {
        const Function function =
            functionOfRow(JsonObject(rowJson, "a row of its comparison"), "its comparison", seen);
        const std::string where = "its comparison of " + std::string(functionName(function));
        const JsonObject row(rowJson, where);
        // The function counts as seen, but its numbers stay at their defaults.
        if (row.has("missing")) {
            continue;
        }
        const std::size_t f = index(function);
        comparison.stopped[f] = row.flag("stopped");
        for (const Share share : {Share::ofRange, Share::sampled}) {
            const std::string name(shareName(share));
            // The name of the share goes into the place, so a complaint tells the part of the
            // range from the sampled part.
            const JsonObject part(row.at(name.c_str()), where + " (" + name + ")");
            auto& kept = comparison.tally.differences[index(share)][f];
            const ReadJson& first = part.array("first");
            for (const ReadJson& difference : first) {
                kept.insert(differenceFrom(JsonObject(difference, part.where() + "'s difference")));
            }
            kept.count = part.count("differences");
            comparison.tally.compared[index(share)][f] = part.count("inputs");
            if (kept.kept != first.size()) {
                throw Unreadable(part.where() + " shows more differences than a report keeps");
            }
            checkShown(kept.count, first.size(), read.options.examples, part.where(),
                       "differences");
        }
    }
    // Reached only when there is a comparison: otherwise the early return leaves these two options
    // at their defaults.
    read.options.parseLongs = comparison.parseLongs;
    read.options.parseLongsAll = comparison.parseLongsAll;
}

// The document: the libraries, what was checked and with what, then each part, then the
// verdicts, which must be what its counts give.
ReadReport reportFrom(const std::string& file, const ReadJson& document) {
    const JsonObject json(document, "it");
    // Asked with has first, so that some other JSON object is said to be no report of this tool
    // instead of one that lacks a key. A "tool" of another kind than text just compares unequal.
    if (!json.has("tool") || json.at("tool") != toolName) {
        throw Unreadable(std::string("it is not a report of ") + toolName);
    }
    // Version and format come before the rest, since another version may lay out its document
    // differently, and complaints about single keys would then mislead.
    if (json.text("version") != version) {
        throw Unreadable("it was made by " + std::string(toolName) + " " + json.text("version") +
                         ", not by this " + version);
    }
    if (json.at("format") != jsonFormat) {
        throw Unreadable("its format is " + json.at("format").dump() + ", not " +
                         std::to_string(jsonFormat));
    }
    // A report with an error was written without a range, counts or rows, so the reading stops
    // here with the reason it gives.
    if (json.has("error")) {
        throw Unreadable("it holds no check: " + json.text("error"));
    }
    ReadReport read;
    read.file = file;
    CheckReport& report = read.report;
    const ReadJson& libraries = json.array("libraries");
    if (libraries.size() != libraryCount) {
        throw Unreadable("it has not two libraries");
    }
    // The place in the list decides which library is expected, as jsonReport writes them in the
    // order of the enum. libraryFrom refuses two that are swapped.
    for (std::size_t i = 0; i < libraryCount; ++i) {
        const auto which = static_cast<Library>(i);
        report.libraries[i] =
            libraryFrom(JsonObject(libraries[i], "its " + std::string(libraryName(which))), which);
    }
    const JsonObject range(json.at("range"), "its range");
    read.options.first = range.whole("first");
    read.options.last = range.whole("last");
    report.longs = range.count("longs");
    // Worked out in 64 bits, since all Longs together are 2147483647 + 2147483648 + 1 =
    // 4294967296, which no 32-bit number holds. The order of the ends is tested first, so the cast
    // never sees a negative difference.
    if (read.options.first > read.options.last ||
        report.longs !=
            static_cast<std::uint64_t>(std::int64_t{read.options.last} - read.options.first + 1)) {
        throw Unreadable("its range counts " + std::to_string(report.longs) + " Longs from " +
                         std::to_string(read.options.first) + " to " +
                         std::to_string(read.options.last));
    }
    read.options.timeLimit = json.real("timeLimit");
    const std::uint64_t examples = json.count("examples");
    // Checked before the narrowing cast, and before the part readers measure their lists against
    // it.
    if (examples > examplesKept) {
        throw Unreadable("it shows more counterexamples than a report keeps");
    }
    read.options.examples = static_cast<std::uint32_t>(examples);
    // A join of reports joins again, and counts the reports it was joined from.
    report.joined = json.has("joined")
                        ? static_cast<std::size_t>(std::min<std::uint64_t>(
                              json.count("joined"), std::numeric_limits<std::uint32_t>::max()))
                        : 0;
    // jsonReport leaves the key out when nothing was joined, so a zero under it cannot come from
    // there.
    if (json.has("joined") && report.joined == 0) {
        throw Unreadable("it says it was joined from no report");
    }
    // Held to 65536 at most, so the cast to unsigned cannot cut a larger number down to an
    // unrelated one.
    report.jobs = static_cast<unsigned>(std::min<std::uint64_t>(json.count("jobs"), 1U << 16U));
    report.seconds = json.real("seconds");
    report.calls = json.count("calls");
    const JsonObject output(json.at("libraryOutput"), "its library output");
    report.output.bytes = output.count("bytes");
    report.output.firstLine = output.text("firstLine");

    // These need the range's count of Longs and the examples from above. The two verdicts below
    // need what these fill in, among it the strict flag from the field rule.
    readFunctions(json, read);
    readNotRepeated(json, read);
    readFieldRule(json, read);
    readComparison(json, read);

    // The sum is taken over what was read from the rows, so a changed total or a changed row both
    // show here.
    if (report.calls != totalCalls(report)) {
        throw Unreadable("it counts " + std::to_string(report.calls) +
                         " calls in all, where its rows add up to " +
                         std::to_string(totalCalls(report)));
    }
    // Its verdicts are what its counts give, or it is not the report its check wrote.
    if (json.flag("holds") != holds(report, read.options.strictField)) {
        throw Unreadable(json.flag("holds")
                             ? "it says that every contract holds, and its counts say otherwise"
                             : "it says that a contract fails, and its counts say none does");
    }
    // Tested first, because a document without a comparison has no such key to ask for.
    if (report.comparison.any() &&
        JsonObject(json.at("comparison"), "its comparison").flag("alike") != alike(report)) {
        throw Unreadable("its comparison says the builds answer alike where its counts say they "
                         "differ, or the other way round");
    }
    return read;
}

// Why a text is not a JSON document, in words: the parser's own are for its developers.
std::string notJson(const std::string& text, const ReadJson::parse_error& error) {
    // Asked first, because an empty text also fails at its end and would be taken for a file cut
    // short. The four characters are the white space that JSON allows.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        return "it is empty";
    }
    if (error.byte >= text.size()) {
        return "it ends before its JSON document does, as a file cut short does";
    }
    return "it is not JSON (at byte " + std::to_string(error.byte) + ")";
}

} // namespace

std::string jsonReport(const CheckReport& report, const Options& options) {
    Json json = {
        {"tool", toolName},
        {"version", version},
        {"format", jsonFormat},
    };
    Json libraries = Json::array();
    for (std::size_t i = 0; i < libraryCount; ++i) {
        libraries.push_back(jsonLibrary(report.libraries[i], static_cast<Library>(i)));
    }
    json["libraries"] = std::move(libraries);
    json["emptySearchPathEntry"] = report.emptySearchEntry;
    json["libraryOutput"] = {{"bytes", report.output.bytes},
                             {"firstLine", sanitize(report.output.firstLine)}};
    // A check that could not be made has its libraries and the error, but no range, counts or
    // rows. reportFrom tells the two forms apart by the "error" key.
    if (!report.error.empty()) {
        json["error"] = report.error;
    } else {
        json["range"] = {{"first", options.first}, {"last", options.last}, {"longs", report.longs}};
        json["timeLimit"] = options.timeLimit;
        json["examples"] = options.examples;
        if (report.joined != 0) {
            json["joined"] = report.joined;
        }
        json["jobs"] = report.jobs;
        // Rounded to milliseconds: 12.34567 is written as 12.346. The rate below is worked out
        // from the unrounded time.
        json["seconds"] = std::round(report.seconds * 1000.0) / 1000.0;
        json["calls"] = report.calls;
        // A joined report gives no rate. For a single check that took no measurable time the rate
        // is 0, which avoids a division by zero.
        if (report.joined == 0) {
            json["callsPerSecond"] =
                report.seconds > 0
                    ? std::llround(static_cast<double>(report.calls) / report.seconds)
                    : 0;
        }
        json["functions"] = jsonFunctions(report, options);
        json["notRepeated"] = jsonNotRepeatedCalls(report, options);
        json["fieldRule"] = jsonFieldRule(report, options);
    }
    // Left out both after an error and when there was no earlier build, matching the has test in
    // readComparison.
    if (report.error.empty() && report.comparison.any()) {
        json["comparison"] = jsonComparison(report, options);
    }
    // Written in both forms of the document. When the report is read back, reportFrom works it out
    // again with the strict flag of the field rule, so both must go by the same option.
    json["holds"] = holds(report, options.strictField);
    // Paths and loader messages may hold any bytes: each ill-formed UTF-8 sequence becomes
    // U+FFFD, and everything that is not ASCII is escaped, so that the document is valid
    // UTF-8 and shows as it is on any terminal. Control characters JSON escapes itself.
    return json.dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
}

ReadReport readReport(const std::string& file) {
    // Opened as binary so that no line ends are translated on Windows, and the byte that notJson
    // names is the byte in the file.
    std::ifstream in(platform::filePath(file), std::ios::binary);
    if (!in) {
        throw NotAReport("cannot read " + sanitize(file) + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file does not stop here: copying nothing sets the failure on `text`, not on `in`.
    // It goes on to the parser, and notJson says that it is empty.
    if (in.bad()) {
        throw NotAReport("cannot read " + sanitize(file) + ": " + std::strerror(errno));
    }
    const std::string document = text.str();
    const std::string refused = sanitize(file) + " is not a report to join: ";
    // A parse error is itself one of the library's exceptions, so its handler must stand before
    // the general one. That last one takes conversions and accesses that JsonObject did not check
    // beforehand.
    try {
        return reportFrom(file, ReadJson::parse(document));
    } catch (const ReadJson::parse_error& error) {
        throw NotAReport(refused + notJson(document, error));
    } catch (const Unreadable& error) {
        // The message may quote names from the document, so it is cleaned like the file's name
        // before it is shown.
        throw NotAReport(refused + sanitize(error.what()));
    } catch (const ReadJson::exception&) {
        throw NotAReport(refused + "it holds values where a report holds none of their kind");
    }
}

} // namespace check
