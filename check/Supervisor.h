#pragma once

// Runs the check: a first child process loads the libraries and says what it found, then
// worker processes share the sweep. A worker that a library crashed or hung is replaced,
// the call that did it is counted as a failure of its function, and the sweep goes on after
// that call.

#include "Options.h"
#include "Tally.h"

#include <array>
#include <functional>
#include <string>

namespace check {

struct LibraryReport {
    std::string fileName; // what the loader was asked for
    bool loaded = false;
    std::string error;  // why it was not loaded
    std::string path;   // the file loaded
    std::string sha256; // of that file; empty when it could not be read
    std::array<bool, functionCount> present{};
};

struct FunctionReport {
    bool present = false;
    bool stopped = false; // no longer called after crashing or hanging too often
    std::uint64_t calls = 0;
    FirstExamples<failuresKept> failures;
};

struct CheckReport {
    std::array<LibraryReport, libraryCount> libraries;
    std::string error; // a load error: nothing was checked
    std::array<FunctionReport, functionCount> functions;
    std::uint64_t fieldCalls = 0;
    FirstExamples<differencesKept> fieldDifferences;
    std::uint64_t longs = 0;
    unsigned jobs = 0;
    double seconds = 0.0;
    std::uint64_t calls = 0;
};

// Every contract holds: all functions present, none failed, and, when the field rule is held
// strictly, no field differs from ours.
bool holds(const CheckReport& report, bool strictField) noexcept;

// How many interrupted calls of one function the sweep takes before it stops calling it.
constexpr std::uint64_t interruptionsTaken = 16;

// `progress` is told the done fraction now and then while the sweep runs.
CheckReport runCheck(const Options& options, const std::function<void(double)>& progress);

unsigned coresAvailable() noexcept;

} // namespace check
