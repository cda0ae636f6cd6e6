#pragma once

// What the libraries wrote to standard output and error in the processes that loaded them:
// kept out of the report, but said.

#include <cstdint>
#include <string>

namespace check {

struct LibraryOutput {
    std::uint64_t bytes = 0;
    std::string firstLine; // as written, without its newline, cut short when long
};

} // namespace check
