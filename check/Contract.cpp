/*
 * Sorts functions by library and builds the list of Longs behind fieldLongs(): fixed values first,
 * then single bits with their complements, then mixed ones. The seeds are fixed, so each run gets
 * the same list in the same order.
 */
#include "Contract.h"

#include <algorithm>
#include <vector>

namespace check {

Library libraryOf(Function function) noexcept {
    // Relies on the enum's order: a new quarnel function must be declared before loword.
    return index(function) < index(Function::loword) ? Library::quarnel : Library::tlbinf32;
}

namespace {

std::vector<std::int32_t> makeFieldLongs() {
    std::vector<std::int32_t> longs = {
        0,
        1,
        -1,
        -2147483647 - 1,
        2147483647,
        564512345,
        -564512345,
        static_cast<std::int32_t>(0x55555555U),
        static_cast<std::int32_t>(0xAAAAAAAAU),
        static_cast<std::int32_t>(0x0000FFFFU),
        static_cast<std::int32_t>(0xFFFF0000U),
        static_cast<std::int32_t>(0x00FF00FFU),
        static_cast<std::int32_t>(0xFF00FF00U),
        static_cast<std::int32_t>(0x0F0F0F0FU),
        static_cast<std::int32_t>(0x01234567U),
        static_cast<std::int32_t>(0x89ABCDEFU),
        static_cast<std::int32_t>(0x80000001U),
        static_cast<std::int32_t>(0x7FFFFFFEU),
    };
    auto add = [&longs](std::uint32_t bits) {
        const auto value = static_cast<std::int32_t>(bits);
        // Keeps each Long once: bit 0 gives 1, which is already listed.
        if (std::find(longs.begin(), longs.end(), value) == longs.end()) {
            longs.push_back(value);
        }
    };
    for (unsigned bit = 0; bit < 32; ++bit) {
        add(1U << bit);
        add(~(1U << bit));
    }
    for (std::uint64_t i = 0; i < 160; ++i) {
        add(static_cast<std::uint32_t>(mixed(i)));
    }
    return longs;
}

} // namespace

std::span<const std::int32_t> fieldLongs() noexcept {
    // Built on the first call and never changed afterwards, so the returned span stays valid.
    static const std::vector<std::int32_t> longs = makeFieldLongs();
    return longs;
}

} // namespace check
