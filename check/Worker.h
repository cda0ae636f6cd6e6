#pragma once

#include "Board.h"
#include "Libraries.h"

#include <optional>

namespace check {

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

// The work of one worker process: its resumed item first, then items from the queue until
// none are left. Every call into a library goes through here. `earlier` holds the earlier
// build's functions, null where nothing is compared; `locating` binds the calls of a Long that
// a resumed item locates.
void runWorker(Board& board, Slot& slot, const Bindings& bindings, const Bindings& earlier,
               const Locating& locating, std::optional<Resume> resume) noexcept;

} // namespace check
