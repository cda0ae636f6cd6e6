#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// Counterexamples shown of each function, of the field rule and of each comparison, unless
// --examples says otherwise.
constexpr std::uint32_t defaultExamples = 5;

struct Options {
    std::optional<std::string> quarnelFile;  // loaded by the platform's search when empty
    std::optional<std::string> tlbinf32File; // likewise
    // Earlier builds to hold the checked ones against, by path.
    std::optional<std::string> againstQuarnel;
    std::optional<std::string> againstTlbinf32;
    // Longs beyond fieldLongs() on which ParseDword is compared with every start and length.
    std::uint64_t parseLongs = 0;
    // ParseDword compared on every Long of the range, with every start and length from 0 to 33.
    bool parseLongsAll = false;
    // JSON reports of disjoint ranges to join instead of checking; together they must cover
    // the range from first to last.
    std::vector<std::string> merge;
    bool json = false;
    std::optional<std::string> junit; // where to write the verdict as JUnit XML as well
    bool strictField = false;
    unsigned jobs = 0; // 0: one per core
    std::int32_t first = -2147483647 - 1;
    std::int32_t last = 2147483647;
    double timeLimit = 5.0; // seconds one call may take before it counts as hanging
    std::uint32_t examples = defaultExamples;
    bool progress = true; // a progress bar when standard error is a terminal
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error; // one line, empty when the command line was understood
};

// The arguments after the program name.
ParsedOptions parseOptions(std::span<const std::string_view> arguments);

// What --help prints.
std::string helpText();

// What --version prints: "quarnel-check 1.00".
std::string versionText();

} // namespace check
