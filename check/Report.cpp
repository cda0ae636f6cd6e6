#include "Report.h"

#include "Sanitize.h"
#include "Supervisor.h"
#include "ValueText.h"

#include <cstdio>
#include <cstring>

namespace check {

namespace {

std::string decimal(std::int32_t value) {
    return std::string(valuetext::decimalText(value));
}

// A Long as the window shows it: "564512345 (0x21A5C659)".
std::string longText(std::uint32_t raw) {
    const auto value = static_cast<std::int32_t>(raw);
    return decimal(value) + " (" + std::string(valuetext::eightDigitHexText(value)) + ")";
}

// A Byte as the window shows it: "165 (A5)".
std::string byteText(std::uint32_t raw) {
    const auto value = static_cast<std::uint8_t>(raw & 0xFFU);
    return std::to_string(value) + " (" + std::string(valuetext::twoDigitHexText(value)) + ")";
}

std::string hex32(std::uint32_t raw) {
    return std::string(valuetext::eightDigitHexText(static_cast<std::int32_t>(raw)));
}

std::string signalName(int signal) {
    const char* name = strsignal(signal);
    return name != nullptr ? name : "unknown signal";
}

bool isByteResult(Function function) {
    return function != Function::DwordFromBytes && function != Function::ParseDword &&
           function != Function::loword && function != Function::hiword;
}

// The call as written in a report: "lobyte(64 (0x00000040))".
std::string callText(Function function, const Example& example) {
    const std::string name(functionName(function));
    const auto& a = example.arguments;
    switch (function) {
    case Function::DwordFromBytes:
        if (example.stage == Stage::reassemblyWithGarbage) {
            return name + "(" + hex32(a[0]) + ", " + hex32(a[1]) + ", " + hex32(a[2]) + ", " +
                   hex32(a[3]) + ")";
        }
        return name + "(" + std::to_string(a[0]) + ", " + std::to_string(a[1]) + ", " +
               std::to_string(a[2]) + ", " + std::to_string(a[3]) + ")";
    case Function::ParseDword: {
        auto byteArgument = [](std::uint32_t raw) {
            return raw > 0xFFU ? hex32(raw) : std::to_string(raw);
        };
        return name + "(" + decimal(static_cast<std::int32_t>(a[0])) + ", " + byteArgument(a[1]) +
               ", " + byteArgument(a[2]) + ")";
    }
    case Function::lobyte:
    case Function::hibyte:
        return name + "(" + longText(a[0]) + ")";
    default:
        return name + "(" + decimal(static_cast<std::int32_t>(a[0])) + ")";
    }
}

std::string resultText(Function function, std::uint32_t raw) {
    return isByteResult(function) ? byteText(raw) : longText(raw);
}

std::string expectedText(Function function, std::uint32_t expected) {
    if (function == Function::loword || function == Function::hiword) {
        return "bits 0 to 15 to be " + std::to_string(expected) + " (0x" +
               hex32(expected).substr(6) + ")";
    }
    return resultText(function, expected);
}

// How a call that never returned ended.
std::string interruptionText(Outcome outcome, std::int32_t status) {
    if (outcome == Outcome::crashed) {
        return "crashed with signal " + std::to_string(status) + " (" + signalName(status) + ")";
    }
    if (outcome == Outcome::hung) {
        std::array<char, 32> seconds{};
        std::snprintf(seconds.data(), seconds.size(), "%.2f", static_cast<double>(status) / 1000.0);
        return std::string("gave no result within ") + seconds.data() + " s";
    }
    return "ended the process with exit status " + std::to_string(status);
}

std::string exampleText(Function function, const Example& example) {
    std::string text = "Long " + longText(bits(example.value)) + ": " + callText(function, example);
    switch (example.outcome) {
    case Outcome::wrong:
        return text + " gave " + resultText(function, example.got) + ", expected " +
               expectedText(function, example.expected);
    case Outcome::garbageCounted:
        return text + " gave " + resultText(function, example.got) + ", expected " +
               resultText(function, example.expected) +
               ": bits 8 to 31 of a Byte argument changed the result";
    case Outcome::crashed:
    case Outcome::hung:
    case Outcome::ended:
        return text + " " + interruptionText(example.outcome, example.status);
    case Outcome::vanished:
        return "Long " + longText(bits(example.value)) + ": a call " +
               interruptionText(example.first, example.status) +
               ", and none did when the calls of this Long were made again";
    }
    return text;
}

std::string outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::wrong:
        return "wrong";
    case Outcome::garbageCounted:
        return "garbage counted";
    case Outcome::crashed:
        return "crashed";
    case Outcome::hung:
        return "hung";
    case Outcome::ended:
        return "ended the process";
    case Outcome::vanished:
        return "did not return once";
    }
    return "";
}

std::string padLeft(std::string text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(std::string text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::vector<Function> failing(const CheckReport& report) {
    std::vector<Function> functions;
    for (std::size_t f = 0; f < functionCount; ++f) {
        const FunctionReport& function = report.functions[f];
        if (!function.present || function.failures.count != 0) {
            functions.push_back(static_cast<Function>(f));
        }
    }
    return functions;
}

std::string jsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                std::array<char, 8> escaped{};
                std::snprintf(escaped.data(), escaped.size(), "\\u%04x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                json += escaped.data();
            } else {
                json += c;
            }
        }
    }
    return json + "\"";
}

std::string jsonExample(Function function, const Example& example) {
    std::string json = "{\"long\": " + decimal(example.value) +
                       ", \"hex\": " + jsonString(hex32(bits(example.value))) +
                       ", \"call\": " + jsonString(callText(function, example)) +
                       ", \"outcome\": " + jsonString(outcomeName(example.outcome));
    if (example.outcome == Outcome::wrong || example.outcome == Outcome::garbageCounted) {
        const bool signedResult = !isByteResult(function);
        auto number = [signedResult](std::uint32_t raw) {
            return signedResult ? decimal(static_cast<std::int32_t>(raw))
                                : std::to_string(raw & 0xFFU);
        };
        json += ", \"expected\": " + number(example.expected) + ", \"got\": " + number(example.got);
    } else if (example.outcome == Outcome::crashed) {
        json += ", \"signal\": " + std::to_string(example.status);
    } else if (example.outcome == Outcome::ended) {
        json += ", \"exitStatus\": " + std::to_string(example.status);
    }
    json += ", \"text\": " + jsonString(exampleText(function, example)) + "}";
    return json;
}

std::string secondsText(double seconds) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.2f", seconds);
    return text.data();
}

std::string loadFailureName(LoadFailure failure) {
    switch (failure) {
    case LoadFailure::none:
        return "";
    case LoadFailure::hung:
        return "hung";
    case LoadFailure::crashed:
        return "crashed";
    case LoadFailure::ended:
        return "ended the process";
    case LoadFailure::notTried:
        return "not tried";
    }
    return "";
}

std::string indent() {
    return std::string(10, ' ');
}

} // namespace

std::string loadFailureText(const LibraryReport& library, Library which) {
    const std::string loading =
        library.inWorker ? "loading it again in a worker process" : "loading it";
    switch (library.loadFailure) {
    case LoadFailure::none:
        return library.error;
    case LoadFailure::hung:
        return loading + " did not finish within " + secondsText(library.loadSeconds) + " s";
    case LoadFailure::crashed:
        return loading + " ended the process with signal " + std::to_string(library.loadStatus) +
               " (" + signalName(library.loadStatus) + ")";
    case LoadFailure::ended:
        return loading + " ended the process with exit status " +
               std::to_string(library.loadStatus);
    case LoadFailure::notTried: {
        const auto other = which == Library::quarnel ? Library::tlbinf32 : Library::quarnel;
        return "not tried, as loading " + std::string(libraryName(other)) + " did not finish";
    }
    }
    return library.error;
}

bool holds(const CheckReport& report, bool strictField) noexcept {
    if (!report.error.empty()) {
        return false;
    }
    for (const FunctionReport& function : report.functions) {
        if (!function.present || function.failures.count != 0) {
            return false;
        }
    }
    return !strictField || report.fieldDifferences.count == 0;
}

std::string textReport(const CheckReport& report, const Options& options) {
    std::string text;
    for (std::size_t i = 0; i < libraryCount; ++i) {
        const LibraryReport& library = report.libraries[i];
        const auto which = static_cast<Library>(i);
        text += padRight(std::string(libraryName(which)), 10);
        if (!library.loaded) {
            text += "not loaded: " + sanitize(library.fileName) + "\n";
            if (!library.error.empty()) {
                text += indent() + sanitize(library.error) + "\n";
            }
            continue;
        }
        text += sanitize(library.path.empty() ? library.fileName : library.path) + "\n";
        text += std::string(10, ' ') + "sha256 " +
                (library.sha256.empty() ? std::string("(file not readable)") : library.sha256) +
                "\n";
        std::string exports;
        std::string missing;
        for (std::size_t f = 0; f < functionCount; ++f) {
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
        if (library.loadFailure != LoadFailure::none) {
            text += indent() + sanitize(library.error) + "\n";
        }
    }
    if (report.output.bytes != 0) {
        text += padRight("Output", 10) + "the libraries wrote " +
                std::to_string(report.output.bytes) +
                (report.output.bytes == 1 ? " byte" : " bytes") +
                " to standard output and error; the first line:\n" + indent() +
                sanitize(report.output.firstLine) + "\n";
    }
    if (!report.error.empty()) {
        return text;
    }

    const std::uint64_t longs = report.longs;
    std::array<char, 64> seconds{};
    std::snprintf(seconds.data(), seconds.size(), "%.1f", report.seconds);
    text += padRight("Longs", 10) + decimal(options.first) + " to " + decimal(options.last) + " (" +
            std::to_string(longs) + "), " + std::to_string(report.jobs) +
            (report.jobs == 1 ? " job, " : " jobs, ") + seconds.data() + " s\n\n";

    text += padRight("function", 16) + padLeft("calls", 12) + padLeft("failures", 10) + "\n";
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        const FunctionReport& row = report.functions[f];
        text += padRight(std::string(functionName(function)), 16);
        if (!row.present) {
            text += padLeft("missing", 12) + "  not exported, not called\n";
            continue;
        }
        text += padLeft(std::to_string(row.calls), 12) +
                padLeft(std::to_string(row.failures.count), 10) + "\n";
        for (std::uint32_t e = 0; e < row.failures.kept; ++e) {
            text += "    " + exampleText(function, row.failures.first[e]) + "\n";
        }
        if (row.calls != 0 && row.unreturned == row.calls) {
            text += "    never completed a call\n";
        }
        if (row.stopped) {
            text += "    not called any more after " + std::to_string(interruptionsTaken) +
                    " crashes or hangs\n";
        }
    }

    text += "\nParseDword field rule: ";
    const auto& differences = report.fieldDifferences;
    const FunctionReport& parseDword = report.functions[index(Function::ParseDword)];
    if (!parseDword.present) {
        text += "not checked, ParseDword is missing\n";
    } else if (report.fieldCalls == 0) {
        text += "not checked, ParseDword never completed a call\n";
    } else if (differences.count == 0) {
        text += (parseDword.stopped ? "agrees with ours in the " : "agrees with ours in all ") +
                std::to_string(report.fieldCalls) + " calls" +
                (parseDword.stopped ? " made before it was no longer called" : "") + "\n";
    } else {
        text += "differs from ours in " + std::to_string(differences.count) + " of " +
                std::to_string(report.fieldCalls) + " calls" +
                (options.strictField ? "" : " (reported, not failed: see --strict-field)") +
                "; the first:\n";
        text += "    " + padRight("Long", 26) + padLeft("start", 6) + padLeft("length", 7) + "  " +
                padRight("ours", 24) + "library\n";
        for (std::uint32_t e = 0; e < differences.kept; ++e) {
            const Example& example = differences.first[e];
            text += "    " + padRight(longText(bits(example.value)), 26) +
                    padLeft(std::to_string(example.arguments[1]), 6) +
                    padLeft(std::to_string(example.arguments[2]), 7) + "  " +
                    padRight(longText(example.expected), 24) + longText(example.got) + "\n";
        }
    }

    std::array<char, 64> rate{};
    std::snprintf(rate.data(), rate.size(), "%.2f",
                  report.seconds > 0 ? static_cast<double>(report.calls) / report.seconds / 1e9
                                     : 0.0);
    text += std::to_string(report.calls) + " calls, " + rate.data() + " G calls/s\n\n";

    const std::vector<Function> broken = failing(report);
    if (broken.empty() && (!options.strictField || differences.count == 0)) {
        text += "Every contract holds.\n";
    } else {
        text += "Contracts fail:";
        for (const Function function : broken) {
            text += " " + std::string(functionName(function));
        }
        if (options.strictField && differences.count != 0) {
            text += " ParseDword (field rule, --strict-field)";
        }
        text += "\n";
    }
    return text;
}

std::string jsonReport(const CheckReport& report, const Options& options) {
    std::string json = "{\n  \"libraries\": [";
    for (std::size_t i = 0; i < libraryCount; ++i) {
        const LibraryReport& library = report.libraries[i];
        const auto which = static_cast<Library>(i);
        json += std::string(i == 0 ? "\n" : ",\n") +
                "    {\"name\": " + jsonString(libraryName(which)) +
                ", \"fileName\": " + jsonString(library.fileName) +
                ", \"loaded\": " + (library.loaded ? "true" : "false");
        if (library.loaded) {
            json += ", \"path\": " + jsonString(library.path) +
                    ", \"sha256\": " + jsonString(library.sha256) + ", \"exports\": {";
            bool firstExport = true;
            for (std::size_t f = 0; f < functionCount; ++f) {
                if (libraryOf(static_cast<Function>(f)) == which) {
                    json += std::string(firstExport ? "" : ", ") +
                            jsonString(functionName(static_cast<Function>(f))) + ": " +
                            (library.present[f] ? "true" : "false");
                    firstExport = false;
                }
            }
            json += "}";
        }
        if (!library.loaded || library.loadFailure != LoadFailure::none) {
            json += ", \"error\": " + jsonString(sanitize(library.error));
        }
        if (library.loadFailure != LoadFailure::none) {
            json += ", \"loadFailure\": {\"outcome\": " +
                    jsonString(loadFailureName(library.loadFailure)) +
                    ", \"inWorker\": " + (library.inWorker ? "true" : "false");
            if (library.loadFailure == LoadFailure::hung) {
                json += ", \"seconds\": " + secondsText(library.loadSeconds);
            } else if (library.loadFailure == LoadFailure::crashed) {
                json += ", \"signal\": " + std::to_string(library.loadStatus);
            } else if (library.loadFailure == LoadFailure::ended) {
                json += ", \"exitStatus\": " + std::to_string(library.loadStatus);
            }
            json += "}";
        }
        if (!library.passedOver.empty()) {
            json += ", \"passedOver\": [";
            for (std::size_t p = 0; p < library.passedOver.size(); ++p) {
                json += std::string(p == 0 ? "" : ", ") +
                        "{\"path\": " + jsonString(library.passedOver[p].path) +
                        ", \"reason\": " + jsonString(library.passedOver[p].reason) + "}";
            }
            json += "]";
        }
        json += "}";
    }
    json += "\n  ],\n";
    json += std::string("  \"emptySearchPathEntry\": ") +
            (report.emptySearchEntry ? "true" : "false") + ",\n";
    json += "  \"libraryOutput\": {\"bytes\": " + std::to_string(report.output.bytes) +
            ", \"firstLine\": " + jsonString(sanitize(report.output.firstLine)) + "},\n";
    if (!report.error.empty()) {
        json += "  \"error\": " + jsonString(report.error) + ",\n  \"holds\": false\n}\n";
        return json;
    }
    json += "  \"range\": {\"first\": " + decimal(options.first) +
            ", \"last\": " + decimal(options.last) +
            ", \"longs\": " + std::to_string(report.longs) + "},\n";
    std::array<char, 64> number{};
    std::snprintf(number.data(), number.size(), "%.3f", report.seconds);
    json += "  \"jobs\": " + std::to_string(report.jobs) + ",\n  \"seconds\": " + number.data() +
            ",\n  \"calls\": " + std::to_string(report.calls) + ",\n";
    std::snprintf(number.data(), number.size(), "%.0f",
                  report.seconds > 0 ? static_cast<double>(report.calls) / report.seconds : 0.0);
    json += "  \"callsPerSecond\": " + std::string(number.data()) + ",\n  \"functions\": [";
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        const FunctionReport& row = report.functions[f];
        json += std::string(f == 0 ? "\n" : ",\n") +
                "    {\"name\": " + jsonString(functionName(function)) +
                ", \"library\": " + jsonString(libraryName(libraryOf(function))) +
                ", \"present\": " + (row.present ? "true" : "false") +
                ", \"calls\": " + std::to_string(row.calls) +
                ", \"failures\": " + std::to_string(row.failures.count) +
                ", \"unreturned\": " + std::to_string(row.unreturned) +
                ", \"stopped\": " + (row.stopped ? "true" : "false") + ", \"counterexamples\": [";
        for (std::uint32_t e = 0; e < row.failures.kept; ++e) {
            json += std::string(e == 0 ? "" : ", ") + jsonExample(function, row.failures.first[e]);
        }
        json += "]}";
    }
    json += "\n  ],\n  \"fieldRule\": {\"calls\": " + std::to_string(report.fieldCalls) +
            ", \"differences\": " + std::to_string(report.fieldDifferences.count) +
            ", \"strict\": " + (options.strictField ? "true" : "false") + ", \"first\": [";
    for (std::uint32_t e = 0; e < report.fieldDifferences.kept; ++e) {
        const Example& example = report.fieldDifferences.first[e];
        json += std::string(e == 0 ? "\n" : ",\n") + "    {\"long\": " + decimal(example.value) +
                ", \"start\": " + std::to_string(example.arguments[1]) +
                ", \"length\": " + std::to_string(example.arguments[2]) +
                ", \"ours\": " + decimal(static_cast<std::int32_t>(example.expected)) +
                ", \"library\": " + decimal(static_cast<std::int32_t>(example.got)) + "}";
    }
    json += std::string(report.fieldDifferences.kept == 0 ? "" : "\n  ") + "]},\n";
    json += std::string("  \"holds\": ") + (holds(report, options.strictField) ? "true" : "false") +
            "\n}\n";
    return json;
}

} // namespace check
