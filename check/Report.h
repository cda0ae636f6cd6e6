#pragma once

// What a check found, and the two forms in which it is written: text for a person, JSON for a
// program.

#include "Compare.h"
#include "Options.h"
#include "Tally.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

struct LibraryReport {
    std::string fileName; // what the loader was asked for
    bool loaded = false;
    std::string error;  // why it was not loaded
    std::string path;   // the file loaded
    std::string sha256; // of that file; empty when it could not be read
    std::array<bool, functionCount> present{};
};

// Keys of words as WordMemo gives them, as runs from..to, both included.
using WordRuns = std::vector<std::array<std::uint32_t, 2>>;

struct FunctionReport {
    bool present = false;
    bool stopped = false; // no longer called after crashing or hanging too often
    std::uint64_t calls = 0;
    FirstExamples<failuresKept> failures;
    // For lobyte and hibyte: the words called once however many Longs give them, and those of
    // them whose byte was wrong, so that reports of disjoint ranges count each word once.
    WordRuns words;
    WordRuns failedWords;
};

// The checked builds held against earlier ones, where any are given.
struct ComparisonReport {
    std::array<bool, libraryCount> against{}; // which libraries have an earlier build
    std::array<LibraryReport, libraryCount> earlier;
    // Not compared any more after crashing or hanging too often in the earlier build.
    std::array<bool, functionCount> stopped{};
    CompareTally tally;
    std::uint64_t parseLongs = 0;
    bool parseLongsAll = false;

    bool any() const noexcept { return against[0] || against[1]; }
    // Compared at all: given an earlier build and present in both.
    bool compared(Function function) const noexcept;
    std::uint64_t comparedCount(Function function) const noexcept;
    std::uint64_t differenceCount(Function function) const noexcept;
    // The first differences of a function in the order the calls are made: for ParseDword
    // the sampled Longs before the Longs of the range.
    std::vector<Difference> firstDifferences(Function function) const;
};

struct CheckReport {
    std::array<LibraryReport, libraryCount> libraries;
    ComparisonReport comparison;
    std::string error; // a load error: nothing was checked
    std::array<FunctionReport, functionCount> functions;
    std::uint64_t fieldCalls = 0;
    FirstExamples<differencesKept> fieldDifferences;
    std::uint64_t longs = 0;
    unsigned jobs = 0;
    double seconds = 0.0;
    std::uint64_t calls = 0;
    std::size_t joined = 0; // the reports it was joined from by --merge; 0 for a check
};

// The calls a report stands for, from its counts.
std::uint64_t totalCalls(const CheckReport& report) noexcept;

// How the JSON document names outcomes and replies, read back.
std::optional<Outcome> outcomeNamed(std::string_view name);
std::optional<Reply> replyNamed(std::string_view name);

// Every contract holds: all functions present, none failed, and, when the field rule is held
// strictly, no field differs from ours.
bool holds(const CheckReport& report, bool strictField) noexcept;

// The checked builds answer as the earlier ones wherever both were called, and export the same
// functions; true when no earlier build is given.
bool alike(const CheckReport& report);

// The report as a person reads it: the files, then one row per function with its first
// counterexamples written as the window writes numbers, then the ParseDword field rule.
std::string textReport(const CheckReport& report, const Options& options);

// The version of the JSON document's layout, which it gives as "format": raised whenever a
// field changes its meaning or goes.
constexpr int jsonFormat = 1;

// The same as one JSON document.
std::string jsonReport(const CheckReport& report, const Options& options);

} // namespace check
