/*
 * Takes a check through its stages: the probe fills in the report, an estimate may follow, and
 * then the sweep runs and is timed. An error from the probe skips the estimate and the sweep, but
 * the children are still ended and their output is kept in the report.
 */
#include "Supervisor.h"

#include "Children.h"
#include "HangWatch.h"
#include "Loading.h"
#include "Sweep.h"
#include "Timing.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace check {

CheckReport runCheck(const Options& options, const std::function<void(double)>& progress,
                     const std::function<void(double)>& estimated) {
    CheckReport report;
    // Widened before subtracting, as the span may not fit in 32 bits. Both ends count: -2 to 2
    // gives 5.
    report.longs = static_cast<std::uint64_t>(std::int64_t{options.last} - options.first) + 1;
    Children children;
    if (!children.ready()) {
        report.error = children.error();
        return report;
    }
    report.error = probeLibraries(options, report, children);
    lookAtSearchPath(options, report);
    if (report.error.empty()) {
        report.jobs = options.jobs != 0 ? options.jobs : processorsAvailable();
        if (options.parseLongsAll && estimated &&
            report.comparison.compared(Function::ParseDword)) {
            if (const std::optional<double> perPair = timeFieldPairs(options, children)) {
                // The small fields of every Long are nearly all of the work.
                const double pairs = static_cast<double>(report.longs * everyLongPairs);
                // Jobs beyond the processors add no speed: 16 jobs on 8 processors divide by 8.
                estimated(pairs * *perPair / std::min<double>(report.jobs, processorsAvailable()));
            }
        }
        const auto started = Clock::now();
        report.error = sweep(options, report, progress, children);
        report.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    }
    children.endAll();
    report.output = children.output();
    return report;
}

} // namespace check
