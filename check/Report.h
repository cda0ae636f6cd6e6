#pragma once

// What a check found, or a join of checks, and the verdicts it gives. Its forms are written
// in ReportText.h (for a person), JsonReport.h (for a program) and Junit.h (for CI).

#include "Compare.h"
#include "Ending.h"
#include "LibraryOutput.h"
#include "LoadDiagnostics.h"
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
    bool loaded = false;  // by the first process, which loads every library to see them
    std::string error;    // why it was not loaded, or how a load of it failed
    std::string path;     // the file loaded
    std::string sha256;   // of that file; empty when it could not be read
    std::array<bool, functionCount> present{};
    // Why functions missing from `present` were not taken, where more is known than that they
    // are not exported: "Byte0 is exported only under its decorated name _Byte0@4: ...".
    std::vector<std::string> notes;
    // How a load of it went wrong in the library's own code (it hung, crashed or ended the
    // process; not tried, after one that did; other exports in a worker), rather than being
    // refused by the loader: a fault of the library, so a contract fails.
    Ending loadFailure = Ending::returned;
    bool inWorker = false;       // the failed load was a worker's: the first process had loaded it
    std::int32_t loadStatus = 0; // the signal or the exit status that ended the load
    double loadSeconds = 0.0;    // the time limit that a load which hung was given
    // What the first process found exported, functions not taken for their convention
    // included: what a worker's load must find too.
    std::array<bool, functionCount> found{};
    std::array<bool, functionCount> workerPresent{}; // with otherExports: as the worker found
    // How unloading it went wrong in its own code (its DLL_PROCESS_DETACH, its destructors), in
    // the first process, which unloads what it loaded: a fault of the library, though its
    // functions were checked: it hung, crashed or ended the process.
    Ending unloadFailure = Ending::returned;
    std::int32_t unloadStatus = 0;
    double unloadSeconds = 0.0;
    // Files named like the library on the loader's search path that it did not take, when it
    // was searched for by name.
    std::vector<diagnostics::PassedOver> passedOver;
};

// Keys of words as WordMemo gives them, as runs from..to, both included.
using WordRuns = std::vector<std::array<std::uint32_t, 2>>;

// The keys below `keys` of which `has` holds, as runs.
template <typename Has> WordRuns runsOf(std::uint32_t keys, Has has) {
    WordRuns runs;
    for (std::uint32_t key = 0; key < keys; ++key) {
        if (!has(key)) {
            continue;
        }
        if (!runs.empty() && runs.back()[1] + 1 == key) {
            runs.back()[1] = key;
        } else {
            runs.push_back({key, key});
        }
    }
    return runs;
}

struct FunctionReport {
    bool present = false;
    bool stopped = false; // no longer called after crashing or hanging too often
    std::uint64_t calls = 0;
    // Every failure is counted here; the first of those that gave a wrong answer are kept.
    FirstExamples<examplesKept, Failure> failures;
    // Every call that crashed, hung or ended the process, in sweep order: failures too. There
    // are few, as a function that does so often is no longer called.
    std::vector<Failure> unreturned;
    // The calls that checking every Long of the range takes and that were not made (lobyte and
    // hibyte: 1 when never called); a function no longer called has none.
    std::uint64_t uncalled = 0;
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
    // The first `most` differences of a function in the order the calls are made: for
    // ParseDword the sampled Longs before the Longs of the range.
    std::vector<Difference> firstDifferences(Function function, std::uint32_t most) const;
};

struct CheckReport {
    std::array<LibraryReport, libraryCount> libraries;
    ComparisonReport comparison;
    std::string error;         // nothing, or not everything, was checked
    bool libraryFault = false; // the error is a library's: its load crashed or hung
    LibraryOutput output;
    // The loader's search path, as the variable that sets it reads (empty without one).
    std::string searchPath;
    bool emptySearchEntry = false; // which makes the loader search the current directory
    std::array<FunctionReport, functionCount> functions;
    std::uint64_t fieldCalls = 0;
    FirstExamples<examplesKept, FieldDifference> fieldDifferences;
    // Longs at which a call crashed, hung or ended the process once and none did when their
    // calls were made again, so that no one function can be blamed: they fail the check.
    FirstExamples<examplesKept, Failure> notRepeated;
    std::uint64_t longs = 0;
    unsigned jobs = 0;
    double seconds = 0.0;
    std::uint64_t calls = 0;
    std::size_t joined = 0; // the reports it was joined from by --merge; 0 for a check
};

// The calls a report stands for, from its counts.
std::uint64_t totalCalls(const CheckReport& report) noexcept;

// Every contract holds: all functions present, none failed or left uncalled on a Long, no call
// that did not return once, both libraries unloaded, and, when the field rule is held
// strictly, no field differs from ours.
bool holds(const CheckReport& report, bool strictField) noexcept;

// The functions whose contract fails: missing, failed, or not called on every Long.
std::vector<Function> failing(const CheckReport& report);
// Both checked libraries were unloaded without a fault.
bool unloaded(const CheckReport& report) noexcept;

// The functions of a library with an earlier build that are not exported by both, or that
// the builds answer differently.
std::vector<Function> differing(const CheckReport& report);
// The checked builds answer as the earlier ones wherever both were called, and export the same
// functions; true when no earlier build is given.
bool alike(const CheckReport& report);

} // namespace check
