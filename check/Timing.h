#pragma once

// How long a pair of ParseDword calls takes, the checked build's and the earlier one's, timed
// in a child process of its own so that a build that crashes or hangs here is left to the
// sweep to report: what --parse-longs all expects to take is said before it starts.

#include "Children.h"
#include "Options.h"
#include "Tasks.h"

#include <optional>

namespace check {

// In the timing's process: one pair of calls, made many times.
int runTiming(const Options& options, Timing& timing);

// Seconds for one pair; empty when the calls did not return.
std::optional<double> timeFieldPairs(const Options& options, Children& children);

} // namespace check
