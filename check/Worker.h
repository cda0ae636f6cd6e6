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
    Called calls{}; // when locating: the functions that the worker it replaces called
};

Called calledFunctions(const Bindings& bindings) noexcept;

// Counts the calls that the positions from `from` up to `to` of an item stand for.
void addCalls(Tally& tally, const Board& board, std::uint64_t item, std::uint64_t from,
              std::uint64_t to, const Called& called) noexcept;

// The work of one worker process: its resumed item first, then items from the queue until
// none are left. Every call into a library goes through here; `locating` binds the calls of a
// Long that a resumed item locates.
void runWorker(Board& board, Slot& slot, const Bindings& bindings, const Bindings& locating,
               std::optional<Resume> resume) noexcept;

// The call at a position of an item, as a report shows it when that call never returned.
Example interruptedCall(const Board& board, const Slot& slot, std::uint64_t item,
                        std::uint64_t at) noexcept;
Function functionAt(const Board& board, std::uint64_t item, std::uint64_t at) noexcept;

} // namespace check
