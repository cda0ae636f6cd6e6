// quarnel-check: proves a quarnel and a TLBINF32 build against what their callers rely on, for
// every Long.
#include "Children.h"
#include "JsonReport.h"
#include "Junit.h"
#include "LoadDiagnostics.h"
#include "Merge.h"
#include "Options.h"
#include "PlatformLibrary.h"
#include "Progress.h"
#include "Report.h"
#include "ReportFile.h"
#include "ReportText.h"
#include "Sanitize.h"
#include "Supervisor.h"
#include "Tasks.h"
#include "Terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int contractsHold = 0;
constexpr int contractFails = 1;
constexpr int usageOrLoadError = 2;

constexpr const char* program = "quarnel-check";

// Writes the whole text (the report, the help) and flushes it; 0 when it is all out, the error
// number otherwise.
int writeReport(const std::string& text) {
    errno = 0;
    if (!check::terminal::writeText(stdout, text) || std::fflush(stdout) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

int lost(const char* what, int error) {
    std::fprintf(stderr, "quarnel-check: cannot write the %s: %s\n", what, std::strerror(error));
    return usageOrLoadError;
}

int reportLost(int error) {
    return lost("report", error);
}

// From here on a reader of standard output that has gone is a write that fails, to be said
// and ended with status 2 as a full disk is, not a signal that ends the checker unsaid.
void writesMayFail() noexcept {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

int junitLost(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "quarnel-check: cannot write the JUnit report %s: %s\n",
                 sanitize(file).c_str(), why.c_str());
    return usageOrLoadError;
}

// A process that the checker started again as one of its children (on Windows): the checker's
// own options, its shared memory and its task.
int runAsChild(const check::ChildStart& child) {
    const std::vector<std::string_view> arguments(child.arguments.begin(), child.arguments.end());
    const check::ParsedOptions parsed = check::parseOptions(arguments);
    std::optional<check::SharedMemory> memory = check::SharedMemory::inherited(child.memory);
    if (!parsed.error.empty() || !memory) {
        std::fputs("quarnel-check: this is the form in which quarnel-check starts its own worker "
                   "processes\n",
                   stderr);
        return usageOrLoadError;
    }
    check::endChild(check::runChild(parsed.options, *memory, child.task));
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words = check::programArguments(argc, argv);
    if (const std::optional<check::ChildStart> child = check::childStart(words)) {
        return runAsChild(*child);
    }
    check::terminal::endOnInterrupt();
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    const check::ParsedOptions parsed = check::parseOptions(arguments);
    if (!parsed.error.empty()) {
        check::terminal::writeText(stderr, "quarnel-check: " + parsed.error +
                                               "\nTry 'quarnel-check --help'.\n");
        return usageOrLoadError;
    }
    const check::Options& options = parsed.options;
    if (options.help || options.version) {
        const std::string text = options.help ? check::helpText() : check::versionText() + "\n";
        writesMayFail();
        if (const int error = writeReport(text); error != 0) {
            return lost(options.help ? "help" : "version", error);
        }
        return contractsHold;
    }

    // A report that has nowhere to go is not worth the sweep.
    if (!check::standardStreamsReady()) {
        return reportLost(EBADF);
    }
    if (options.junit) {
        if (const std::string why = check::reportFileProblem(*options.junit); !why.empty()) {
            return junitLost(*options.junit, why);
        }
    }

    check::CheckReport report;
    check::Options shown = options; // the range and options the report is written with
    if (!options.merge.empty()) {
        check::Joined joined = check::joinReports(options.merge, options.first, options.last);
        if (!joined.error.empty()) {
            check::terminal::writeText(stderr, "quarnel-check: " + joined.error + "\n");
            return usageOrLoadError;
        }
        report = std::move(joined.report);
        joined.options.json = options.json;
        joined.options.junit = options.junit;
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
    // The sweep's processes have all ended: ignoring the signal reaches none of them.
    writesMayFail();
    // Which file answered is in the report; what the loader passed over on its way is said
    // here, as the window says it.
    std::string notes;
    for (const check::LibraryReport& library : report.libraries) {
        notes += diagnostics::passedOverLines(program, library.passedOver);
    }
    if (const char* variable = platform::searchPathVariable(); variable != nullptr) {
        notes += diagnostics::emptyEntryLine(program, variable, report.searchPath);
        notes += diagnostics::missingFolderLines(program, variable, report.searchPath);
    }
    check::terminal::writeText(stderr, notes);

    const std::string text =
        shown.json ? check::jsonReport(report, shown) : check::textReport(report, shown);
    if (const int error = writeReport(text); error != 0) {
        return reportLost(error);
    }
    if (shown.junit) {
        const std::string why =
            check::replaceReportFile(*shown.junit, check::junitReport(report, shown));
        if (!why.empty()) {
            return junitLost(*shown.junit, why);
        }
    }
    if (!report.error.empty()) {
        // One line for each library that could not be loaded.
        std::string lines;
        std::size_t begin = 0;
        while (begin < report.error.size()) {
            const std::size_t end = std::min(report.error.find('\n', begin), report.error.size());
            lines += std::string(program) + ": " + report.error.substr(begin, end - begin) + "\n";
            begin = end + 1;
        }
        check::terminal::writeText(stderr, lines);
        // A library whose load crashed or hung fails its contract; one the loader would not
        // take is an error of the command line or the system.
        return report.libraryFault ? contractFails : usageOrLoadError;
    }
    return check::holds(report, shown.strictField) && check::alike(report) ? contractsHold
                                                                           : contractFails;
}
