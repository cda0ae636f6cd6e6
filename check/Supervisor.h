#pragma once

// Runs the check: a first child process loads the libraries and says what it found
// (Loading.h), then worker processes share the sweep (Sweep.h), whose report this is.

#include "Options.h"
#include "Report.h"

#include <functional>

namespace check {

// How many interrupted calls of one function the sweep takes before it stops calling it.
constexpr std::uint64_t interruptionsTaken = 16;

// `progress` is told the done fraction now and then while the sweep runs.
// With --parse-longs all, `estimated` is told beforehand how many seconds the check is
// expected to take, from the pace of a first few calls; not told when they did not return.
CheckReport runCheck(const Options& options, const std::function<void(double)>& progress,
                     const std::function<void(double)>& estimated = {});

} // namespace check
