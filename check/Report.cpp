/*
 * Turns the counts of a CheckReport into totals, lists and verdicts; it only reads the report and
 * calls no library. The ComparisonReport methods add up the two shares of the tally, those of the
 * range and those sampled, and differing() builds on their sums, as alike() does on differing().
 * failing() and holds() put the same test to each function, so a change to one belongs in the
 * other. holds() adds what no single function answers for: the error, calls that did not return
 * once, unloading and the field rule.
 */
#include "Report.h"

#include <algorithm>
#include <utility>

namespace check {

std::uint64_t totalCalls(const CheckReport& report) noexcept {
    std::uint64_t calls = 0;
    for (const FunctionReport& function : report.functions) {
        calls += function.calls;
    }
    const ComparisonReport& comparison = report.comparison;
    // Two calls for each field call, and none when ParseDword is missing. With fieldCalls 10 this
    // is 20: of 25 inputs compared, 5 add a call of the checked build below.
    const std::uint64_t checkedFields =
        report.functions[index(Function::ParseDword)].present ? report.fieldCalls * 2 : 0;
    for (std::size_t f = 0; f < functionCount; ++f) {
        // One call of the earlier build for each input compared, and one of the checked build
        // too where no contract is checked with it: lobyte and hibyte on every word,
        // ParseDword beyond fieldLongs().
        const auto function = static_cast<Function>(f);
        const std::uint64_t compared = comparison.comparedCount(function);
        calls += compared;
        if (calledPerWord(function)) {
            calls += compared;
        } else if (function == Function::ParseDword) {
            // The counts are unsigned: without the min, 15 inputs compared against 20 checked
            // fields would wrap to a huge number instead of adding 0.
            calls += compared - std::min(compared, checkedFields);
        }
    }
    return calls;
}

bool ComparisonReport::compared(Function function) const noexcept {
    const std::size_t library = index(libraryOf(function));
    return against[library] && earlier[library].present[index(function)];
}

std::uint64_t ComparisonReport::comparedCount(Function function) const noexcept {
    return tally.compared[index(Share::ofRange)][index(function)] +
           tally.compared[index(Share::sampled)][index(function)];
}

std::uint64_t ComparisonReport::differenceCount(Function function) const noexcept {
    return tally.differences[index(Share::ofRange)][index(function)].count +
           tally.differences[index(Share::sampled)][index(function)].count;
}

std::vector<Difference> ComparisonReport::firstDifferences(Function function,
                                                           std::uint32_t most) const {
    // The order of the enumerators does for every function but ParseDword, whose sampled Longs
    // come first.
    std::array<Share, shareCount> order = {Share::ofRange, Share::sampled};
    if (function == Function::ParseDword) {
        std::swap(order[0], order[1]);
    }
    std::vector<Difference> first;
    for (const Share share : order) {
        const auto& kept = tally.differences[index(share)][index(function)];
        // `most` limits both shares together: with `most` 3 and 2 kept in the first share, only 1
        // is taken from the second.
        for (std::uint32_t i = 0; i < kept.kept && first.size() < most; ++i) {
            first.push_back(kept.first[i]);
        }
    }
    return first;
}

std::vector<Function> failing(const CheckReport& report) {
    std::vector<Function> functions;
    for (std::size_t f = 0; f < functionCount; ++f) {
        const FunctionReport& function = report.functions[f];
        // A missing function has no failures to count, so its absence is tested by itself.
        if (!function.present || function.failures.count != 0 || function.uncalled != 0) {
            functions.push_back(static_cast<Function>(f));
        }
    }
    return functions;
}

bool unloaded(const CheckReport& report) noexcept {
    return std::all_of(
        report.libraries.begin(), report.libraries.end(),
        [](const LibraryReport& library) { return library.unloadFailure == Ending::returned; });
}

bool holds(const CheckReport& report, bool strictField) noexcept {
    // Either of these fails the check whatever the functions' own counts say.
    if (!report.error.empty() || report.notRepeated.count != 0) {
        return false;
    }
    if (!unloaded(report)) {
        return false;
    }
    for (const FunctionReport& function : report.functions) {
        if (!function.present || function.failures.count != 0 || function.uncalled != 0) {
            return false;
        }
    }
    // Field differences count against the check only when the caller asks for the strict rule.
    return !strictField || report.fieldDifferences.count == 0;
}

std::vector<Function> differing(const CheckReport& report) {
    std::vector<Function> functions;
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        // A library without an earlier build has nothing to differ from. With none given every
        // function is skipped, so the list is empty and alike() is true.
        if (!report.comparison.against[index(libraryOf(function))]) {
            continue;
        }
        const std::size_t library = index(libraryOf(function));
        // A function that neither build exports is not in both either, so it is listed too,
        // although its difference count is 0.
        const bool inBoth = report.libraries[library].present[index(function)] &&
                            report.comparison.earlier[library].present[index(function)];
        if (!inBoth || report.comparison.differenceCount(function) != 0) {
            functions.push_back(function);
        }
    }
    return functions;
}

bool alike(const CheckReport& report) {
    return differing(report).empty();
}

} // namespace check
