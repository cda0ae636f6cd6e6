#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace check {

struct Options {
    std::optional<std::string> quarnelFile;  // loaded by the platform's search when empty
    std::optional<std::string> tlbinf32File; // likewise
    bool json = false;
    bool strictField = false;
    unsigned jobs = 0; // 0: one per core
    std::int32_t first = -2147483647 - 1;
    std::int32_t last = 2147483647;
    double timeLimit = 5.0; // seconds one call may take before it counts as hanging
    bool progress = true;   // a progress bar when standard error is a terminal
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
