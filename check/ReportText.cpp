/*
 * Words a CheckReport for a person to read. Small helpers turn raw 32-bit values, endings and
 * times into text; the public functions build on them to describe one call, failure, difference or
 * load, and textReport() sets those lines into the whole report. It goes from the libraries to the
 * functions, the field rule, the comparison and last the verdicts, and stops after the libraries
 * and their output when the report carries an error. Nothing is printed here: each function
 * returns a string, and the report is only read.
 */
#include "ReportText.h"

#include "Children.h"
#include "Sanitize.h"
#include "Supervisor.h"
#include "ValueText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace check {

namespace {

std::string decimal(std::int32_t value) {
    return std::string(valuetext::decimalText(value));
}

// A Long as the window shows it: "564512345 (0x21A5C659)".
std::string longText(std::uint32_t raw) {
    // The same 32 bits read as signed: 0xFFFFFFFF is shown as -1.
    const auto value = static_cast<std::int32_t>(raw);
    return decimal(value) + " (" + std::string(valuetext::eightDigitHexText(value)) + ")";
}

// A Byte as the window shows it: "165 (A5)".
std::string byteText(std::uint32_t raw) {
    // Only the low 8 bits are the Byte: a raw 0x000001A5 is shown as 165 (A5).
    const auto value = static_cast<std::uint8_t>(raw & 0xFFU);
    return std::to_string(value) + " (" + std::string(valuetext::twoDigitHexText(value)) + ")";
}

std::string hex32(std::uint32_t raw) {
    return std::string(valuetext::eightDigitHexText(static_cast<std::int32_t>(raw)));
}

// Answers are kept as raw 32 bits whatever the function returns, so the function decides whether
// they are read as a Byte or as a Long.
std::string resultText(Function function, std::uint32_t raw) {
    return returnsByte(function) ? byteText(raw) : longText(raw);
}

std::string expectedText(Function function, std::uint32_t expected) {
    // For these two the text names only the low 16 bits as expected. The hex text is "0x" and
    // eight digits, so substr(6) drops the prefix and the four high digits: 0x0000C659 gives "bits
    // 0 to 15 to be 50777 (0xC659)".
    if (function == Function::loword || function == Function::hiword) {
        return "bits 0 to 15 to be " + std::to_string(expected) + " (0x" +
               hex32(expected).substr(6) + ")";
    }
    return resultText(function, expected);
}

// How a call that never returned ended.
std::string interruptionText(Ending ending, std::int32_t status) {
    // What `status` means depends on the ending: a crash code, the time limit in milliseconds, or
    // an exit status. Any ending but crashed and hung is worded as an exit, so callers sort out
    // the others first.
    if (ending == Ending::crashed) {
        return "crashed with " + describeCrash(status);
    }
    if (ending == Ending::hung) {
        std::array<char, 32> seconds{};
        // Milliseconds to seconds: 2500 gives "2.50".
        std::snprintf(seconds.data(), seconds.size(), "%.2f", static_cast<double>(status) / 1000.0);
        return std::string("gave no result within ") + seconds.data() + " s";
    }
    return "ended the process with exit status " + std::to_string(status);
}

std::string secondsText(double seconds) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.2f", seconds);
    return text.data();
}

std::string padLeft(std::string text, std::size_t width) {
    // Text that is too long is kept whole and pushes the row out, as a cut number would be a wrong
    // one. The test also keeps the unsigned subtraction below from wrapping.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(std::string text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// One library's file, digest and exports, under a label of ten columns.
std::string indent() {
    // As wide as the padded label in libraryText(), so that the lines below a library's first one
    // start in the same column as its path.
    return std::string(10, ' ');
}

} // namespace

// Writes the call with its arguments as they were passed, in the form that shows best what matters
// for that function. Failures and differences both use it, so the same call reads the same in
// either.
std::string callText(Function function, const Call& call) {
    const std::string name(functionName(function));
    const auto& a = call.arguments;
    switch (function) {
    case Function::DwordFromBytes:
        // At this stage the arguments are shown with all 32 bits, in hex, so that what stands
        // above the low 8 bits can be seen; in the other stages plain decimals do.
        if (call.stage == Stage::reassemblyWithGarbage) {
            return name + "(" + hex32(a[0]) + ", " + hex32(a[1]) + ", " + hex32(a[2]) + ", " +
                   hex32(a[3]) + ")";
        }
        return name + "(" + std::to_string(a[0]) + ", " + std::to_string(a[1]) + ", " +
               std::to_string(a[2]) + ", " + std::to_string(a[3]) + ")";
    case Function::ParseDword: {
        // Start and length are plain numbers while they fit a Byte; above 0xFF the hex shows which
        // higher bits are set: 33 stays "33", but 289 becomes "0x00000121".
        auto byteArgument = [](std::uint32_t raw) {
            return raw > 0xFFU ? hex32(raw) : std::to_string(raw);
        };
        return name + "(" + decimal(static_cast<std::int32_t>(a[0])) + ", " + byteArgument(a[1]) +
               ", " + byteArgument(a[2]) + ")";
    }
    case Function::lobyte:
    case Function::hibyte:
        return name + "(" + longText(a[0]) + ")";
    // The remaining functions are shown with one Long in decimal. A new function with more
    // arguments needs a case of its own, or only its first would be shown.
    default:
        return name + "(" + decimal(static_cast<std::int32_t>(a[0])) + ")";
    }
}

std::string answerText(Function function, const Answer& answer) {
    // `value` is used only when the call returned; otherwise `status` tells how it ended.
    if (answer.reply == Ending::returned) {
        return resultText(function, answer.value);
    }
    return interruptionText(answer.reply, answer.status);
}

std::string notRepeatedText(const Failure& failure) {
    // The ending is read from `first`, as the outcome of such a failure is `vanished` and says
    // nothing of how the call ended. A crash code without a name is given as its number.
    const std::string how =
        failure.first == Ending::crashed
            ? "crashed (" + std::string(crashKey()) + " " +
                  crashCodeText(failure.status).value_or(std::to_string(failure.status)) + ")"
            : interruptionText(failure.first, failure.status);
    return "a call of Long " + decimal(failure.value) + " " + how +
           "; none did when its calls were made again";
}

std::string failureText(Function function, const Failure& failure) {
    // The opening that the cases below complete: the Long being checked, then the call made for
    // it, whose arguments need not be that Long.
    std::string text = "Long " + longText(bits(failure.value)) + ": " + callText(function, failure);
    switch (failure.outcome) {
    case Ending::wrong:
        return text + " gave " + resultText(function, failure.got) + ", expected " +
               expectedText(function, failure.expected);
    case Ending::garbageCounted:
        // Here the expected value goes through resultText(), not expectedText(), so that both
        // values have the same form and the changed result stands out.
        return text + " gave " + resultText(function, failure.got) + ", expected " +
               resultText(function, failure.expected) +
               ": bits 8 to 31 of a Byte argument changed the result";
    case Ending::crashed:
    case Ending::hung:
    case Ending::ended:
        return text + " " + interruptionText(failure.outcome, failure.status);
    case Ending::vanished:
        // The opening is dropped here: it names one function's call, and no one function can be
        // blamed for this.
        return notRepeatedText(failure);
    // These are no failures of a call, so the opening is returned alone. They are listed rather
    // than left to a default, so that a compiler can warn when an Ending is added and not handled.
    case Ending::returned:
    case Ending::notTried:
    case Ending::otherExports:
        break;
    }
    return text;
}

// The answers are picked by Build, not by position, so "new" stays with the checked build and
// "old" with the earlier one.
std::string differenceText(Function function, const Difference& difference) {
    return callText(function, difference.call) + ": new " +
           answerText(function, difference.answers[index(Build::current)]) + ", old " +
           answerText(function, difference.answers[index(Build::earlier)]);
}

// Gives the words that follow "missing" in the comparison table, or nothing when both builds have
// the function. The caller takes the empty text as leave to print the counts.
std::string notComparedText(const CheckReport& report, Function function) {
    const std::size_t library = index(libraryOf(function));
    const bool inCurrent = report.libraries[library].present[index(function)];
    const bool inEarlier = report.comparison.earlier[library].present[index(function)];
    // Tested first, as either test below would otherwise name just one build for a function that
    // both lack.
    if (!inCurrent && !inEarlier) {
        return "in both builds";
    }
    if (!inCurrent) {
        return "in the new build";
    }
    if (!inEarlier) {
        return "in the earlier build";
    }
    return {};
}

std::string fieldDifferenceText(const FieldDifference& difference) {
    // `value` is a signed Long and goes through bits(); the two results are raw bits already.
    return "Long " + longText(bits(difference.value)) + ", start " +
           std::to_string(difference.start) + ", length " + std::to_string(difference.length) +
           ": ours " + longText(difference.ours) + ", the library's " +
           longText(difference.library);
}

// Words a load that went wrong in the library's own code. For an ending that does not stand for
// that, it falls back to the error text kept with the library.
std::string loadFailureText(const LibraryReport& library) {
    const std::string loading =
        library.inWorker ? "loading it again in a worker process" : "loading it";
    switch (library.loadFailure) {
    case Ending::hung:
        return loading + " did not finish within " + secondsText(library.loadSeconds) + " s";
    case Ending::crashed:
        return loading + " ended the process with " + describeCrash(library.loadStatus);
    case Ending::ended:
        return loading + " ended the process with exit status " +
               std::to_string(library.loadStatus);
    case Ending::notTried:
        return "not tried, as a load before it did not finish";
    case Ending::otherExports: {
        // The library's own functions are the only ones either process can have found.
        std::string lost;
        std::string gained;
        for (std::size_t f = 0; f < functionCount; ++f) {
            // Only functions on which the two processes disagree are listed: `lost` if the first
            // process alone had them, `gained` if the worker alone did. Each name brings its own
            // leading space, so a list can follow a word directly.
            if (library.present[f] != library.workerPresent[f]) {
                std::string& list = library.present[f] ? lost : gained;
                list += " " + std::string(functionName(static_cast<Function>(f)));
            }
        }
        std::string text = loading;
        if (!lost.empty()) {
            text += " did not find" + lost + ", which the first process found";
        }
        if (!gained.empty()) {
            // Joins the two halves only when there are two: "... did not find ParseDword, which
            // the first process found, and found lobyte, which the first process did not". With
            // nothing lost the text goes straight on with "found".
            text += std::string(lost.empty() ? "" : ", and") + " found" + gained +
                    ", which the first process did not";
        }
        return text;
    }
    case Ending::returned:
    case Ending::wrong:
    case Ending::garbageCounted:
    case Ending::vanished:
        break;
    }
    return library.error;
}

std::string unloadFailureText(const LibraryReport& library) {
    switch (library.unloadFailure) {
    case Ending::hung:
        return "unloading it did not finish within " + secondsText(library.unloadSeconds) + " s";
    case Ending::crashed:
        return "unloading it ended the process with " + describeCrash(library.unloadStatus);
    case Ending::ended:
        return "unloading it ended the process with exit status " +
               std::to_string(library.unloadStatus);
    // No text for an unload that went well; libraryText() asks only when it did not.
    default:
        break;
    }
    return {};
}

namespace {

// Paths and the loader's words are untrusted: each goes through sanitize() here.
std::string libraryText(const std::string& label, Library which, const LibraryReport& library) {
    std::string text = padRight(label, 10);
    // A library that was not loaded has no digest or exports worth listing, so its entry ends
    // after the name and the reason.
    if (!library.loaded) {
        text += "not loaded: " + sanitize(library.fileName) + "\n";
        if (!library.error.empty()) {
            text += indent() + sanitize(library.error) + "\n";
        }
        return text;
    }
    // The path of the file loaded says more than the name asked for, which stands in only when no
    // path is known.
    text += sanitize(library.path.empty() ? library.fileName : library.path) + "\n";
    text += std::string(10, ' ') + "sha256 " +
            (library.sha256.empty() ? std::string("(file not readable)") : library.sha256) + "\n";
    std::string exports;
    std::string missing;
    for (std::size_t f = 0; f < functionCount; ++f) {
        // `present` has a place for every function of both libraries. Without this test each
        // library would be said to miss the functions of the other.
        if (libraryOf(static_cast<Function>(f)) != which) {
            continue;
        }
        std::string& list = library.present[f] ? exports : missing;
        list += " " + std::string(functionName(static_cast<Function>(f)));
    }
    text += std::string(10, ' ') + "exports" + (exports.empty() ? " none" : exports) + "\n";
    if (!missing.empty()) {
        text += std::string(10, ' ') + "missing" + missing + "\n";
    }
    for (const std::string& note : library.notes) {
        text += indent() + sanitize(note) + "\n";
    }
    if (library.unloadFailure != Ending::returned) {
        text += indent() + unloadFailureText(library) + "\n";
    }
    // The library is loaded here, so this is a load that failed although another had worked. It is
    // added below the entry instead of replacing it.
    if (library.loadFailure != Ending::returned) {
        text += indent() + sanitize(library.error) + "\n";
    }
    return text;
}

// The comparison with the earlier builds: one row per function of a library that has one.
std::string comparisonText(const CheckReport& report, const Options& options) {
    const ComparisonReport& comparison = report.comparison;
    std::string text = "Held against the earlier build";
    // Plural only when both libraries have an earlier build.
    text += comparison.against[0] && comparison.against[1] ? "s" : "";
    // Tested before the number of Longs, which has nothing to add once every Long was taken.
    if (comparison.parseLongsAll) {
        text += "; ParseDword also on every Long with every start and length from 0 to 33";
    } else if (comparison.parseLongs != 0) {
        text += "; ParseDword also on " + std::to_string(comparison.parseLongs) +
                (comparison.parseLongs == 1 ? " more Long" : " more Longs");
    }
    text += ":\n" + padRight("function", 16) + padLeft("inputs", 12) + padLeft("differ", 10) + "\n";
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        // Without an earlier build a function gets no row at all, unlike one that a build lacks,
        // which gets a row saying so.
        if (!comparison.against[index(libraryOf(function))]) {
            continue;
        }
        text += padRight(std::string(functionName(function)), 16);
        if (const std::string why = notComparedText(report, function); !why.empty()) {
            text += padLeft("missing", 12) + "  " + why + ", not compared\n";
            continue;
        }
        // Both counts cover the Longs of the range and the sampled ones together, so "inputs" can
        // exceed the number of Longs in the range.
        text += padLeft(std::to_string(comparison.comparedCount(function)), 12) +
                padLeft(std::to_string(comparison.differenceCount(function)), 10) + "\n";
        for (const Difference& difference :
             comparison.firstDifferences(function, options.examples)) {
            text += "    " + differenceText(function, difference) + "\n";
        }
        if (comparison.stopped[f]) {
            text += "    not called in the earlier build any more after " +
                    std::to_string(interruptionsTaken) + " crashes or hangs\n";
        }
    }
    return text + "\n";
}

std::string comparisonVerdict(const CheckReport& report) {
    // Goes by differing(), not by the counts in the table, so a function missing from a build
    // makes the builds differ although no call of it was compared.
    const std::vector<Function> differ = differing(report);
    if (differ.empty()) {
        return "The two builds answer alike.\n";
    }
    std::string text = "The builds differ:";
    for (const Function function : differ) {
        text += " " + std::string(functionName(function));
    }
    return text + "\n";
}

} // namespace

// Builds the report from top to bottom in one string. The parts about functions come after the
// test of `error`, since their counts do not stand for a whole check when it is set.
std::string textReport(const CheckReport& report, const Options& options) {
    std::string text;
    for (std::size_t i = 0; i < libraryCount; ++i) {
        const auto which = static_cast<Library>(i);
        text += libraryText(std::string(libraryName(which)), which, report.libraries[i]);
        if (report.comparison.against[i]) {
            // The earlier build gets the same kind of entry under an indented label, with the same
            // `which`, as it is held to the same list of functions.
            text += libraryText("  earlier", which, report.comparison.earlier[i]);
        }
    }
    if (report.output.bytes != 0) {
        text += padRight("Output", 10) + "the libraries wrote " +
                std::to_string(report.output.bytes) +
                (report.output.bytes == 1 ? " byte" : " bytes") +
                " to standard output and error; the first line:\n" + indent() +
                sanitize(report.output.firstLine) + "\n";
    }
    // The entries above show what became of each library. The error itself is not added here, and
    // neither is a verdict.
    if (!report.error.empty()) {
        return text;
    }

    const std::uint64_t longs = report.longs;
    std::array<char, 64> seconds{};
    std::snprintf(seconds.data(), seconds.size(), "%.1f", report.seconds);
    text += padRight("Longs", 10) + decimal(options.first) + " to " + decimal(options.last) + " (" +
            std::to_string(longs) + "), ";
    // For a join the number of reports takes the place of the number of jobs, which would describe
    // no single run.
    if (report.joined != 0) {
        text += "joined from " + std::to_string(report.joined) +
                (report.joined == 1 ? " report, " : " reports, ") + seconds.data() +
                " s of checking\n\n";
    } else {
        text += std::to_string(report.jobs) + (report.jobs == 1 ? " job, " : " jobs, ") +
                seconds.data() + " s\n\n";
    }

    text += padRight("function", 16) + padLeft("calls", 12) + padLeft("failures", 10) +
            padLeft("unreturned", 12) + "\n";
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        const FunctionReport& row = report.functions[f];
        text += padRight(std::string(functionName(function)), 16);
        if (!row.present) {
            // Where the library's entry says why it was not taken, that is what holds.
            const auto& notes = report.libraries[index(libraryOf(function))].notes;
            // The space at the end makes the whole name match: a note that begins "Byte0 is
            // exported" is one about Byte0, but a longer name that begins with Byte0 is not.
            const std::string about = std::string(functionName(function)) + " ";
            const bool noted =
                std::any_of(notes.begin(), notes.end(),
                            [&](const std::string& note) { return note.starts_with(about); });
            text += padLeft("missing", 12) + (noted ? "  not taken (see above), not called\n"
                                                    : "  not exported, not called\n");
            continue;
        }
        text += padLeft(std::to_string(row.calls), 12) +
                padLeft(std::to_string(row.failures.count), 10) +
                padLeft(std::to_string(row.unreturned.size()), 12) + "\n";
        // A crash or a hang says more than a wrong answer, and is rarer: those come first.
        for (std::size_t e = 0; e < std::min<std::size_t>(row.unreturned.size(), options.examples);
             ++e) {
            text += "    " + failureText(function, row.unreturned[e]) + "\n";
        }
        // Wrong answers have their own limit, so a function can show up to `examples` unreturned
        // calls and as many wrong answers again.
        for (std::uint32_t e = 0; e < row.failures.shown(options.examples); ++e) {
            text += "    " + failureText(function, row.failures.first[e]) + "\n";
        }
        // The first test keeps out a function that was not called at all, for which 0 unreturned
        // of 0 calls would also be equal.
        if (row.calls != 0 && row.unreturned.size() == row.calls) {
            text += "    never completed a call\n";
        }
        if (row.uncalled != 0) {
            text += "    not called on every Long of the range: " + std::to_string(row.uncalled) +
                    (row.uncalled == 1 ? " call" : " calls") + " not made\n";
        }
        if (row.stopped) {
            text += "    not called any more after " + std::to_string(interruptionsTaken) +
                    " crashes or hangs\n";
        }
    }

    const FirstExamples<examplesKept, Failure>& notRepeated = report.notRepeated;
    if (notRepeated.count != 0) {
        text += "\nCalls that did not return once: " + std::to_string(notRepeated.count) + "\n";
        for (std::uint32_t e = 0; e < notRepeated.shown(options.examples); ++e) {
            text += "    " + notRepeatedText(notRepeated.first[e]) + "\n";
        }
    }

    text += "\nParseDword field rule: ";
    const auto& differences = report.fieldDifferences;
    const FunctionReport& parseDword = report.functions[index(Function::ParseDword)];
    // The cases run from no function, to no finished call, to no difference. Without the first
    // two, a count of 0 differences would read as agreement although nothing was compared.
    if (!parseDword.present) {
        text += "not checked, ParseDword is missing\n";
    } else if (report.fieldCalls == 0) {
        text += "not checked, ParseDword never completed a call\n";
    } else if (differences.count == 0) {
        // "All" is said only when ParseDword was called to the end. If it was stopped after 500
        // field calls the line reads "agrees with ours in the 500 calls made before it was no
        // longer called".
        text += (parseDword.stopped ? "agrees with ours in the " : "agrees with ours in all ") +
                std::to_string(report.fieldCalls) + " calls" +
                (parseDword.stopped ? " made before it was no longer called" : "") + "\n";
    } else {
        // This can be 0 although there are differences, when no examples are wanted; then "the
        // first:" and the table's heading are left out as well.
        const std::uint32_t shown = differences.shown(options.examples);
        text += "differs from ours in " + std::to_string(differences.count) + " of " +
                std::to_string(report.fieldCalls) + " calls" +
                (options.strictField ? "" : " (reported, not failed: see --strict-field)") +
                (shown != 0 ? "; the first:\n" : "\n");
        if (shown != 0) {
            // The widths 26, 6, 7 and 24 and the gap of two must stay the same as in the rows
            // below, or the columns no longer line up.
            text += "    " + padRight("Long", 26) + padLeft("start", 6) + padLeft("length", 7) +
                    "  " + padRight("ours", 24) + "library\n";
        }
        for (std::uint32_t e = 0; e < shown; ++e) {
            const FieldDifference& difference = differences.first[e];
            text += "    " + padRight(longText(bits(difference.value)), 26) +
                    padLeft(std::to_string(difference.start), 6) +
                    padLeft(std::to_string(difference.length), 7) + "  " +
                    padRight(longText(difference.ours), 24) + longText(difference.library) + "\n";
        }
    }

    text += std::to_string(report.calls) + " calls";
    // The parts of a join may have run one after the other or all at once, on machines of any
    // speed: their seconds add up to no rate of anything.
    if (report.joined == 0) {
        std::array<char, 64> rate{};
        // A time of 0 gives a rate of 0.00 instead of a division by zero. 3,000,000,000 calls in 2
        // s give "1.50 G calls/s".
        std::snprintf(rate.data(), rate.size(), "%.2f",
                      report.seconds > 0 ? static_cast<double>(report.calls) / report.seconds / 1e9
                                         : 0.0);
        text += std::string(", ") + rate.data() + " G calls/s";
    }
    text += "\n\n";

    if (report.comparison.any()) {
        text += comparisonText(report, options);
    }
    const std::vector<Function> broken = failing(report);
    // The same conditions as in holds(), apart from the error, which has ended the report above
    // already. They must be kept in step, or the text and the result of holds() could disagree.
    if (broken.empty() && unloaded(report) && (!options.strictField || differences.count == 0) &&
        notRepeated.count == 0) {
        text += "Every contract holds.\n";
    } else {
        text += "Contracts fail:";
        for (const Function function : broken) {
            text += " " + std::string(functionName(function));
        }
        // An unload that went wrong is no function's failure, so failing() does not list it and it
        // is named here.
        for (std::size_t i = 0; i < libraryCount; ++i) {
            if (report.libraries[i].unloadFailure != Ending::returned) {
                text += " unloading " + std::string(libraryName(static_cast<Library>(i)));
            }
        }
        if (options.strictField && differences.count != 0) {
            text += " ParseDword (field rule, --strict-field)";
        }
        if (notRepeated.count != 0) {
            // A colon at the end means that nothing has been listed yet. Otherwise a semicolon
            // parts this from the names before it: "Contracts fail: ParseDword; 2 calls that did
            // not return once".
            text += std::string(text.back() == ':' ? " " : "; ") +
                    (notRepeated.count == 1 ? std::string("a call")
                                            : std::to_string(notRepeated.count) + " calls") +
                    " that did not return once";
        }
        text += "\n";
    }
    // A verdict of its own: builds that differ do not make a contract fail, and builds that answer
    // alike can both break one.
    if (report.comparison.any()) {
        text += comparisonVerdict(report);
    }
    return text;
}

} // namespace check
