#pragma once

#include "Board.h"
#include "Libraries.h"

#include <optional>

namespace check {

// Which functions a worker calls at every position of their stage: lobyte and hibyte, which
// are called once per word, are counted as they are called and never here.
using Called = std::array<bool, functionCount>;

// Where a replacement worker picks up the item of the worker it replaces.
struct Resume {
    std::uint64_t item = 0;
    std::uint64_t at = 0;
    // The worker it replaces left only its Long: make that Long's calls again, marking each,
    // to find the one that does not return, before checking on from there.
    bool locate = false;
    // When locating: the functions that the worker it replaces called, and compared.
    Called called{};
    Called compared{};
    // The current build's call just before `at` did not return, as `current` says: make the
    // earlier build's call of the same input first, and hold the two against each other.
    bool earlierFirst = false;
    Answer current{};
};

Called calledFunctions(const Bindings& bindings) noexcept;
// The functions compared: called in both builds.
Called comparedFunctions(const Bindings& current, const Bindings& earlier) noexcept;

// The functions of both builds with which a Long is located.
struct Locating {
    Bindings current;
    Bindings earlier;
};

// Counts the calls that the positions from `from` up to `to` of an item stand for.
void addCalls(Tally& tally, const Board& board, std::uint64_t item, std::uint64_t from,
              std::uint64_t to, const Called& called) noexcept;

// Counts the comparisons that the positions from `from` up to `to` of an item stand for.
void addCompared(CompareTally& tally, const Board& board, std::uint64_t item, std::uint64_t from,
                 std::uint64_t to, const Called& compared) noexcept;

ItemKind kindOf(const Board& board, std::uint64_t item) noexcept;
// The positions of an item: calls, or for the comparison's own items pairs of calls.
std::uint64_t positionsOf(const Board& board, std::uint64_t item) noexcept;
// Which share of the comparison an item's findings belong to.
Share shareOf(const Board& board, std::uint64_t item) noexcept;

// The work of one worker process: its resumed item first, then items from the queue until
// none are left. Every call into a library goes through here. `earlier` holds the earlier
// build's functions, null where nothing is compared; `locating` binds the calls of a Long that
// a resumed item locates.
void runWorker(Board& board, Slot& slot, const Bindings& bindings, const Bindings& earlier,
               const Locating& locating, std::optional<Resume> resume) noexcept;

// The call at a position of an item, as a report shows it when that call never returned; the
// position without the marks' flags.
Call interruptedCall(const Board& board, const Slot& slot, std::uint64_t item,
                     std::uint64_t at) noexcept;
Function functionAt(const Board& board, std::uint64_t item, std::uint64_t at) noexcept;

} // namespace check
