/*
 * Cuts the report into lines from the front, appending each to one string.
 */
#include "ReportLines.h"

std::string reportLines(std::string_view program, std::string_view report) {
    std::string lines;
    while (true) {
        const std::size_t end = report.find('\n');
        const std::string_view line = report.substr(0, end);
        lines += program;
        lines += line.empty() ? ":" : ": ";
        lines += line;
        lines += '\n';
        // Tested only after appending, so "a\n" gives two lines and an empty report one.
        if (end == std::string_view::npos) {
            return lines;
        }
        report.remove_prefix(end + 1);
    }
}
