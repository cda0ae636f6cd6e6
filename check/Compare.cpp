#include "Compare.h"

#include <algorithm>
#include <vector>

namespace check {

namespace {

// A bijection of the 32-bit numbers, so that N extra Longs are N different Longs.
constexpr std::uint32_t permuted(std::uint32_t x) noexcept {
    x ^= x >> 16U;
    x *= 0x7FEB352DU;
    x ^= x >> 15U;
    x *= 0x846CA68BU;
    x ^= x >> 16U;
    return x;
}

} // namespace

std::int32_t extraFieldLong(std::uint64_t i) noexcept {
    return static_cast<std::int32_t>(permuted(static_cast<std::uint32_t>(i) + 0x5BD1E995U));
}

bool isFieldLong(std::int32_t value) noexcept {
    static const std::vector<std::int32_t> sorted = [] {
        const std::span<const std::int32_t> longs = fieldLongs();
        std::vector<std::int32_t> copy(longs.begin(), longs.end());
        std::sort(copy.begin(), copy.end());
        return copy;
    }();
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

} // namespace check
