#pragma once

// What every fuzz target checks with: a mismatch prints the input and aborts, which libFuzzer
// reports and keeps the input for.

#include "ValueText.h"

#include <cstdint>
#include <string_view>

namespace fuzzcheck {

// A reading with its value widened, so that one function prints both kinds.
struct Seen {
    valuetext::ReadError error;
    long long value;
};

void expectSame(const char* what, std::string_view input, Seen got, Seen expected);

template <typename T>
void expectSame(const char* what, std::string_view input, const valuetext::Reading<T>& got,
                const valuetext::Reading<T>& expected) {
    expectSame(what, input, Seen{got.error, got.value}, Seen{expected.error, expected.value});
}

void expectText(const char* what, std::string_view input, std::string_view got,
                std::string_view expected);

// While one lives, any allocation on this thread aborts: the readings and texts promise none.
class NoAllocation {
public:
    NoAllocation() noexcept;
    ~NoAllocation();
    NoAllocation(const NoAllocation&) = delete;
    NoAllocation& operator=(const NoAllocation&) = delete;
};

} // namespace fuzzcheck
