#include "Merge.h"

#include "Board.h"
#include "FilePath.h"
#include "Sanitize.h"
#include "Version.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace check {

namespace {

using Json = nlohmann::json;

// One report as read back, with the file it came from.
struct Piece {
    std::string file;
    CheckReport report;
    Options options;
};

// Refuses a report whose document lacks what a report of ours always has.
class Unreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const Json& field(const Json& json, const char* name) {
    if (!json.is_object() || !json.contains(name)) {
        throw Unreadable(std::string("it has no \"") + name + "\"");
    }
    return json.at(name);
}

std::uint32_t rawOf(const Json& number) {
    return number.is_number_unsigned() ? number.get<std::uint32_t>()
                                       : bits(number.get<std::int32_t>());
}

Example exampleFrom(const Json& json) {
    Example example;
    example.order = field(json, "order").get<std::uint64_t>();
    example.value = field(json, "long").get<std::int32_t>();
    example.arguments = field(json, "arguments").get<std::array<std::uint32_t, 4>>();
    example.stage = static_cast<Stage>(field(json, "stage").get<unsigned>() % stagesPerLong);
    example.status = json.value("status", 0);
    if (json.contains("outcome")) {
        example.outcome =
            outcomeNamed(json.at("outcome").get<std::string>()).value_or(Outcome::wrong);
    }
    if (json.contains("first")) {
        example.first = outcomeNamed(json.at("first").get<std::string>()).value_or(Outcome::wrong);
    }
    if (json.contains("expected")) {
        example.expected = rawOf(json.at("expected"));
        example.got = rawOf(json.at("got"));
    }
    return example;
}

Answer answerFrom(const Json& json) {
    Answer answer;
    answer.reply = replyNamed(field(json, "reply").get<std::string>()).value_or(Reply::answered);
    if (answer.reply == Reply::answered) {
        answer.value = rawOf(field(json, "value"));
    } else {
        answer.status = field(json, "status").get<std::int32_t>();
    }
    return answer;
}

Difference differenceFrom(const Json& json) {
    Difference difference;
    difference.order = field(json, "order").get<std::uint64_t>();
    difference.call.order = difference.order;
    difference.call.value = field(json, "long").get<std::int32_t>();
    difference.call.arguments = field(json, "arguments").get<std::array<std::uint32_t, 4>>();
    difference.call.stage =
        static_cast<Stage>(field(json, "stage").get<unsigned>() % stagesPerLong);
    difference.answers[index(Build::current)] = answerFrom(field(json, "new"));
    difference.answers[index(Build::earlier)] = answerFrom(field(json, "old"));
    return difference;
}

WordRuns runsFrom(const Json& json) {
    WordRuns runs;
    for (const Json& run : json) {
        runs.push_back(run.get<std::array<std::uint32_t, 2>>());
    }
    return runs;
}

LibraryReport libraryFrom(const Json& json, Library which) {
    LibraryReport library;
    library.fileName = field(json, "fileName").get<std::string>();
    library.loaded = field(json, "loaded").get<bool>();
    if (!library.loaded) {
        throw Unreadable("a library in it was not loaded");
    }
    library.path = field(json, "path").get<std::string>();
    library.sha256 = field(json, "sha256").get<std::string>();
    const Json& exports = field(json, "exports");
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        if (libraryOf(function) == which) {
            library.present[f] = exports.value(std::string(functionName(function)), false);
        }
    }
    library.notes = json.value("notes", std::vector<std::string>());
    if (json.contains("unloadFailure")) {
        const Json& failure = json.at("unloadFailure");
        library.unloadFailure = loadFailureNamed(field(failure, "outcome").get<std::string>())
                                    .value_or(LoadFailure::none);
        library.unloadStatus = field(failure, "status").get<std::int32_t>();
        library.unloadSeconds = failure.value("seconds", 0.0);
    }
    return library;
}

std::optional<Function> functionNamed(const std::string& name) {
    for (std::size_t f = 0; f < functionCount; ++f) {
        if (functionName(static_cast<Function>(f)) == name) {
            return static_cast<Function>(f);
        }
    }
    return std::nullopt;
}

Piece pieceFrom(const std::string& file, const Json& json) {
    if (json.value("tool", "") != toolName) {
        throw Unreadable(std::string("it is not a report of ") + toolName);
    }
    if (field(json, "format") != jsonFormat) {
        throw Unreadable("its format is " + field(json, "format").dump() + ", not " +
                         std::to_string(jsonFormat));
    }
    if (json.contains("error")) {
        throw Unreadable("it holds no check: " + json.at("error").get<std::string>());
    }
    Piece piece;
    piece.file = file;
    CheckReport& report = piece.report;
    const Json& libraries = field(json, "libraries");
    for (std::size_t i = 0; i < libraryCount && i < libraries.size(); ++i) {
        report.libraries[i] = libraryFrom(libraries[i], static_cast<Library>(i));
    }
    const Json& range = field(json, "range");
    piece.options.first = field(range, "first").get<std::int32_t>();
    piece.options.last = field(range, "last").get<std::int32_t>();
    report.longs = field(range, "longs").get<std::uint64_t>();
    report.jobs = field(json, "jobs").get<unsigned>();
    report.seconds = field(json, "seconds").get<double>();
    report.calls = field(json, "calls").get<std::uint64_t>();

    for (const Json& row : field(json, "functions")) {
        const std::optional<Function> function =
            functionNamed(field(row, "name").get<std::string>());
        if (!function) {
            throw Unreadable("it names a function " + row.at("name").dump());
        }
        FunctionReport& entry = report.functions[index(*function)];
        entry.present = field(row, "present").get<bool>();
        entry.calls = field(row, "calls").get<std::uint64_t>();
        entry.stopped = field(row, "stopped").get<bool>();
        entry.unreturned = row.value("unreturned", std::uint64_t{0});
        for (const Json& example : field(row, "counterexamples")) {
            entry.failures.insert(exampleFrom(example));
        }
        entry.failures.count = field(row, "failures").get<std::uint64_t>();
        if (row.contains("words")) {
            entry.words = runsFrom(row.at("words"));
            entry.failedWords = runsFrom(field(row, "failedWords"));
        }
    }
    if (json.contains("libraryOutput")) {
        report.output.bytes = field(json.at("libraryOutput"), "bytes").get<std::uint64_t>();
        report.output.firstLine = field(json.at("libraryOutput"), "firstLine").get<std::string>();
    }
    const Json& rule = field(json, "fieldRule");
    report.fieldCalls = field(rule, "calls").get<std::uint64_t>();
    piece.options.strictField = field(rule, "strict").get<bool>();
    for (const Json& difference : field(rule, "first")) {
        Example example;
        example.value = field(difference, "long").get<std::int32_t>();
        example.arguments = {bits(example.value), field(difference, "start").get<std::uint32_t>(),
                             field(difference, "length").get<std::uint32_t>(), 0};
        example.expected = rawOf(field(difference, "ours"));
        example.got = rawOf(field(difference, "library"));
        example.order = report.fieldDifferences.kept;
        report.fieldDifferences.insert(example);
    }
    report.fieldDifferences.count = field(rule, "differences").get<std::uint64_t>();

    if (json.contains("comparison")) {
        const Json& comparisonJson = json.at("comparison");
        ComparisonReport& comparison = report.comparison;
        for (const Json& library : field(comparisonJson, "earlier")) {
            const std::string name = field(library, "name").get<std::string>();
            const Library which =
                name == libraryName(Library::quarnel) ? Library::quarnel : Library::tlbinf32;
            comparison.against[index(which)] = true;
            comparison.earlier[index(which)] = libraryFrom(library, which);
        }
        const Json& parseLongs = field(comparisonJson, "parseLongs");
        comparison.parseLongsAll = parseLongs.is_string();
        comparison.parseLongs = parseLongs.is_number() ? parseLongs.get<std::uint64_t>() : 0;
        for (const Json& row : field(comparisonJson, "functions")) {
            const std::optional<Function> function =
                functionNamed(field(row, "name").get<std::string>());
            if (!function || row.contains("missing")) {
                continue;
            }
            const std::size_t f = index(*function);
            comparison.stopped[f] = field(row, "stopped").get<bool>();
            for (const Share share : {Share::ofRange, Share::sampled}) {
                const Json& part = field(row, share == Share::ofRange ? "ofRange" : "sampled");
                auto& kept = comparison.tally.differences[index(share)][f];
                for (const Json& difference : field(part, "first")) {
                    kept.insert(differenceFrom(difference));
                }
                kept.count = field(part, "differences").get<std::uint64_t>();
                comparison.tally.compared[index(share)][f] =
                    field(part, "inputs").get<std::uint64_t>();
            }
        }
    }
    piece.options.parseLongs = report.comparison.parseLongs;
    piece.options.parseLongsAll = report.comparison.parseLongsAll;
    return piece;
}

Piece readPiece(const std::string& file) {
    std::ifstream in(platform::filePath(file), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + sanitize(file) + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return pieceFrom(file, Json::parse(text.str()));
    } catch (const Unreadable& error) {
        throw std::runtime_error(sanitize(file) +
                                 " is not a report to join: " + sanitize(error.what()));
    } catch (const Json::exception& error) {
        throw std::runtime_error(sanitize(file) +
                                 " is not a report to join: " + sanitize(error.what()));
    }
}

// What must be the same in every report: the libraries, by their digests, and the options
// that decide what is checked.
std::string mismatch(const Piece& a, const Piece& b) {
    for (std::size_t i = 0; i < libraryCount; ++i) {
        const std::string name(libraryName(static_cast<Library>(i)));
        if (a.report.libraries[i].sha256 != b.report.libraries[i].sha256) {
            return "they checked different " + name + " builds (SHA-256 " +
                   a.report.libraries[i].sha256 + " and " + b.report.libraries[i].sha256 + ")";
        }
        const ComparisonReport& ca = a.report.comparison;
        const ComparisonReport& cb = b.report.comparison;
        if (ca.against[i] != cb.against[i] ||
            (ca.against[i] && ca.earlier[i].sha256 != cb.earlier[i].sha256)) {
            return "they held " + name + " against different earlier builds";
        }
    }
    if (a.options.strictField != b.options.strictField) {
        return "one holds the field rule strictly and the other does not";
    }
    if (a.options.parseLongs != b.options.parseLongs ||
        a.options.parseLongsAll != b.options.parseLongsAll) {
        return "they compared ParseDword on different Longs (--parse-longs)";
    }
    return {};
}

template <std::size_t Kept, typename Item>
void addShifted(FirstExamples<Kept, Item>& into, const FirstExamples<Kept, Item>& from,
                std::uint64_t shift) {
    into.count += from.count;
    for (std::uint32_t i = 0; i < from.kept; ++i) {
        Item item = from.first[i];
        item.order += shift;
        into.insert(item);
    }
}

std::set<std::uint32_t> keysOf(const WordRuns& runs) {
    std::set<std::uint32_t> keys;
    for (const auto& run : runs) {
        for (std::uint32_t key = run[0]; key <= run[1] && key < WordMemo::keys; ++key) {
            keys.insert(key);
        }
    }
    return keys;
}

std::uint64_t countOf(const WordRuns& runs) {
    std::uint64_t count = 0;
    for (const auto& run : runs) {
        count += run[1] - run[0] + 1;
    }
    return count;
}

WordRuns runsOf(const std::set<std::uint32_t>& keys) {
    WordRuns runs;
    for (const std::uint32_t key : keys) {
        if (!runs.empty() && runs.back()[1] + 1 == key) {
            runs.back()[1] = key;
        } else {
            runs.push_back({key, key});
        }
    }
    return runs;
}

// lobyte or hibyte, whose bytes are asked for once per word however many Longs give it: a word
// that two reports both checked counts once, as in one check of the whole.
void joinWordFunction(FunctionReport& into, const std::vector<Piece>& pieces, std::size_t f,
                      const std::vector<std::uint64_t>& shifts) {
    std::set<std::uint32_t> words;
    std::set<std::uint32_t> failed;
    std::uint64_t calls = 0;
    std::uint64_t failures = 0;
    std::uint64_t unreturned = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const FunctionReport& row = pieces[p].report.functions[f];
        unreturned += row.unreturned;
        calls += row.calls - std::min(row.calls, countOf(row.words));
        failures += row.failures.count - std::min(row.failures.count, countOf(row.failedWords));
        const std::set<std::uint32_t> these = keysOf(row.words);
        words.insert(these.begin(), these.end());
        const std::set<std::uint32_t> bad = keysOf(row.failedWords);
        for (std::uint32_t i = 0; i < row.failures.kept; ++i) {
            Example example = row.failures.first[i];
            const std::uint32_t key = WordMemo::keyOf(example.arguments[0]);
            if (key != WordMemo::noKey && bad.contains(key) && failed.contains(key)) {
                continue; // shown already, from a report of lower Longs
            }
            example.order += shifts[p];
            into.failures.insert(example);
        }
        failed.insert(bad.begin(), bad.end());
    }
    into.words = runsOf(words);
    into.failedWords = runsOf(failed);
    into.calls = calls + words.size();
    into.failures.count = failures + failed.size();
    into.unreturned = unreturned;
}

CheckReport join(const std::vector<Piece>& pieces) {
    CheckReport joined = pieces.front().report;
    joined.joined = pieces.size();
    joined.longs = 0;
    joined.seconds = 0.0;
    joined.jobs = 0;
    ComparisonReport& comparison = joined.comparison;
    for (std::size_t f = 0; f < functionCount; ++f) {
        if (static_cast<Function>(f) != Function::ParseDword) {
            // ParseDword's contract is checked on fieldLongs(), the same in every report.
            joined.functions[f].calls = 0;
            joined.functions[f].unreturned = 0;
            joined.functions[f].failures = {};
        }
        comparison.tally.compared[index(Share::ofRange)][f] = 0;
        comparison.tally.differences[index(Share::ofRange)][f] = {};
    }
    const std::int64_t first = pieces.front().options.first;
    std::vector<std::uint64_t> shifts;
    for (const Piece& piece : pieces) {
        shifts.push_back(static_cast<std::uint64_t>(piece.options.first - first));
    }
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const CheckReport& report = pieces[p].report;
        joined.longs += report.longs;
        joined.seconds += report.seconds;
        joined.jobs += report.jobs;
        if (p != 0) {
            joined.output.bytes += report.output.bytes;
            if (joined.output.firstLine.empty()) {
                joined.output.firstLine = report.output.firstLine;
            }
        }
        for (std::size_t f = 0; f < functionCount; ++f) {
            const auto function = static_cast<Function>(f);
            FunctionReport& row = joined.functions[f];
            row.stopped = row.stopped || report.functions[f].stopped;
            if (function != Function::ParseDword && !calledPerWord(function)) {
                row.calls += report.functions[f].calls;
                row.unreturned += report.functions[f].unreturned;
                addShifted(row.failures, report.functions[f].failures, shifts[p] * stagesPerLong);
            }
            comparison.stopped[f] = comparison.stopped[f] || report.comparison.stopped[f];
            // Compared on the range: the sweep's functions, and ParseDword on every Long.
            const std::uint64_t perLong =
                function == Function::ParseDword ? everyLongPairs : stagesPerLong;
            comparison.tally.compared[index(Share::ofRange)][f] +=
                report.comparison.tally.compared[index(Share::ofRange)][f];
            addShifted(comparison.tally.differences[index(Share::ofRange)][f],
                       report.comparison.tally.differences[index(Share::ofRange)][f],
                       shifts[p] * perLong);
        }
    }
    for (const Function function : {Function::lobyte, Function::hibyte}) {
        const std::vector<std::uint64_t> sweepShifts = [&] {
            std::vector<std::uint64_t> scaled;
            for (const std::uint64_t shift : shifts) {
                scaled.push_back(shift * stagesPerLong);
            }
            return scaled;
        }();
        FunctionReport& row = joined.functions[index(function)];
        row.failures = {};
        joinWordFunction(row, pieces, index(function), sweepShifts);
    }
    joined.calls = totalCalls(joined);
    return joined;
}

} // namespace

Joined joinReports(const std::vector<std::string>& files) {
    Joined result;
    std::vector<Piece> pieces;
    try {
        for (const std::string& file : files) {
            pieces.push_back(readPiece(file));
        }
    } catch (const std::runtime_error& error) {
        result.error = error.what();
        return result;
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.options.first < b.options.first; });
    for (std::size_t p = 1; p < pieces.size(); ++p) {
        const Piece& before = pieces[p - 1];
        const Piece& piece = pieces[p];
        const std::string names = sanitize(before.file) + " and " + sanitize(piece.file);
        if (const std::string why = mismatch(pieces.front(), piece); !why.empty()) {
            result.error = "cannot join " + sanitize(pieces.front().file) + " and " +
                           sanitize(piece.file) + ": " + why;
            return result;
        }
        const std::int64_t next = std::int64_t{before.options.last} + 1;
        if (piece.options.first < next) {
            result.error = "cannot join " + names + ": both checked the Longs " +
                           std::to_string(piece.options.first) + " to " +
                           std::to_string(std::min(before.options.last, piece.options.last));
            return result;
        }
        if (piece.options.first > next) {
            result.error = "cannot join " + names + ": neither checked the Longs " +
                           std::to_string(next) + " to " + std::to_string(piece.options.first - 1);
            return result;
        }
    }
    result.options = pieces.front().options;
    result.options.last = pieces.back().options.last;
    result.report = join(pieces);
    return result;
}

} // namespace check
