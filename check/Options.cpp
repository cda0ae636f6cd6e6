#include "Options.h"

#include "Tally.h"
#include "Version.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <functional>
#include <map>
#include <system_error>
#include <vector>

namespace check {

namespace {

constexpr unsigned maxJobs = 1024;
// Below a tenth of a second, the time a busy machine takes to switch processes would count
// as a hang of a sound library.
constexpr double minTimeLimit = 0.1;
constexpr double maxTimeLimit = 3600.0;
constexpr std::uint64_t maxParseLongs = 0xFFFFFFFFULL;

// A Long in decimal, or its 32 bits in hexadecimal after "0x".
std::optional<std::int32_t> readLong(std::string_view text) {
    const char* const end = text.data() + text.size();
    if (text.starts_with("0x") || text.starts_with("0X")) {
        std::uint32_t value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + 2, end, value, 16);
        if (ec != std::errc{} || ptr != end || text.size() == 2) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    }
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

template <typename Number> std::optional<Number> readNumber(std::string_view text) {
    Number value{};
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Reads an option's value into the options: false for a value it cannot read. A value it can
// read but refuses throws CLI::ValidationError with its own words.
using Reader = std::function<bool(std::string_view)>;

// The command line as CLI11 reads it, with our own words where they say more than its own:
// what an option needs when its value is missing or unreadable.
class CommandLine {
public:
    explicit CommandLine(Options& options)
        : app_("Checks a quarnel and a TLBINF32 build against what their callers rely on, for "
               "every\nLong from A to B (default: all 4294967296 of them).",
               "quarnel-check") {
        app_.set_help_flag();
        // Options begin with "-" on every system: CLI11 would take "/json" and "/range:0:3" on
        // Windows too, documented nowhere, and refuse a path such as /tmp/a.json as an option.
        app_.allow_windows_style_options(false);
        app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        app_.get_formatter()->column_width(28);
        app_.footer(
            "Exit status: 0 every contract holds and the builds answer alike, 1 a contract\n"
            "fails or the builds differ, 2 usage or load error, or output that could not be\n"
            "written.");
        describe(options);
        app_.set_help_flag("-h,--help", "print this help and end");
        app_.set_version_flag("--version", versionText(), "print the version and end");
    }

    CLI::App& app() noexcept { return app_; }

    // One line for a refused command line, in our words where we have them.
    std::string errorText(const CLI::ParseError& error) const {
        if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
            std::vector<std::string> extras = app_.remaining();
            // "--" ends the options; what comes after it is an argument, which we take none of.
            const auto marker = std::find(extras.begin(), extras.end(), "--");
            if (marker != extras.end()) {
                extras.erase(marker);
            }
            return extras.empty() ? error.what() : "unknown argument: " + extras.front();
        }
        const std::string_view what = error.what();
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
            // CLI11 begins the message with the option's name: "--jobs: 1 required N missing",
            // "json was given a disallowed flag override".
            for (const auto& [name, needs] : needs_) {
                if (what.starts_with(name + ":")) {
                    return needs;
                }
            }
            for (const std::string& name : flags_) {
                if (what.starts_with(name.substr(2) + " ")) {
                    return name + " takes no value";
                }
            }
        }
        return std::string(what);
    }

private:
    // Every option, in the order --help lists them: the one place to add one.
    void describe(Options& options) {
        value("--quarnel", "PATH", "load this file instead of searching for quarnel",
              "--quarnel needs the path of a library file", [&options](std::string_view text) {
                  options.quarnelFile = std::string(text);
                  return !text.empty();
              });
        value("--tlbinf32", "PATH", "load this file instead of searching for TLBINF32",
              "--tlbinf32 needs the path of a library file", [&options](std::string_view text) {
                  options.tlbinf32File = std::string(text);
                  return !text.empty();
              });
        value("--against", "PATH", "hold the quarnel against this earlier build",
              "--against needs the path of the earlier build", [&options](std::string_view text) {
                  options.againstQuarnel = std::string(text);
                  return !text.empty();
              });
        value("--against-tlbinf32", "PATH", "hold the TLBINF32 against this earlier build",
              "--against-tlbinf32 needs the path of the earlier build",
              [&options](std::string_view text) {
                  options.againstTlbinf32 = std::string(text);
                  return !text.empty();
              });
        value("--parse-longs", "N|all",
              "compare ParseDword on N more Longs, or on all with fields to 33",
              "--parse-longs needs a number of Longs up to " + std::to_string(maxParseLongs) +
                  ", or all",
              [&options](std::string_view text) {
                  if (text == "all") {
                      options.parseLongsAll = true;
                      return true;
                  }
                  const auto count = readNumber<std::uint64_t>(text);
                  if (!count || *count > maxParseLongs) {
                      return false;
                  }
                  options.parseLongs = *count;
                  return true;
              });
        app_.add_option("--merge", options.merge,
                        "join the --json reports of the parts of --range into one")
            ->type_name("REPORT.json")
            ->expected(1, -1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        needs_.emplace("--merge", "--merge needs the JSON reports to join");
        flag("--json", "print the result as one JSON document", options.json);
        value("--junit", "FILE", "write the verdict to FILE as JUnit XML as well",
              "--junit needs the name of the file to write", [&options](std::string_view text) {
                  options.junit = std::string(text);
                  return !text.empty();
              });
        value("-j,--jobs", "N", "worker processes (default: one per core)",
              "--jobs needs a whole number from 1 to " + std::to_string(maxJobs),
              [&options](std::string_view text) {
                  const auto jobs = readNumber<unsigned>(text);
                  if (!jobs || *jobs == 0 || *jobs > maxJobs) {
                      return false;
                  }
                  options.jobs = *jobs;
                  return true;
              });
        value("--range", "A:B", "only the Longs A to B, both included (decimal or 0x hex)",
              "--range needs two Longs A:B, for example --range -5:300",
              [&options](std::string_view text) {
                  const std::size_t colon = text.find(':', 1);
                  if (colon == std::string_view::npos) {
                      return false;
                  }
                  const auto first = readLong(text.substr(0, colon));
                  const auto last = readLong(text.substr(colon + 1));
                  if (!first || !last) {
                      return false;
                  }
                  if (*first > *last) {
                      throw CLI::ValidationError("--range " + std::string(text) +
                                                 " is empty: A must not exceed B");
                  }
                  options.first = *first;
                  options.last = *last;
                  return true;
              });
        flag("--strict-field", "fail when ParseDword's field rule differs from ours",
             options.strictField);
        value("--time-limit", "SECONDS",
              "a call, a load or an unload taking longer counts as hanging (default 5, at "
              "least 0.1)",
              "--time-limit needs a number of seconds from 0.1 to 3600",
              [&options](std::string_view text) {
                  const auto seconds = readNumber<double>(text);
                  if (!seconds || !(*seconds >= minTimeLimit && *seconds <= maxTimeLimit)) {
                      return false;
                  }
                  options.timeLimit = *seconds;
                  return true;
              });
        value("--examples", "N",
              "counterexamples shown of each function and comparison (default " +
                  std::to_string(defaultExamples) + ", at most " + std::to_string(examplesKept) +
                  ")",
              "--examples needs a whole number from 0 to " + std::to_string(examplesKept),
              [&options](std::string_view text) {
                  const auto examples = readNumber<std::uint32_t>(text);
                  if (!examples || *examples > examplesKept) {
                      return false;
                  }
                  options.examples = *examples;
                  return true;
              });
        flag("--no-progress", "draw no progress bar (it is only drawn on a terminal)",
             options.progress, false);
    }

    // An option with a value; `needs` says what it needs when its value is missing or `read`
    // cannot read it.
    void value(const std::string& names, const std::string& valueName,
               const std::string& description, const std::string& needs, Reader read) {
        CLI::Option* option = app_.add_option(
            names,
            [read = std::move(read), needs](const CLI::results_t& results) {
                if (!read(results.back())) {
                    throw CLI::ValidationError(needs);
                }
                return true;
            },
            description);
        option->type_name(valueName);
        needs_.emplace(option->get_name(), needs);
    }

    // An option without a value, which sets `target` to `to`.
    void flag(const std::string& name, const std::string& description, bool& target,
              bool to = true) {
        app_.add_flag_callback(
                name, [&target, to] { target = to; }, description)
            ->disable_flag_override();
        flags_.push_back(name);
    }

    CLI::App app_;
    std::map<std::string, std::string> needs_; // by the option's name as CLI11 gives it
    std::vector<std::string> flags_;
};

} // namespace

std::string versionText() {
    return std::string(toolName) + " " + version;
}

std::string helpText() {
    Options options;
    CommandLine line(options);
    return line.app().help();
}

ParsedOptions parseOptions(std::span<const std::string_view> arguments) {
    ParsedOptions parsed;
    CommandLine line(parsed.options);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        line.app().parse(reversed);
    } catch (const CLI::CallForHelp&) {
        parsed.options.help = true;
    } catch (const CLI::CallForVersion&) {
        parsed.options.version = true;
    } catch (const CLI::ParseError& error) {
        parsed.error = line.errorText(error);
        return parsed;
    }
    const Options& options = parsed.options;
    const Options defaults;
    // The options of a check, which the reports to join were made with already.
    const bool checking = options.quarnelFile || options.tlbinf32File || options.againstQuarnel ||
                          options.againstTlbinf32 || options.parseLongs != 0 ||
                          options.parseLongsAll || options.jobs != 0 || options.strictField ||
                          options.timeLimit != defaults.timeLimit ||
                          options.examples != defaults.examples;
    if (!options.merge.empty() && checking) {
        parsed.error = "--merge joins reports and checks nothing: it takes no option but --range, "
                       "--json, --junit and --no-progress";
        return parsed;
    }
    if ((options.parseLongs != 0 || options.parseLongsAll) && !options.againstQuarnel) {
        parsed.error = "--parse-longs compares ParseDword with an earlier build: give --against";
    }
    return parsed;
}

} // namespace check
