#pragma once

// Joining the JSON reports of the parts of a range, each written by `quarnel-check --json` on
// some machine, into the report of the whole, as one check of it would have written it.

#include "Report.h"

#include <string>
#include <vector>

namespace check {

struct Joined {
    CheckReport report;
    Options options;   // the range of the whole, and the options the reports were made with
    std::string error; // why the reports cannot be joined; empty when they were
};

// The reports must come from the same libraries (by their SHA-256), with the same options;
// their ranges must cover the Longs from `first` to `last` once each, no more and no fewer;
// and what every report checks whatever its range must have come out the same in each.
Joined joinReports(const std::vector<std::string>& files, std::int32_t first, std::int32_t last);

} // namespace check
