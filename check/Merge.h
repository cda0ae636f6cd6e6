#pragma once

// Joining the JSON reports of disjoint ranges, each written by `quarnel-check --json` on some
// machine, into the report of their union, as one check of the whole would have written it.

#include "Report.h"

#include <string>
#include <vector>

namespace check {

struct Joined {
    CheckReport report;
    Options options;   // the range of the union, and the options the reports were made with
    std::string error; // why the reports cannot be joined; empty when they were
};

// The reports must come from the same libraries (by their SHA-256), with the same options,
// and their ranges must neither overlap nor leave a gap.
Joined joinReports(const std::vector<std::string>& files);

} // namespace check
