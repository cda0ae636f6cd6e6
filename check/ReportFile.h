#pragma once

// A report written to a file of the user's naming, one file per platform (ReportFilePosix.cpp,
// ReportFileWindows.cpp): whole or not at all. The text goes to a new file beside it, which
// then takes the name in one step, so that a reader, or a run killed while it writes, never
// finds half a report there.

#include <string>

namespace check {

// Why a report could not be written to `path` (the system's words), or nothing: tried before
// the sweep, so that a report with nowhere to go costs no sweep.
std::string reportFileProblem(const std::string& path);

// Writes `text` to `path` in place of what was there; why it could not, or nothing.
std::string replaceReportFile(const std::string& path, const std::string& text);

} // namespace check
