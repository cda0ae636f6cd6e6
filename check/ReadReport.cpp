/*
 * Reads a JSON report of this tool back into a ReadReport and refuses one that contradicts itself.
 * readReport loads and parses the file, then reportFrom settles the tool, version and format
 * before it reads the libraries, the range and the options. Four readers then fill the same
 * ReadReport in turn; they lean on the number of Longs and the examples limit set before them, and
 * the totals and verdicts are worked out anew once they are done. Members are fetched through
 * Object, which names the part at fault in an Unreadable, and readReport turns that and the
 * parser's errors into NotAReport.
 */
#include "ReadReport.h"

#include "Board.h"
#include "FilePath.h"
#include "Sanitize.h"
#include "Version.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

namespace check {

namespace {

using Json = nlohmann::json;

// What is wrong with the document, said of its part named at the start ("its row of Byte2 has
// no \"calls\"").
class Unreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One JSON object of the report, and how the messages name it.
class Object {
public:
    // Refusing anything but an object here lets the getters look members up without asking again.
    // The JSON is held by reference, so the document must outlive the Object; the name is a copy.
    Object(const Json& json, std::string where) : json_(json), where_(std::move(where)) {
        if (!json_.is_object()) {
            throw Unreadable(where_ + " is not a JSON object");
        }
    }

    const std::string& where() const noexcept { return where_; }
    bool has(const char* name) const { return json_.contains(name); }

    // Asks before it fetches, so that a missing member is reported with the name of its part. The
    // library's own exception would end in the general message at the end of readReport.
    const Json& at(const char* name) const {
        if (!json_.contains(name)) {
            throw Unreadable(where_ + " has no \"" + name + "\"");
        }
        return json_.at(name);
    }

    const Json& array(const char* name) const {
        const Json& value = at(name);
        if (!value.is_array()) {
            throw wrong(name, "a list");
        }
        return value;
    }

    // The parser stores an integer without a minus sign as unsigned. So 7 passes, while -7, 7.0
    // and a number too large for 64 bits, which is stored as floating point, are refused.
    std::uint64_t count(const char* name) const {
        const Json& value = at(name);
        if (!value.is_number_unsigned()) {
            throw wrong(name, "a count");
        }
        return value.get<std::uint64_t>();
    }

    std::int32_t whole(const char* name) const {
        const Json& value = at(name);
        if (!value.is_number_integer() || value.get<std::int64_t>() < minLong ||
            value.get<std::int64_t>() > maxLong) {
            throw wrong(name, "a Long");
        }
        return static_cast<std::int32_t>(value.get<std::int64_t>());
    }

    // 32 bits, written as a Long or as a number from 0 to 2^32 - 1.
    std::uint32_t raw(const char* name) const {
        const Json& value = at(name);
        // The unsigned reading comes first because whole refuses what lies above 2147483647:
        // 4294967295 is taken here, while a negative number falls through to whole.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFU) {
            return static_cast<std::uint32_t>(value.get<std::uint64_t>());
        }
        return bits(whole(name));
    }

    // Takes whole numbers too, so a time written as 5 reads the same as 5.0.
    double real(const char* name) const {
        const Json& value = at(name);
        if (!value.is_number()) {
            throw wrong(name, "a number");
        }
        return value.get<double>();
    }

    bool flag(const char* name) const {
        const Json& value = at(name);
        if (!value.is_boolean()) {
            throw wrong(name, "true or false");
        }
        return value.get<bool>();
    }

    std::string text(const char* name) const {
        const Json& value = at(name);
        if (!value.is_string()) {
            throw wrong(name, "a text");
        }
        return value.get<std::string>();
    }

    std::array<std::uint32_t, 4> arguments(const char* name) const {
        const Json& value = array(name);
        std::array<std::uint32_t, 4> arguments{};
        // The size is settled before the loop indexes the list. Each element must be from 0 to
        // 2^32 - 1; unlike in raw, a negative number is refused here.
        if (value.size() != arguments.size()) {
            throw wrong(name, "four arguments");
        }
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (!value[i].is_number_unsigned() || value[i].get<std::uint64_t>() > 0xFFFFFFFFU) {
                throw wrong(name, "four arguments");
            }
            arguments[i] = static_cast<std::uint32_t>(value[i].get<std::uint64_t>());
        }
        return arguments;
    }

private:
    static constexpr std::int64_t minLong = std::numeric_limits<std::int32_t>::min();
    static constexpr std::int64_t maxLong = std::numeric_limits<std::int32_t>::max();

    // Returns the exception instead of throwing it, so that the throw stands in the getter and its
    // flow visibly ends there.
    Unreadable wrong(const char* name, const char* kind) const {
        return Unreadable(where_ + " has a \"" + name + "\" that is not " + kind);
    }

    const Json& json_;
    std::string where_;
};

// Takes in vanished as well, so that failureFrom reads such a call without asking for expected and
// got. readFunctions can then refuse it with a message of its own.
bool unreturnedOutcome(Ending outcome) {
    return unreturned(outcome) || outcome == Ending::vanished;
}

// How a call failed, as a report names it.
Ending outcomeAt(const Object& json, const char* name) {
    const std::optional<Ending> outcome = endingNamed(json.text(name));
    // A name that is unknown and a name of an ending that is no failure are refused alike.
    // vanished passes here, and the callers decide whether it may stand where they found it.
    if (!outcome || *outcome == Ending::returned || *outcome == Ending::notTried ||
        *outcome == Ending::otherExports) {
        throw Unreadable(json.where() + " has an \"" + name + "\" that is none of a report's");
    }
    return *outcome;
}

Stage stageAt(const Object& json) {
    const std::uint64_t stage = json.count("stage");
    // Tested on the 64-bit count, before the cast, so that no Stage outside those of a Long is
    // ever made from a report.
    if (stage >= stagesPerLong) {
        throw Unreadable(json.where() + " has a \"stage\" that is none of a Long's");
    }
    return static_cast<Stage>(stage);
}

Failure failureFrom(const Object& json) {
    Failure failure;
    failure.order = json.count("order");
    failure.value = json.whole("long");
    failure.arguments = json.arguments("arguments");
    failure.stage = stageAt(json);
    failure.status = json.whole("status");
    failure.outcome = outcomeAt(json, "outcome");
    // A call that gave no answer has nothing to compare, so expected and got are not looked for
    // and keep their defaults.
    if (!unreturnedOutcome(failure.outcome)) {
        failure.expected = json.raw("expected");
        failure.got = json.raw("got");
    }
    return failure;
}

Answer answerFrom(const Object& json) {
    Answer answer;
    const std::optional<Ending> reply = endingNamed(json.text("reply"));
    // Narrower than outcomeAt in what it is for: here returned is a proper reply, since two builds
    // can differ in the values they gave as well as in how they ended.
    if (!reply || (*reply != Ending::returned && !unreturned(*reply))) {
        throw Unreadable(json.where() + " has a \"reply\" that is none of a report's");
    }
    answer.reply = *reply;
    // Either the value or the status is read, never both: the one that does not fit the reply is
    // not required in the report and keeps its default.
    if (answer.reply == Ending::returned) {
        answer.value = json.raw("value");
    } else {
        answer.status = json.whole("status");
    }
    return answer;
}

Difference differenceFrom(const Object& json) {
    Difference difference;
    difference.order = json.count("order");
    // The order is kept twice, in the difference and in its call, and both must be the same.
    difference.call.order = difference.order;
    difference.call.value = json.whole("long");
    difference.call.arguments = json.arguments("arguments");
    difference.call.stage = stageAt(json);
    difference.answers[index(Build::current)] =
        answerFrom(Object(json.at("new"), json.where() + "'s new answer"));
    difference.answers[index(Build::earlier)] =
        answerFrom(Object(json.at("old"), json.where() + "'s old answer"));
    return difference;
}

// Reads a list of [first, last] pairs in which both ends belong to the run: [5, 5] is a single
// word, and the last may be at most WordMemo::keys - 1. Runs with their ends swapped are refused;
// whether runs overlap or come in order is not looked at.
WordRuns runsFrom(const Object& json, const char* name) {
    WordRuns runs;
    for (const Json& run : json.array(name)) {
        const bool pair = run.is_array() && run.size() == 2 && run[0].is_number_unsigned() &&
                          run[1].is_number_unsigned();
        if (!pair || run[0].get<std::uint64_t>() > run[1].get<std::uint64_t>() ||
            run[1].get<std::uint64_t>() >= WordMemo::keys) {
            throw Unreadable(json.where() + " has \"" + name + "\" that are not runs of words");
        }
        runs.push_back({run[0].get<std::uint32_t>(), run[1].get<std::uint32_t>()});
    }
    return runs;
}

// A digest is what says that two reports checked the same build: without one, or with one
// that is none, nothing does.
void checkDigest(const LibraryReport& library, const std::string& where) {
    if (library.sha256.empty()) {
        throw Unreadable(where + " has no SHA-256 (its file could not be read), so nothing shows "
                                 "that it is the build the other reports checked");
    }
    // Capital A to F are refused, which leaves each digest one spelling, so that equal digests are
    // also equal as texts.
    const bool hex = std::all_of(library.sha256.begin(), library.sha256.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (library.sha256.size() != 64 || !hex) {
        throw Unreadable(where + " has a \"sha256\" that is no SHA-256");
    }
}

LibraryReport libraryFrom(const Object& json, Library which) {
    // The caller says which library it expects at this place, and the name has to agree. The
    // functions read below are chosen by that expectation, so a swapped pair must not get further.
    if (json.text("name") != libraryName(which)) {
        throw Unreadable(json.where() + " is not " + std::string(libraryName(which)));
    }
    LibraryReport library;
    library.fileName = json.text("fileName");
    library.loaded = json.flag("loaded");
    // Stops here for a library that was not loaded, before the members below are asked for. What
    // this function returns is therefore always a loaded library.
    if (!library.loaded) {
        throw Unreadable(json.where() + " was not loaded");
    }
    library.path = json.text("path");
    library.sha256 = json.text("sha256");
    checkDigest(library, json.where());
    const Object exports(json.at("exports"), json.where() + "'s exports");
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        // Only the library's own functions are looked up among its exports. The entries of the
        // other library's functions stay at their default, and the report need not name them.
        if (libraryOf(function) == which) {
            library.present[f] = exports.flag(std::string(functionName(function)).c_str());
        }
    }
    // Notes may be left out, as may unloadFailure below; without them the fields keep their
    // defaults.
    if (json.has("notes")) {
        for (const Json& note : json.array("notes")) {
            if (!note.is_string()) {
                throw Unreadable(json.where() + " has \"notes\" that are not texts");
            }
            library.notes.push_back(note.get<std::string>());
        }
    }
    if (json.has("unloadFailure")) {
        const Object failure(json.at("unloadFailure"), json.where() + "'s unloadFailure");
        const std::optional<Ending> outcome = endingNamed(failure.text("outcome"));
        if (!outcome || !unreturned(*outcome)) {
            throw Unreadable(failure.where() + " has an \"outcome\" that is none of an unload's");
        }
        library.unloadFailure = *outcome;
        library.unloadStatus = failure.whole("status");
        // Only an unload that hung has a time to tell, so seconds is required for that outcome
        // alone.
        if (*outcome == Ending::hung) {
            library.unloadSeconds = failure.real("seconds");
        }
    }
    return library;
}

// Finds the function a row is about and marks it in `seen`, which the caller keeps across all rows
// of one list. Without the mark a second row of the same name would overwrite or add to what the
// first one left.
Function functionOfRow(const Object& row, const std::string& where,
                       std::array<bool, functionCount>& seen) {
    const std::string name = row.text("name");
    const std::optional<Function> function = functionNamed(name);
    if (!function) {
        throw Unreadable(where + " names a function " + Json(name).dump());
    }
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
    // With --examples 5, a count of 12 must come with exactly 5 shown and a count of 3 with
    // exactly 3. Fewer would mean that examples were lost, more that the count is wrong.
    if (shown != std::min<std::uint64_t>(counted, examples)) {
        throw Unreadable(where + " counts " + std::to_string(counted) + " " + what + " but shows " +
                         std::to_string(shown) + " of them, with --examples " +
                         std::to_string(examples));
    }
}

// Fills one entry per function, whatever the order of the rows, and tests each row's counts
// against one another. It needs report.longs and options.examples, so both must have been read
// before.
void readFunctions(const Object& json, ReadReport& read) {
    CheckReport& report = read.report;
    std::array<bool, functionCount> seen{};
    for (const Json& rowJson : json.array("functions")) {
        const Object row(rowJson, "a row of its functions");
        const Function function = functionOfRow(row, "its functions", seen);
        const std::string where = "its row of " + std::string(functionName(function));
        // The row is wrapped a second time now that its function is known, so that later messages
        // can say which row they mean.
        const Object named(rowJson, where);
        FunctionReport& entry = report.functions[index(function)];
        entry.present = named.flag("present");
        entry.calls = named.count("calls");
        entry.stopped = named.flag("stopped");
        entry.failures.count = named.count("failures");
        // The count stands in the report next to the list of these calls. Both are kept until the
        // list is read, so that one can be held against the other.
        const std::uint64_t unreturned = named.count("unreturned");
        for (const Json& example : named.array("unreturnedCalls")) {
            entry.unreturned.push_back(failureFrom(Object(example, where + "'s unreturned call")));
            if (!unreturnedOutcome(entry.unreturned.back().outcome)) {
                throw Unreadable(where + " lists a call that returned among those that did not");
            }
        }
        const Json& counterexamples = named.array("counterexamples");
        for (const Json& example : counterexamples) {
            entry.failures.insert(failureFrom(Object(example, where + "'s counterexample")));
        }
        // A call of which no repeat crashed is no function's: it is listed apart, in
        // notRepeated.
        const auto notRepeated = [](const Failure& failure) {
            return failure.outcome == Ending::vanished;
        };
        // Of failures.first only the entries up to `kept` have been filled, so the search ends
        // there and does not judge default ones.
        if (std::any_of(entry.unreturned.begin(), entry.unreturned.end(), notRepeated) ||
            std::any_of(entry.failures.first.begin(),
                        entry.failures.first.begin() + entry.failures.kept, notRepeated)) {
            throw Unreadable(where + " blames it for a call of which no repeat failed");
        }
        // The calls that did not return are all listed, whatever --examples says, and are part of
        // the failures. That they are no more than the failures must be settled here, because the
        // subtraction below is unsigned and would wrap.
        if (entry.unreturned.size() != unreturned || unreturned > entry.failures.count) {
            throw Unreadable(where + " counts " + std::to_string(unreturned) + " unreturned of " +
                             std::to_string(entry.failures.count) + " failures and lists " +
                             std::to_string(entry.unreturned.size()) +
                             " calls that did not return");
        }
        // Comparing what was kept with the length of the list shows whether insert left any of it
        // out.
        if (entry.failures.kept != counterexamples.size()) {
            throw Unreadable(where + " shows more counterexamples than a report keeps");
        }
        // The limit on examples applies to the wrong answers alone. With 7 failures, 2 of them
        // unreturned, 5 wrong answers remain, and --examples 3 requires 3 counterexamples.
        checkShown(entry.failures.count - unreturned, entry.failures.kept, read.options.examples,
                   where, "wrong answers");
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
        // For example, 1000 Longs and a function called twice on each make 2000 due, which 1900
        // calls and 100 not made would meet. Only a shortfall is refused, not a surplus. Functions
        // called once per word are left out, since their calls do not grow with the Longs, and so
        // are stopped ones.
        const std::uint64_t due = report.longs * callsPerLong(function);
        if (entry.present && !entry.stopped && !calledPerWord(function) &&
            entry.calls + entry.uncalled < due) {
            throw Unreadable(where + " counts " + std::to_string(entry.calls) + " calls and " +
                             std::to_string(entry.uncalled) + " not made, where its " +
                             std::to_string(report.longs) + " Longs take " + std::to_string(due));
        }
        // Only these functions have runs of words; the other rows are not asked for them.
        if (calledPerWord(function)) {
            entry.words = runsFrom(named, "words");
            entry.failedWords = runsFrom(named, "failedWords");
        }
    }
    // A function that is not exported needs its row too. Without this loop a missing row would
    // leave a default entry, which could not be told from a function that was never called.
    for (std::size_t f = 0; f < functionCount; ++f) {
        if (!seen[f]) {
            throw Unreadable("it has no row of " +
                             std::string(functionName(static_cast<Function>(f))));
        }
    }
}

// The calls that did not return once, under no function: each as it ended the first time.
void readNotRepeated(const Object& json, ReadReport& read) {
    FirstExamples<examplesKept, Failure>& notRepeated = read.report.notRepeated;
    const Object calls(json.at("notRepeated"), "its notRepeated");
    const Json& first = calls.array("first");
    for (const Json& callJson : first) {
        const Object call(callJson, "a call of its notRepeated");
        Failure failure;
        failure.order = call.count("order");
        failure.value = call.whole("long");
        failure.arguments = call.arguments("arguments");
        failure.stage = stageAt(call);
        failure.status = call.whole("status");
        // The ending goes into `first`, not into `outcome` as in failureFrom: the report gives how
        // the call ended the first time, and `outcome` is set to vanished below to mark that no
        // repeat failed.
        failure.first = outcomeAt(call, "outcome");
        if (!unreturned(failure.first)) {
            throw Unreadable(call.where() + " has an \"outcome\" of a call that returned");
        }
        failure.outcome = Ending::vanished;
        notRepeated.insert(failure);
    }
    notRepeated.count = calls.count("count");
    if (notRepeated.kept != first.size()) {
        throw Unreadable(calls.where() + " shows more of them than a report keeps");
    }
    checkShown(notRepeated.count, first.size(), read.options.examples, calls.where(), "calls");
}

void readFieldRule(const Object& json, ReadReport& read) {
    CheckReport& report = read.report;
    const Object rule(json.at("fieldRule"), "its field rule");
    report.fieldCalls = rule.count("calls");
    read.options.strictField = rule.flag("strict");
    const Json& first = rule.array("first");
    for (const Json& differenceJson : first) {
        const Object difference(differenceJson, "a difference of its field rule");
        FieldDifference field;
        field.value = difference.whole("long");
        field.start = static_cast<std::uint32_t>(difference.count("start"));
        field.length = static_cast<std::uint32_t>(difference.count("length"));
        field.ours = difference.raw("ours");
        field.library = difference.raw("library");
        // The report gives these differences no order of their own, so each takes the number
        // already kept, 0, 1, 2 and so on, which preserves the order of the list.
        field.order = report.fieldDifferences.kept;
        report.fieldDifferences.insert(field);
    }
    report.fieldDifferences.count = rule.count("differences");
    if (report.fieldDifferences.kept != first.size()) {
        throw Unreadable("its field rule shows more differences than a report keeps");
    }
    checkShown(report.fieldDifferences.count, first.size(), read.options.examples, "its field rule",
               "differences");
}

void readComparison(const Object& json, ReadReport& read) {
    ComparisonReport& comparison = read.report.comparison;
    // A check without an earlier build has no comparison. Everything stays at its default then,
    // the parseLongs options included.
    if (!json.has("comparison")) {
        return;
    }
    const Object compared(json.at("comparison"), "its comparison");
    for (const Json& library : compared.array("earlier")) {
        const Object earlier(library, "an earlier build of its comparison");
        const std::string name = earlier.text("name");
        // Any other name is refused as not TLBINF32's, by libraryFrom.
        const Library which = libraryNamed(name).value_or(Library::tlbinf32);
        // Tested before the build is read, so that a second one of the same name cannot replace
        // the first.
        if (comparison.against[index(which)]) {
            throw Unreadable("its comparison has two earlier builds of " + name);
        }
        comparison.against[index(which)] = true;
        comparison.earlier[index(which)] = libraryFrom(earlier, which);
    }
    const Json& parseLongs = compared.at("parseLongs");
    // Either the word "all" or a count. Comparing JSON with a text is merely false for other
    // types, so a number goes on to the next test.
    if (parseLongs == "all") {
        comparison.parseLongsAll = true;
    } else if (parseLongs.is_number_unsigned()) {
        comparison.parseLongs = parseLongs.get<std::uint64_t>();
    } else {
        throw Unreadable("its comparison has a \"parseLongs\" that is neither a count nor \"all\"");
    }
    std::array<bool, functionCount> seen{};
    for (const Json& rowJson : compared.array("functions")) {
        const Function function =
            functionOfRow(Object(rowJson, "a row of its comparison"), "its comparison", seen);
        const std::string where = "its comparison of " + std::string(functionName(function));
        const Object row(rowJson, where);
        // Such a row holds no results to read. functionOfRow has marked it all the same, so a
        // second row of that function is still refused.
        if (row.has("missing")) {
            continue;
        }
        const std::size_t f = index(function);
        comparison.stopped[f] = row.flag("stopped");
        // Both shares must be present in each row that is read, and each has its own differences,
        // its own count and its own number of inputs.
        for (const Share share : {Share::ofRange, Share::sampled}) {
            const std::string name(shareName(share));
            const Object part(row.at(name.c_str()), where + " (" + name + ")");
            auto& kept = comparison.tally.differences[index(share)][f];
            const Json& first = part.array("first");
            for (const Json& difference : first) {
                kept.insert(differenceFrom(Object(difference, part.where() + "'s difference")));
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
    // The options get the same values as the comparison, so that the two do not disagree about
    // what was asked for.
    read.options.parseLongs = comparison.parseLongs;
    read.options.parseLongsAll = comparison.parseLongsAll;
}

ReadReport reportFrom(const std::string& file, const Json& document) {
    const Object json(document, "it");
    // Tool, version and format come first: only when they match can the rest be expected to have
    // the layout read below. The error member is asked about next, because a report that holds one
    // is refused with that error's text.
    if (!json.has("tool") || json.at("tool") != toolName) {
        throw Unreadable(std::string("it is not a report of ") + toolName);
    }
    if (json.text("version") != version) {
        throw Unreadable("it was made by " + std::string(toolName) + " " + json.text("version") +
                         ", not by this " + version);
    }
    if (json.at("format") != jsonFormat) {
        throw Unreadable("its format is " + json.at("format").dump() + ", not " +
                         std::to_string(jsonFormat));
    }
    if (json.has("error")) {
        throw Unreadable("it holds no check: " + json.text("error"));
    }
    ReadReport read;
    read.file = file;
    CheckReport& report = read.report;
    const Json& libraries = json.array("libraries");
    if (libraries.size() != libraryCount) {
        throw Unreadable("it has not two libraries");
    }
    for (std::size_t i = 0; i < libraryCount; ++i) {
        const auto which = static_cast<Library>(i);
        report.libraries[i] =
            libraryFrom(Object(libraries[i], "its " + std::string(libraryName(which))), which);
    }
    const Object range(json.at("range"), "its range");
    read.options.first = range.whole("first");
    read.options.last = range.whole("last");
    report.longs = range.count("longs");
    // The order of the ends is tested first, as a negative difference would become a huge count in
    // the cast. The subtraction is done in 64 bits: from -2147483648 to 2147483647 there are
    // 4294967296 Longs, more than 32 bits hold.
    if (read.options.first > read.options.last ||
        report.longs !=
            static_cast<std::uint64_t>(std::int64_t{read.options.last} - read.options.first + 1)) {
        throw Unreadable("its range counts " + std::to_string(report.longs) + " Longs from " +
                         std::to_string(read.options.first) + " to " +
                         std::to_string(read.options.last));
    }
    read.options.timeLimit = json.real("timeLimit");
    const std::uint64_t examples = json.count("examples");
    // Refused before it is narrowed to 32 bits. This also keeps the number that checkShown asks
    // for within what a FirstExamples can keep.
    if (examples > examplesKept) {
        throw Unreadable("it shows more counterexamples than a report keeps");
    }
    read.options.examples = static_cast<std::uint32_t>(examples);
    // A join of reports joins again, and counts the reports it was joined from.
    report.joined = json.has("joined")
                        ? static_cast<std::size_t>(std::min<std::uint64_t>(
                              json.count("joined"), std::numeric_limits<std::uint32_t>::max()))
                        : 0;
    // 0 stands for a report that is no join, so a file that says 0 itself is refused and not taken
    // for one.
    if (json.has("joined") && report.joined == 0) {
        throw Unreadable("it says it was joined from no report");
    }
    // Capped at 65536 before the cast, so that a larger count is lowered to that and not cut to
    // its low bits.
    report.jobs = static_cast<unsigned>(std::min<std::uint64_t>(json.count("jobs"), 1U << 16U));
    report.seconds = json.real("seconds");
    report.calls = json.count("calls");
    const Object output(json.at("libraryOutput"), "its library output");
    report.output.bytes = output.count("bytes");
    report.output.firstLine = output.text("firstLine");

    readFunctions(json, read);
    readNotRepeated(json, read);
    readFieldRule(json, read);
    readComparison(json, read);

    // Has to come after the readers, since the total is added up from what they stored.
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
    // Without an earlier build there may be no comparison to fetch, so any() is asked first and
    // the member is looked up only after it.
    if (report.comparison.any() &&
        Object(json.at("comparison"), "its comparison").flag("alike") != alike(report)) {
        throw Unreadable("its comparison says the builds answer alike where its counts say they "
                         "differ, or the other way round");
    }
    return read;
}

// Why a text is not a JSON document, in words: the parser's own are for its developers.
std::string notJson(const std::string& text, const Json::parse_error& error) {
    // True of a file without any bytes as well as of one with nothing but blanks and line ends.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        return "it is empty";
    }
    // The parser counts bytes from 1 and gives the end of the text as its size plus 1. The five
    // bytes {"a": break off at byte 6, which is past the size of 5.
    if (error.byte >= text.size()) {
        return "it ends before its JSON document does, as a file cut short does";
    }
    return "it is not JSON (at byte " + std::to_string(error.byte) + ")";
}

} // namespace

ReadReport readReport(const std::string& file) {
    // Opened as binary so that line ends are not translated and the byte in a parse error is the
    // byte in the file.
    std::ifstream in(platform::filePath(file), std::ios::binary);
    if (!in) {
        throw NotAReport("cannot read " + sanitize(file) + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    // For an empty file this sets the fail bit of `text`, not of `in`. The document is then an
    // empty text, which the parser rejects and notJson puts into words.
    text << in.rdbuf();
    if (in.bad()) {
        throw NotAReport("cannot read " + sanitize(file) + ": " + std::strerror(errno));
    }
    const std::string document = text.str();
    const std::string refused = sanitize(file) + " is not a report to join: ";
    try {
        // The parsed document is a temporary that lives until reportFrom has returned, which is
        // long enough for the references the Objects hold. The ReadReport must keep copies only.
        return reportFrom(file, Json::parse(document));
    } catch (const Json::parse_error& error) {
        // parse_error derives from Json::exception, so it has to be caught before the general
        // handler below, or the position of the error would be lost.
        throw NotAReport(refused + notJson(document, error));
    } catch (const Unreadable& error) {
        // The message can quote texts from the file, such as a version or the name of a function,
        // so it goes through sanitize as the file name does.
        throw NotAReport(refused + sanitize(error.what()));
    } catch (const Json::exception&) {
        throw NotAReport(refused + "it holds values where a report holds none of their kind");
    }
}

} // namespace check
