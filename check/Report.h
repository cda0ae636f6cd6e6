#pragma once

#include "Supervisor.h"

#include <string>

namespace check {

// The report as a person reads it: the files, then one row per function with its first
// counterexamples written as the window writes numbers, then the ParseDword field rule.
std::string textReport(const CheckReport& report, const Options& options);

// The same as one JSON document.
std::string jsonReport(const CheckReport& report, const Options& options);

} // namespace check
