#pragma once

// What the sweep is to do, apart from doing it: its queue of items, kind by kind, the
// positions of each item and the call made at each, and what a stretch of positions stands
// for once made, which is where every call and every input compared is counted. Plain data,
// as it lives in the memory the workers share.

#include "Compare.h"
#include "Contract.h"
#include "Tally.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace check {

// What an item of the queue holds. The items of each kind follow those of the kind before.
enum class ItemKind : std::uint8_t {
    sweep,      // Longs of the range, every call checked, and compared when comparing
    field,      // a Long of fieldLongs(): ParseDword with every start and length
    word,       // lobyte or hibyte, compared on every word
    extraField, // a Long of --parse-longs N, ParseDword compared with every start and length
    everyLong,  // Longs of the range, ParseDword compared on the small fields
};

// Which functions a worker calls, or compares, at every position of their stage.
using Called = std::array<bool, functionCount>;

// What the positions of an item from one place up to another stand for once made: each
// function's calls where its contract is checked, and its inputs compared with the earlier
// build, in the item's share of the comparison; and the positions, for the progress bar.
// lobyte and hibyte, called once per word, are counted as they are called, not here.
struct Counts {
    std::array<std::uint64_t, functionCount> calls{};
    std::array<std::uint64_t, functionCount> compared{};
    Share share = Share::ofRange;
    std::uint64_t positions = 0;

    // Added to the tallies of a worker that calls `called` and compares `comparing`.
    void addTo(Tally& tally, CompareTally& compare, const Called& called,
               const Called& comparing) const noexcept;
};

// What a plan is laid out for.
struct Work {
    std::int32_t first = 0;
    std::uint64_t longs = 0; // of the range
    unsigned jobs = 1;
    bool sweepCalls = false;    // a function besides ParseDword is called on every Long
    bool fieldChecked = false;  // ParseDword's contract is checked, on the Longs of fieldLongs()
    bool wordsCompared = false; // lobyte or hibyte is compared, on every word
    bool fieldCompared = false; // ParseDword is compared
    std::uint64_t parseLongs = 0;
    bool parseLongsAll = false;
};

struct Plan {
    // The sweep's Longs first (sweepItems items of sweepItemLongs each, the last maybe
    // shorter), then one item per Long of the ParseDword set, then the comparison's own items
    // in the order of ItemKind.
    std::int64_t first = 0;
    std::uint64_t longs = 0;
    std::uint64_t sweepItemLongs = 1;
    std::uint64_t sweepItems = 0;
    std::uint64_t fieldItems = 0;
    std::uint64_t wordItems = 0;
    std::uint64_t extraFieldItems = 0;
    std::uint64_t everyLongLongs = 0;
    std::uint64_t everyLongItemLongs = 1;
    std::uint64_t everyLongItems = 0;
    std::uint64_t items = 0;

    static Plan of(const Work& work) noexcept;

    ItemKind kindOf(std::uint64_t item) const noexcept;
    // The first item of a kind.
    std::uint64_t firstOf(ItemKind kind) const noexcept;
    // The positions of an item: calls, or for the comparison's own items pairs of calls.
    std::uint64_t positionsOf(std::uint64_t item) const noexcept;
    // Of all the items, for the progress bar.
    std::uint64_t positions() const noexcept;
    // Which share of the comparison an item's findings belong to.
    Share shareOf(std::uint64_t item) const noexcept;
    // Whether a call that does not return there is a failure of its function: where contracts
    // are checked.
    bool checksContracts(std::uint64_t item) const noexcept;

    Function functionAt(std::uint64_t item, std::uint64_t at) const noexcept;
    // Where a position comes in the order that reports keep.
    std::uint64_t orderOf(std::uint64_t item, std::uint64_t at) const noexcept;
    // The call at a position, as a report shows it; lobyte and hibyte are given the low and
    // the high word as the word functions returned them.
    Call callAt(std::uint64_t item, std::uint64_t at,
                std::array<std::uint32_t, 2> words) const noexcept;

    // Of a sweep item: how many Longs it has, and its Long k.
    std::uint64_t sweepItemSize(std::uint64_t item) const noexcept {
        const std::uint64_t begin = item * sweepItemLongs;
        return std::min(sweepItemLongs, longs - begin);
    }
    std::int32_t sweepLong(std::uint64_t item, std::uint64_t k) const noexcept {
        return static_cast<std::int32_t>(first +
                                         static_cast<std::int64_t>(item * sweepItemLongs + k));
    }
    // Where a position of a sweep item comes in the sweep's order, and the Long whose calls
    // come at a place of that order.
    std::uint64_t sweepOrderOf(std::uint64_t item, std::uint64_t at) const noexcept {
        return item * sweepItemLongs * stagesPerLong + at;
    }
    std::int32_t sweepLongAt(std::uint64_t order) const noexcept {
        return static_cast<std::int32_t>(first + static_cast<std::int64_t>(order / stagesPerLong));
    }
    // The Long of a ParseDword item: of fieldLongs(), or one of the extra ones.
    std::int32_t fieldLong(std::uint64_t item) const noexcept;
    // Of an every-Long item: the Longs of the range before it, and how many it has.
    std::uint64_t longsBefore(std::uint64_t item) const noexcept;
    std::uint64_t everyLongItemSize(std::uint64_t item) const noexcept;

    // What the positions from `from` up to `to` of an item stand for once made.
    Counts settle(std::uint64_t item, std::uint64_t from, std::uint64_t to) const noexcept;
    // What one build's call at a position stands for: the checked build's for the calls, the
    // earlier build's for the input compared; the position goes with the checked build's.
    Counts settleCall(std::uint64_t item, std::uint64_t at, Build build) const noexcept;

    // The calls of a function that checking every Long of the range takes: lobyte and hibyte,
    // called once per word, at least one.
    std::uint64_t callsDue(Function function) const noexcept;
};

// The ParseDword call of a position of a field item: each pair of start and length clean, then
// with garbage above both, different for every Long and pair.
constexpr std::array<std::uint32_t, 4> fieldArguments(std::int32_t value,
                                                      std::uint64_t at) noexcept {
    const std::uint64_t pair = at / 2;
    const std::uint64_t seed = (std::uint64_t{bits(value)} << 16U) | pair;
    const std::array<std::uint32_t, 2> dirt =
        at % 2 == 0 ? std::array<std::uint32_t, 2>{}
                    : std::array<std::uint32_t, 2>{garbage(seed, 0), garbage(seed, 1)};
    return {bits(value), static_cast<std::uint32_t>(pair >> 8U) | dirt[0],
            static_cast<std::uint32_t>(pair & 0xFFU) | dirt[1], 0};
}

// The ParseDword call of a position of an every-Long item's Long: a pair of start and length.
constexpr std::array<std::uint32_t, 4> everyLongArguments(std::int32_t value,
                                                          std::uint64_t pair) noexcept {
    return {bits(value), static_cast<std::uint32_t>(pair / everyLongFieldEnd),
            static_cast<std::uint32_t>(pair % everyLongFieldEnd), 0};
}

} // namespace check
