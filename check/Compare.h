#pragma once

// Holding a new build of a library against an earlier one: which calls are compared, what
// each build answered, and where the two differ. Plain data where it lives in shared memory.

#include "Tally.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace check {

// The build being checked, and the earlier one it is held against.
enum class Build : std::uint8_t { current, earlier };
constexpr std::size_t buildCount = 2;

// How a call of one build ended: its answer, or how it did not return.
struct Answer {
    std::uint32_t value = 0;
    std::int32_t status = 0; // the signal, the exit status, or the time limit in ms
    Ending reply = Ending::returned;
};

// One input on which the two builds differ: the call, and each build's answer.
struct Difference {
    std::uint64_t order = 0;
    Call call;
    std::array<Answer, buildCount> answers{};
};

// The comparison's own counts, kept apart for the work whose extent does not depend on the
// range (the sampled ParseDword Longs, every word of lobyte and hibyte), so that reports of
// disjoint ranges can be joined into the report of their union.
enum class Share : std::uint8_t { ofRange, sampled };
constexpr std::size_t shareCount = 2;

// As the JSON document names each share of a function's comparison.
constexpr std::array<Named<Share>, shareCount> shareNames = {{
    {Share::ofRange, "ofRange"},
    {Share::sampled, "sampled"},
}};
constexpr std::string_view shareName(Share share) noexcept {
    return nameIn(shareNames, share);
}

constexpr std::size_t index(Share share) noexcept {
    return static_cast<std::size_t>(share);
}
constexpr std::size_t index(Build build) noexcept {
    return static_cast<std::size_t>(build);
}

struct CompareTally {
    std::array<std::array<std::uint64_t, functionCount>, shareCount> compared{};
    std::array<std::array<FirstExamples<examplesKept, Difference>, functionCount>, shareCount>
        differences{};
    // Each function's last two differences found in the sweep.
    std::array<LatestTwo, functionCount> latest{};

    void merge(const CompareTally& other) noexcept {
        for (std::size_t s = 0; s < shareCount; ++s) {
            for (std::size_t f = 0; f < functionCount; ++f) {
                compared[s][f] += other.compared[s][f];
                differences[s][f].merge(other.differences[s][f]);
            }
        }
    }
};

static_assert(std::is_trivially_copyable_v<CompareTally> &&
              std::is_trivially_destructible_v<CompareTally>);

// The pairs of start and length that --parse-longs all makes for every Long: where a field of
// a 32-bit Long can begin and end, and one past.
constexpr std::uint32_t everyLongFieldEnd = 34;
constexpr std::uint64_t everyLongPairs = everyLongFieldEnd * everyLongFieldEnd;

// The extra Longs of --parse-longs N: pseudo-random, none of them one of fieldLongs().
std::int32_t extraFieldLong(std::uint64_t i) noexcept;

// Whether a Long is one of fieldLongs(), which get every start and length already.
bool isFieldLong(std::int32_t value) noexcept;

// The words lobyte and hibyte are compared on: every 16-bit word, with bits 16 to 31 clear and
// with them set, as a word function may return it.
constexpr std::uint64_t comparedWords = 0x20000;
constexpr std::int32_t comparedWord(std::uint64_t i) noexcept {
    const auto low = static_cast<std::uint32_t>(i & 0xFFFFU);
    return static_cast<std::int32_t>(i < 0x10000 ? low : low | 0xFFFF0000U);
}

} // namespace check
