#pragma once

// Runs the check: a first child process loads the libraries and says what it found, then
// worker processes share the sweep. A worker that a library crashed or hung is replaced,
// the call that did it is counted as a failure of its function, and the sweep goes on after
// that call.

#include "Options.h"
#include "Report.h"

#include <functional>

namespace check {

// How many interrupted calls of one function the sweep takes before it stops calling it.
constexpr std::uint64_t interruptionsTaken = 16;

// `progress` is told the done fraction now and then while the sweep runs.
CheckReport runCheck(const Options& options, const std::function<void(double)>& progress);

unsigned coresAvailable() noexcept;

} // namespace check
