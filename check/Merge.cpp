/*
 * Joins the reports of checks made on separate ranges of Longs into the report one check of the
 * whole range would give. joinReports reads the files, sorts them by first Long and refuses
 * reports that differ in what they checked, overlap, stray outside the range or leave Longs out;
 * only then does join build the result. Work done on the range is added up, work repeated in every
 * report is compared and taken once, and the words of lobyte and hibyte are counted as sets. Since
 * examples are ordered by their place in a sweep, each report's orders are shifted by its distance
 * from the lowest Long.
 */
#include "Merge.h"

#include "Board.h"
#include "JsonReport.h"
#include "Sanitize.h"

#include <algorithm>
#include <array>
#include <set>

namespace check {

namespace {

using Piece = ReadReport;

// std::to_string writes six decimals, of which the trailing zeros go: 2.500000 becomes 2.5. The
// search stops at the point, so 10.000000 becomes "10." and then "10", with the zero of the whole
// number kept.
std::string secondsText(double seconds) {
    std::string text = std::to_string(seconds);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) {
        text.pop_back();
    }
    return text;
}

// What must be the same in every report: the libraries, by their digests and what they
// export, and the options that decide what is checked and shown.
std::string mismatch(const Piece& a, const Piece& b) {
    // Gives the first reason found, or an empty text when the reports can be joined. Digests are
    // compared before exports, so the wording "the same build" below holds by the time it is
    // reached.
    for (std::size_t i = 0; i < libraryCount; ++i) {
        const std::string name(libraryName(static_cast<Library>(i)));
        if (a.report.libraries[i].sha256 != b.report.libraries[i].sha256) {
            return "they checked different " + name + " builds (SHA-256 " +
                   a.report.libraries[i].sha256 + " and " + b.report.libraries[i].sha256 + ")";
        }
        if (a.report.libraries[i].present != b.report.libraries[i].present) {
            return "the same " + name + " build exported different functions to them";
        }
        const ComparisonReport& ca = a.report.comparison;
        const ComparisonReport& cb = b.report.comparison;
        // Once the first test has passed, both reports have the same flag, so the earlier builds
        // are compared only where both have one.
        if (ca.against[i] != cb.against[i] ||
            (ca.against[i] && ca.earlier[i].sha256 != cb.earlier[i].sha256)) {
            return "they held " + name + " against different earlier builds";
        }
        if (ca.against[i] && ca.earlier[i].present != cb.earlier[i].present) {
            return "the same earlier " + name + " build exported different functions to them";
        }
    }
    if (a.options.strictField != b.options.strictField) {
        return "one holds the field rule strictly and the other does not";
    }
    if (a.options.parseLongs != b.options.parseLongs ||
        a.options.parseLongsAll != b.options.parseLongsAll) {
        return "they compared ParseDword on different Longs (--parse-longs)";
    }
    if (a.options.timeLimit != b.options.timeLimit) {
        return "they were made with different time limits (--time-limit " +
               secondsText(a.options.timeLimit) + " and " + secondsText(b.options.timeLimit) + ")";
    }
    if (a.options.examples != b.options.examples) {
        return "they show different numbers of counterexamples (--examples " +
               std::to_string(a.options.examples) + " and " + std::to_string(b.options.examples) +
               ")";
    }
    return {};
}

// The order counts too, so the same call at another place in the sweep is a different one. This
// suits repeated work, which has the same order in every report.
bool sameCall(const Call& a, const Call& b) {
    return a.order == b.order && a.value == b.value && a.arguments == b.arguments &&
           a.stage == b.stage;
}

bool sameFailure(const Failure& a, const Failure& b) {
    return sameCall(a, b) && a.expected == b.expected && a.got == b.got && a.status == b.status &&
           a.outcome == b.outcome && a.first == b.first;
}

bool sameFieldDifference(const FieldDifference& a, const FieldDifference& b) {
    return a.order == b.order && a.value == b.value && a.start == b.start && a.length == b.length &&
           a.ours == b.ours && a.library == b.library;
}

bool sameAnswer(const Answer& a, const Answer& b) {
    return a.reply == b.reply && a.value == b.value && a.status == b.status;
}

bool sameDifference(const Difference& a, const Difference& b) {
    return sameCall(a.call, b.call) && sameAnswer(a.answers[0], b.answers[0]) &&
           sameAnswer(a.answers[1], b.answers[1]);
}

template <std::size_t Kept, typename Item, typename Same>
bool sameFirst(const FirstExamples<Kept, Item>& a, const FirstExamples<Kept, Item>& b, Same same) {
    // count is the number found and kept the number of examples stored. With a count of 40 and 3
    // kept, three examples are compared; the slots after them hold none and are left out.
    return a.count == b.count && a.kept == b.kept &&
           std::equal(a.first.begin(), a.first.begin() + a.kept, b.first.begin(), same);
}

std::string rowSummary(const FunctionReport& row) {
    // Calls not made are named only when there are some, so the usual summary stays short.
    return std::to_string(row.calls) + " calls, " + std::to_string(row.failures.count) +
           " failures, " + std::to_string(row.unreturned.size()) + " unreturned" +
           (row.uncalled != 0 ? ", " + std::to_string(row.uncalled) + " not made" : "");
}

// The work that does not depend on the range (ParseDword's contract on fieldLongs(), its field
// rule there, and the sampled share of the comparison) comes out alike in every report of the
// same builds; where it did not, one of them ran where a library behaves otherwise, and no
// join of the two is the report of one check.
std::string repeatedDiffer(const Piece& a, const Piece& b) {
    const auto both = [&](const std::string& first, const std::string& second) {
        return first + " in " + sanitize(a.file) + ", " + second + " in " + sanitize(b.file);
    };
    // Only ParseDword's row is compared: the rows of the other functions depend on the range and
    // rightly differ between reports.
    const FunctionReport& rowA = a.report.functions[index(Function::ParseDword)];
    const FunctionReport& rowB = b.report.functions[index(Function::ParseDword)];
    if (rowA.calls != rowB.calls || rowA.stopped != rowB.stopped ||
        rowA.uncalled != rowB.uncalled || !sameFirst(rowA.failures, rowB.failures, sameFailure) ||
        !std::equal(rowA.unreturned.begin(), rowA.unreturned.end(), rowB.unreturned.begin(),
                    rowB.unreturned.end(), sameFailure)) {
        return "every report checks ParseDword's contract on the same Longs, and theirs differ: " +
               both(rowSummary(rowA), rowSummary(rowB));
    }
    if (a.report.fieldCalls != b.report.fieldCalls ||
        !sameFirst(a.report.fieldDifferences, b.report.fieldDifferences, sameFieldDifference)) {
        return "every report holds ParseDword's field rule against ours on the same Longs, and "
               "theirs differ: " +
               both(std::to_string(a.report.fieldDifferences.count) + " of " +
                        std::to_string(a.report.fieldCalls) + " calls differ",
                    std::to_string(b.report.fieldDifferences.count) + " of " +
                        std::to_string(b.report.fieldCalls));
    }
    const CompareTally& ta = a.report.comparison.tally;
    const CompareTally& tb = b.report.comparison.tally;
    // The ofRange share is left out, because each report made it on its own Longs.
    const std::size_t sampled = index(Share::sampled);
    for (std::size_t f = 0; f < functionCount; ++f) {
        if (ta.compared[sampled][f] != tb.compared[sampled][f] ||
            !sameFirst(ta.differences[sampled][f], tb.differences[sampled][f], sameDifference)) {
            const std::string name(functionName(static_cast<Function>(f)));
            const auto summary = [&](const CompareTally& t) {
                return std::to_string(t.differences[sampled][f].count) + " of " +
                       std::to_string(t.compared[sampled][f]) + " inputs differ";
            };
            return "every report compares " + name +
                   " on the same inputs besides those of its range, and theirs differ: " +
                   both(summary(ta), summary(tb));
        }
    }
    return {};
}

// "the Long 5", "the Longs 5 to 9", "the Longs 1 to 3 and 5 to 9".
std::string longsText(const std::vector<std::array<std::int64_t, 2>>& runs) {
    // The singular is used only for one run of one Long. Before the last run stands "and", before
    // the others a comma: runs 1 to 1, 3 to 4 and 9 to 9 give "the Longs 1, 3 to 4 and 9".
    std::string text = runs.size() == 1 && runs[0][0] == runs[0][1] ? "the Long " : "the Longs ";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        text += i == 0 ? "" : i + 1 == runs.size() ? " and " : ", ";
        text += std::to_string(runs[i][0]);
        if (runs[i][1] != runs[i][0]) {
            text += " to " + std::to_string(runs[i][1]);
        }
    }
    return text;
}

// The Longs from `first` to `last` that no report checked; none when the reports, sorted by
// their first Long and not overlapping, cover them all.
std::vector<std::array<std::int64_t, 2>> leftOut(const std::vector<Piece>& pieces,
                                                 std::int32_t first, std::int32_t last) {
    // For first 0, last 9 and reports of 2 to 4 and 5 to 7, the gaps are 0 to 1 and 8 to 9;
    // between the reports next is 5 and the gap would end at 4, so nothing is added. The reports
    // must already be known to lie within first and last.
    std::vector<std::array<std::int64_t, 2>> runs;
    // 64 bits, because the Long after the highest one, 2147483648, and the one before the lowest
    // do not fit in 32.
    std::int64_t next = first;
    const auto gap = [&](std::int64_t to) {
        if (next <= to) {
            runs.push_back({next, to});
        }
    };
    for (const Piece& piece : pieces) {
        gap(piece.options.first - std::int64_t{1});
        next = std::int64_t{piece.options.last} + 1;
    }
    gap(last);
    return runs;
}

template <std::size_t Kept, typename Item>
void addShifted(FirstExamples<Kept, Item>& into, const FirstExamples<Kept, Item>& from,
                std::uint64_t shift) {
    // The whole count is added, since more may have been counted than kept; only the kept examples
    // can be carried over, each moved to its place in the joined sweep.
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
        // Both ends of a run belong to it, so {3, 5} gives 3, 4 and 5. The second bound keeps a
        // run read from a report within the memo's keys, and ends the loop even for a run up to
        // the highest 32-bit number, where key <= run[1] would hold for ever.
        for (std::uint32_t key = run[0]; key <= run[1] && key < WordMemo::keys; ++key) {
            keys.insert(key);
        }
    }
    return keys;
}

std::uint64_t countOf(const WordRuns& runs) {
    std::uint64_t count = 0;
    for (const auto& run : runs) {
        // Both ends count, so {3, 5} is three words.
        count += run[1] - run[0] + 1;
    }
    return count;
}

// The way back from keysOf: the set becomes runs again, as a report stores them.
WordRuns runsIn(const std::set<std::uint32_t>& keys) {
    return runsOf(WordMemo::keys, [&keys](std::uint32_t key) { return keys.contains(key); });
}

// lobyte or hibyte, whose bytes are asked for once per word however many Longs give it: a word
// that two reports both checked counts once, as in one check of the whole, and so does a word
// whose call did not return in both.
void joinWordFunction(FunctionReport& into, const std::vector<Piece>& pieces, std::size_t f,
                      const std::vector<std::uint64_t>& shifts) {
    // The words that reports share can be found only by their keys, so the sets grow from report
    // to report, and their sizes enter the totals once, at the end.
    std::set<std::uint32_t> words;
    std::set<std::uint32_t> failed;
    std::set<std::uint32_t> unreturned;
    std::uint64_t calls = 0;
    std::uint64_t failures = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const FunctionReport& row = pieces[p].report.functions[f];
        // Calls beyond one per word are added up as they are. Two reports of 100 calls with 90
        // words each, 50 of them shared, give 10 + 10 + 130 = 150 calls. The minimum keeps the
        // unsigned difference from wrapping when the runs hold more words than there were calls.
        calls += row.calls - std::min(row.calls, countOf(row.words));
        // The count includes the calls that did not return, which are taken out here and counted
        // again one by one below. With 12 failures, 2 unreturned and 7 failed words, 3 remain that
        // belong to no word and are simply added.
        std::uint64_t ownFailures = row.failures.count - row.unreturned.size();
        ownFailures -= std::min(ownFailures, countOf(row.failedWords));
        failures += ownFailures;
        for (Failure failure : row.unreturned) {
            const std::uint32_t key = WordMemo::keyOf(failure.arguments[0]);
            // insert says whether the word is new. A call without a key has no word to share and
            // is counted in every report.
            if (key != WordMemo::noKey && !unreturned.insert(key).second) {
                continue; // shown already, from a report of lower Longs
            }
            failure.order += shifts[p];
            into.unreturned.push_back(failure);
            ++failures;
        }
        const std::set<std::uint32_t> these = keysOf(row.words);
        words.insert(these.begin(), these.end());
        const std::set<std::uint32_t> bad = keysOf(row.failedWords);
        for (std::uint32_t i = 0; i < row.failures.kept; ++i) {
            Failure failure = row.failures.first[i];
            const std::uint32_t key = WordMemo::keyOf(failure.arguments[0]);
            // failed holds only the words of the reports before this one, because this report's
            // words are added after the loop. Moving that insertion up would drop this report's
            // own examples.
            if (key != WordMemo::noKey && bad.contains(key) && failed.contains(key)) {
                continue; // shown already, from a report of lower Longs
            }
            failure.order += shifts[p];
            into.failures.insert(failure);
        }
        failed.insert(bad.begin(), bad.end());
    }
    into.words = runsIn(words);
    into.failedWords = runsIn(failed);
    into.calls = calls + words.size();
    // Set last, from the sums and the set, so that it replaces whatever the inserts above left in
    // the count.
    into.failures.count = failures + failed.size();
}

CheckReport join(const std::vector<Piece>& pieces) {
    // ParseDword's contract, the field rule and the sampled comparison, alike in every report
    // (repeatedDiffer), come from the first; the rest is added up.
    CheckReport joined = pieces.front().report;
    // The loop below runs over every report, the first included, so whatever it adds up must start
    // from nothing, or the first report would count twice.
    joined.joined = 0;
    joined.longs = 0;
    joined.seconds = 0.0;
    joined.jobs = 0;
    joined.output = {};
    joined.notRepeated = {};
    ComparisonReport& comparison = joined.comparison;
    for (std::size_t f = 0; f < functionCount; ++f) {
        // ParseDword's row is kept as the first report has it. The rows of lobyte and hibyte are
        // cleared too, as joinWordFunction adds to them.
        if (static_cast<Function>(f) != Function::ParseDword) {
            joined.functions[f].calls = 0;
            joined.functions[f].uncalled = 0;
            joined.functions[f].unreturned.clear();
            joined.functions[f].failures = {};
            joined.functions[f].stopped = false;
        }
        comparison.stopped[f] = false;
        // Only the ofRange share is cleared; the sampled one stays as copied from the first
        // report.
        comparison.tally.compared[index(Share::ofRange)][f] = 0;
        comparison.tally.differences[index(Share::ofRange)][f] = {};
    }
    // The reports are sorted, so this is the lowest Long and no shift is negative. As a 64-bit
    // number it also makes the subtraction below fit for Longs at opposite ends of the range.
    const std::int64_t first = pieces.front().options.first;
    std::vector<std::uint64_t> shifts;
    std::vector<std::uint64_t> sweepShifts;
    for (const Piece& piece : pieces) {
        shifts.push_back(static_cast<std::uint64_t>(piece.options.first - first));
        // A sweep takes stagesPerLong places for each Long. For reports starting at -10 and 5 the
        // shifts are 0 and 15, so orders in the second move up by 15 * stagesPerLong, where a
        // sweep from -10 would have had them.
        sweepShifts.push_back(shifts.back() * stagesPerLong);
    }
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const CheckReport& report = pieces[p].report;
        // A report that is itself a join counts for as many as it joined, and a plain one, with 0,
        // counts as 1: a join of three and a plain report give 4.
        joined.joined += std::max<std::size_t>(report.joined, 1);
        joined.longs += report.longs;
        joined.seconds += report.seconds;
        joined.jobs += report.jobs;
        addShifted(joined.notRepeated, report.notRepeated, sweepShifts[p]);
        joined.output.bytes += report.output.bytes;
        // The first line shown is that of the lowest report in which the libraries wrote one.
        if (joined.output.firstLine.empty()) {
            joined.output.firstLine = report.output.firstLine;
        }
        for (std::size_t f = 0; f < functionCount; ++f) {
            const auto function = static_cast<Function>(f);
            FunctionReport& row = joined.functions[f];
            const FunctionReport& part = report.functions[f];
            if (function != Function::ParseDword) {
                row.stopped = row.stopped || part.stopped;
                row.uncalled += part.uncalled;
            }
            // For lobyte and hibyte only stopped and uncalled are joined here. Their calls and
            // failures cannot simply be added, since reports may share words, and are left to
            // joinWordFunction.
            if (function != Function::ParseDword && !calledPerWord(function)) {
                row.calls += part.calls;
                addShifted(row.failures, part.failures, sweepShifts[p]);
                for (Failure failure : part.unreturned) {
                    failure.order += sweepShifts[p];
                    row.unreturned.push_back(failure);
                }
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
        joinWordFunction(joined.functions[index(function)], pieces, index(function), sweepShifts);
    }
    // Taken from the joined rows, so it must follow joinWordFunction, which sets the calls of
    // lobyte and hibyte.
    joined.calls = totalCalls(joined);
    return joined;
}

} // namespace

// files must name at least one report, as the lowest one is used without a test. On failure error
// is set, and the caller must look at it before using the report.
Joined joinReports(const std::vector<std::string>& files, std::int32_t first, std::int32_t last) {
    Joined result;
    std::vector<Piece> pieces;
    try {
        for (const std::string& file : files) {
            pieces.push_back(readReport(file));
        }
    } catch (const NotAReport& error) {
        result.error = error.what();
        return result;
    }
    // With the reports in this order, comparing each with the one before it is enough to find an
    // overlap.
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.options.first < b.options.first; });
    const Piece& lowest = pieces.front();
    for (std::size_t p = 1; p < pieces.size(); ++p) {
        const Piece& before = pieces[p - 1];
        const Piece& piece = pieces[p];
        const std::string names = sanitize(lowest.file) + " and " + sanitize(piece.file);
        // Comparing with the lowest report alone is enough: what equals it in these points is
        // equal among the others too.
        if (const std::string why = mismatch(lowest, piece); !why.empty()) {
            result.error = "cannot join " + names + ": " + why;
            return result;
        }
        // The minimum also covers a report that lies inside the one before it: 0 to 20 and 5 to 9
        // share 5 to 9, just as 0 to 9 and 5 to 20 do.
        if (piece.options.first <= before.options.last) {
            result.error = "cannot join " + sanitize(before.file) + " and " + sanitize(piece.file) +
                           ": both checked " +
                           longsText({{piece.options.first,
                                       std::min(before.options.last, piece.options.last)}});
            return result;
        }
        // Asked only after mismatch and the overlap, so the files it names checked the same builds
        // with the same options.
        if (const std::string why = repeatedDiffer(lowest, piece); !why.empty()) {
            result.error = "cannot join " + names + ": " + why;
            return result;
        }
    }
    const std::string range = "--range " + std::to_string(first) + ":" + std::to_string(last);
    // Must come before leftOut, which takes the reports to lie within first and last.
    if (lowest.options.first < first || pieces.back().options.last > last) {
        result.error = "cannot join the reports: they checked Longs outside " + range + " (from " +
                       std::to_string(lowest.options.first) + " to " +
                       std::to_string(pieces.back().options.last) + ")";
        return result;
    }
    if (const auto runs = leftOut(pieces, first, last); !runs.empty()) {
        // Default options hold the full range. When that is what was asked for, the message
        // mentions --range as the way to join only part of it.
        const Options every;
        const bool all = first == every.first && last == every.last;
        result.error = "cannot join the reports: none of them checked " + longsText(runs) +
                       ", of " + (all ? "every Long (--range says which to join)" : range);
        return result;
    }
    // The lowest report already has the right first Long, so with last replaced the options
    // describe one check from the first Long to the last.
    result.options = lowest.options;
    result.options.last = pieces.back().options.last;
    result.report = join(pieces);
    // The join is as bad as its worst part, whatever it adds up to.
    for (const Piece& piece : pieces) {
        const bool partHolds = holds(piece.report, piece.options.strictField);
        // Only a join that looks better than one of its parts is refused, for the contract and for
        // the comparison separately. A part that holds within a join that does not is in order, as
        // another part brought the failure.
        if ((!partHolds && holds(result.report, result.options.strictField)) ||
            (!alike(piece.report) && alike(result.report))) {
            result.error = "cannot join the reports: the join would hide what " +
                           sanitize(piece.file) + " found";
            return result;
        }
    }
    return result;
}

} // namespace check
