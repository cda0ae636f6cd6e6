// quarnel-check: proves a quarnel and a TLBINF32 build against what their callers rely on, for
// every Long.
#include "Merge.h"
#include "Options.h"
#include "Progress.h"
#include "Report.h"
#include "Supervisor.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int contractsHold = 0;
constexpr int contractFails = 1;
constexpr int usageOrLoadError = 2;

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const check::ParsedOptions parsed = check::parseOptions(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "quarnel-check: %s\nTry 'quarnel-check --help'.\n",
                     parsed.error.c_str());
        return usageOrLoadError;
    }
    const check::Options& options = parsed.options;
    if (options.help || options.version) {
        const std::string text = options.help ? check::helpText() : check::versionText() + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        return contractsHold;
    }

    check::CheckReport report;
    check::Options shown = options; // the range and options the report is written with
    if (!options.merge.empty()) {
        check::Joined joined = check::joinReports(options.merge);
        if (!joined.error.empty()) {
            std::fprintf(stderr, "quarnel-check: %s\n", joined.error.c_str());
            return usageOrLoadError;
        }
        report = std::move(joined.report);
        joined.options.json = options.json;
        shown = joined.options;
    } else {
        // On standard error, so that it shows whatever standard output is sent to.
        check::Progress progress(stderr, options.progress);
        report = check::runCheck(
            options, [&progress](double done) { progress.show(done); },
            [&progress](double seconds) {
                std::fprintf(stderr,
                             "quarnel-check: --parse-longs all compares ParseDword on every Long "
                             "of the range with every start and length from 0 to 33: about %s "
                             "at the pace of a first try\n",
                             check::durationText(seconds).c_str());
                progress.expect(seconds);
            });
    }
    const std::string text =
        shown.json ? check::jsonReport(report, shown) : check::textReport(report, shown);
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!report.error.empty()) {
        std::fprintf(stderr, "quarnel-check: %s\n", report.error.c_str());
        return usageOrLoadError;
    }
    return check::holds(report, shown.strictField) && check::alike(report) ? contractsHold
                                                                           : contractFails;
}
