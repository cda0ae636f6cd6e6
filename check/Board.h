#pragma once

// The memory that the supervising process shares with its workers: the plan of the work and
// how far the queue has got, each worker's place in it, what each worker has found, and the
// words whose bytes are already checked.

#include "Compare.h"
#include "Plan.h"
#include "Tally.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace check {

constexpr std::uint64_t notStarted = ~std::uint64_t{0};
// Set in a position that names a Long but not which of its calls: the sweep marks each Long
// once rather than each call, and finds the call again only when one never returned.
constexpr std::uint64_t somewhereInLong = std::uint64_t{1} << 62U;

// Set in a position whose call is the earlier build's: the current build's call there returned,
// with the answer the slot holds.
constexpr std::uint64_t earlierCall = std::uint64_t{1} << 61U;
constexpr std::uint64_t positionOf(std::uint64_t mark) noexcept {
    return mark & ~(somewhereInLong | earlierCall);
}

// otherExports: a library that the worker loaded exports other functions than the first
// process found in it.
enum class WorkerState : std::uint32_t { running, finished, loadFailed, otherExports };

// The libraries a process loads: the checked builds, then the earlier ones.
constexpr std::size_t loadCount = libraryCount * buildCount;

// Where a process is in loading the libraries, kept in shared memory so that a load which
// crashes or hangs can be named: 0 before the first, then loadingLibrary(i) for load i, then
// allLoaded.
constexpr std::uint32_t loadingLibrary(std::size_t load) noexcept {
    return static_cast<std::uint32_t>(load) + 1;
}
constexpr std::uint32_t allLoaded = loadCount + 1;
constexpr bool inLoad(std::uint32_t loading) noexcept {
    return loading >= 1 && loading <= loadCount;
}
constexpr std::size_t libraryAt(std::uint32_t loading) noexcept {
    return loading - 1;
}
// How many libraries were loaded before that point.
constexpr std::size_t loadedBefore(std::uint32_t loading) noexcept {
    return loading == 0 ? 0 : loading - 1;
}

// One worker's place; a worker that replaces a crashed one takes over its slot.
struct Slot {
    std::atomic<std::uint64_t> item{notStarted};
    // The position in its item of the call being made, stored before the call, so that it
    // names the call that a crash or a hang interrupted; or of the Long being checked, with
    // somewhereInLong set.
    std::atomic<std::uint64_t> at{notStarted};
    std::atomic<std::uint64_t> segmentStart{0}; // where this worker started in the item
    // The low and high word of the Long, stored before lobyte or hibyte is called with one.
    std::array<std::atomic<std::uint32_t>, 2> words{};
    std::atomic<WorkerState> state{WorkerState::running};
    std::atomic<std::uint32_t> loading{0};
    // Set by a worker sent to find which call of a Long never returned, when all of them did.
    std::atomic<bool> located{false};
    // The current build's answer, stored before the earlier build is called with the same input
    // in a marked call.
    std::atomic<std::uint32_t> currentAnswer{0};
    // With otherExports: the load (as loadingLibrary counts them, less one) and the functions
    // the worker found in it, stored before the state.
    std::atomic<std::uint32_t> otherLoad{0};
    std::array<std::atomic<bool>, functionCount> otherExports{};
    Tally tally;
    CompareTally compare;

    // The words as the worker last stored them.
    std::array<std::uint32_t, 2> givenWords() const noexcept {
        return {words[0].load(std::memory_order_relaxed), words[1].load(std::memory_order_relaxed)};
    }
};

// Words whose upper 16 bits are all clear or all set, one bit each: lobyte and hibyte are
// called once for each such word, however many Longs give it.
class WordMemo {
public:
    static constexpr std::uint32_t noKey = ~std::uint32_t{0};

    // Without branches: on the sweep's path every taken branch costs.
    static constexpr std::uint32_t keyOf(std::uint32_t word) noexcept {
        const std::uint32_t upper = word >> 16U;
        const bool clear = upper == 0;
        const bool set = upper == 0xFFFFU;
        const std::uint32_t key = (word & 0xFFFFU) | (static_cast<std::uint32_t>(set) << 16U);
        return clear || set ? key : noKey;
    }

    // A word's key is its place among the words the builds are compared on.
    static constexpr std::uint32_t wordOf(std::uint32_t key) noexcept {
        return bits(comparedWord(key));
    }

    // True when the word was already claimed; claims it otherwise.
    bool claimed(std::uint32_t key) noexcept {
        std::atomic<std::uint64_t>& cell = cells_[key / 64U];
        const std::uint64_t bit = std::uint64_t{1} << (key % 64U);
        if ((cell.load(std::memory_order_relaxed) & bit) != 0) [[likely]] {
            return true;
        }
        return (cell.fetch_or(bit, std::memory_order_relaxed) & bit) != 0;
    }

    bool has(std::uint32_t key) const noexcept {
        return (cells_[key / 64U].load(std::memory_order_relaxed) >> (key % 64U) & 1U) != 0;
    }

    static constexpr std::uint32_t keys = comparedWords;

private:
    std::array<std::atomic<std::uint64_t>, keys / 64U> cells_{};
};
static_assert(WordMemo::keyOf(WordMemo::wordOf(0x1FFFFU)) == 0x1FFFFU &&
              WordMemo::keyOf(WordMemo::wordOf(0x0FFFFU)) == 0x0FFFFU);

// For each word of a WordMemo: the earliest place in sweep order at which a Long gave it, and
// the byte it was wrongly given. A word is called once, by whichever worker meets it first in
// time, but is reported with the first Long in sweep order that gives it, so that the report
// does not depend on how the workers were scheduled.
class WordFirsts {
public:
    // Kept while the word is not known to be right; never on the sweep's fast path.
    void meet(std::uint32_t key, std::uint64_t order) noexcept {
        std::atomic<std::uint64_t>& cell = orders_[key];
        std::uint64_t now = cell.load(std::memory_order_relaxed);
        while ((now == 0 || order + 1 < now) &&
               !cell.compare_exchange_weak(now, order + 1, std::memory_order_relaxed)) {
        }
    }

    void wrong(std::uint32_t key, std::uint32_t got) noexcept {
        got_[key].store(static_cast<std::uint8_t>(got), std::memory_order_relaxed);
    }

    // Whether a Long met the word, and the first one's place.
    bool met(std::uint32_t key) const noexcept {
        return orders_[key].load(std::memory_order_relaxed) != 0;
    }
    std::uint64_t first(std::uint32_t key) const noexcept {
        return orders_[key].load(std::memory_order_relaxed) - 1;
    }
    std::uint32_t got(std::uint32_t key) const noexcept {
        return got_[key].load(std::memory_order_relaxed);
    }

private:
    std::array<std::atomic<std::uint64_t>, WordMemo::keys> orders_{}; // plus one; 0: none yet
    std::array<std::atomic<std::uint8_t>, WordMemo::keys> got_{};
};

struct Board {
    Plan plan;
    std::atomic<std::uint64_t> nextItem{0};
    std::atomic<std::uint64_t> positionsDone{0}; // for the progress bar
    // Functions no longer called, after crashing or hanging too often; read at a worker's start.
    std::array<std::atomic<bool>, functionCount> stopped{};
    std::array<std::atomic<bool>, functionCount> earlierStopped{}; // likewise, the earlier build
    std::array<WordMemo, 2> byteMemo;                              // lobyte, hibyte
    std::array<WordMemo, 2> byteFailed; // the words of byteMemo whose byte was wrong
    std::array<WordMemo, 2> byteRight;  // those whose byte was right: the sweep skips them
    std::array<WordFirsts, 2> byteFirsts;
};

// Shared between processes: atomics that take no lock (a lock would live in one process),
// and nothing that needs a destructor, which a process that a library ended never runs.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<WorkerState>::is_always_lock_free);
static_assert(std::is_trivially_destructible_v<Slot> && std::is_trivially_destructible_v<Board>);

} // namespace check
