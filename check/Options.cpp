#include "Options.h"

#include <charconv>
#include <system_error>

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

} // namespace

std::string_view usage() noexcept {
    return "usage: quarnel-check [--quarnel PATH] [--tlbinf32 PATH] [--json] [--jobs N]\n"
           "                     [--range A:B] [--strict-field] [--time-limit SECONDS]\n"
           "\n"
           "Checks a quarnel and a TLBINF32 build against what their callers rely on, for every\n"
           "Long from A to B (default: all 4294967296 of them).\n"
           "\n"
           "  --quarnel PATH       load this file instead of searching for quarnel\n"
           "  --tlbinf32 PATH      load this file instead of searching for TLBINF32\n"
           "  --json               print the result as one JSON document\n"
           "  --jobs N             worker processes (default: one per core)\n"
           "  --range A:B          only the Longs A to B, both included (decimal or 0x hex)\n"
           "  --strict-field       fail when ParseDword's field rule differs from ours\n"
           "  --time-limit SECONDS a call or a load taking longer counts as hanging (default 5,\n"
           "                       at least 0.1)\n"
           "\n"
           "Exit status: 0 every contract holds, 1 a contract fails, 2 usage or load error.\n";
}

ParsedOptions parseOptions(std::span<const std::string_view> arguments) {
    ParsedOptions parsed;
    Options& options = parsed.options;
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--strict-field") {
            options.strictField = true;
        } else if (argument == "--quarnel" || argument == "--tlbinf32") {
            const auto path = value();
            if (!path || path->empty()) {
                return fail(std::string(argument) + " needs the path of a library file");
            }
            (argument == "--quarnel" ? options.quarnelFile : options.tlbinf32File) =
                std::string(*path);
        } else if (argument == "--against" || argument == "--against-tlbinf32") {
            const auto path = value();
            if (!path || path->empty()) {
                return fail(std::string(argument) + " needs the path of the earlier build");
            }
            (argument == "--against" ? options.againstQuarnel : options.againstTlbinf32) =
                std::string(*path);
        } else if (argument == "--parse-longs") {
            const auto text = value();
            std::uint64_t count = 0;
            const char* end = text ? text->data() + text->size() : nullptr;
            if (text && *text == "all") {
                options.parseLongsAll = true;
            } else if (!text || std::from_chars(text->data(), end, count).ptr != end ||
                       text->empty() || count > maxParseLongs) {
                return fail("--parse-longs needs a number of Longs up to " +
                            std::to_string(maxParseLongs) + ", or all");
            } else {
                options.parseLongs = count;
            }
        } else if (argument == "--merge") {
            while (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
                options.merge.emplace_back(arguments[++i]);
            }
            if (options.merge.empty()) {
                return fail("--merge needs the JSON reports to join");
            }
        } else if (argument == "--jobs") {
            const auto text = value();
            unsigned jobs = 0;
            const char* end = text ? text->data() + text->size() : nullptr;
            if (!text || std::from_chars(text->data(), end, jobs).ptr != end || text->empty() ||
                jobs == 0 || jobs > maxJobs) {
                return fail("--jobs needs a whole number from 1 to " + std::to_string(maxJobs));
            }
            options.jobs = jobs;
        } else if (argument == "--range") {
            const auto text = value();
            const std::size_t colon = text ? text->find(':', 1) : std::string_view::npos;
            const auto first =
                colon != std::string_view::npos ? readLong(text->substr(0, colon)) : std::nullopt;
            const auto last =
                colon != std::string_view::npos ? readLong(text->substr(colon + 1)) : std::nullopt;
            if (!first || !last) {
                return fail("--range needs two Longs A:B, for example --range -5:300");
            }
            if (*first > *last) {
                return fail("--range " + std::string(*text) + " is empty: A must not exceed B");
            }
            options.first = *first;
            options.last = *last;
        } else if (argument == "--time-limit") {
            const auto text = value();
            double seconds = 0.0;
            const char* end = text ? text->data() + text->size() : nullptr;
            if (!text || std::from_chars(text->data(), end, seconds).ptr != end || text->empty() ||
                !(seconds >= minTimeLimit && seconds <= maxTimeLimit)) {
                return fail("--time-limit needs a number of seconds from 0.1 to 3600");
            }
            options.timeLimit = seconds;
        } else {
            return fail("unknown argument: " + std::string(argument));
        }
    }
    if ((options.parseLongs != 0 || options.parseLongsAll) && !options.againstQuarnel) {
        return fail("--parse-longs compares ParseDword with an earlier build: give --against");
    }
    return parsed;
}

} // namespace check
