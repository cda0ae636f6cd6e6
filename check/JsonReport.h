#pragma once

// The report as one JSON document for a program, and such a document read back for --merge:
// every value checked for what a report of this version holds there, and the counts checked
// against each other, so that a report that was cut short or edited by hand is refused rather
// than trusted. Each part is written and read side by side.

#include "Options.h"
#include "Report.h"

#include <stdexcept>
#include <string>

namespace check {

// The version of the JSON document's layout, which it gives as "format": raised whenever a
// field changes its meaning or goes.
constexpr int jsonFormat = 2;

std::string jsonReport(const CheckReport& report, const Options& options);

struct ReadReport {
    std::string file;
    CheckReport report;
    Options options; // the range and the options it was made with
};

// Why a file is not a report that can be joined, in one line that names the file.
class NotAReport : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws NotAReport.
ReadReport readReport(const std::string& file);

} // namespace check
