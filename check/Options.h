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
    bool help = false;
};

struct ParsedOptions {
    Options options;
    std::string error; // empty when the command line was understood
};

// The arguments after the program name.
ParsedOptions parseOptions(std::span<const std::string_view> arguments);

std::string_view usage() noexcept;

} // namespace check
