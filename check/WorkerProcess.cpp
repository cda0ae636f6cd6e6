/*
 * Turns what the first process settled into one worker's run: it loads the libraries again,
 * confirms that their exports match, and picks the function addresses that the worker may call.
 * The loads lie in one array, the current builds first and the earlier builds `libraryCount`
 * places further on. Both checks come before any function is bound; a failed one leaves its reason
 * in the slot's state and ends with status 3. Otherwise `runWorker` gets the bound functions and
 * does the rest.
 */
#include "WorkerProcess.h"

#include "Libraries.h"
#include "Loading.h"
#include "Worker.h"

#include <array>
#include <optional>

namespace check {

namespace {

// Whether a worker's loads export what the first process found in them: a library may export
// other functions in another process (an indirect function's resolver may answer otherwise),
// and what the report says was called on every Long must be what was called. Where they differ,
// the slot says how.
bool exportsAsFirst(const std::array<LibraryLoad, loadCount>& loads, const WorkerStart& start,
                    Slot& slot) {
    for (std::size_t i = 0; i < loadCount; ++i) {
        // A current build is checked in every case, an earlier one only where this library is
        // compared. With two libraries, load 3 is library 1 of the earlier build.
        if (i >= libraryCount && !start.against[i % libraryCount]) {
            continue;
        }
        bool differ = false;
        for (std::size_t f = 0; f < functionCount; ++f) {
            if (index(libraryOf(static_cast<Function>(f))) != i % libraryCount) {
                continue;
            }
            const bool found = loads[i].addresses[f] != nullptr;
            // Stored for every function of the load, even after a difference, so that the slot
            // describes the whole library.
            slot.otherExports[f].store(found, std::memory_order_relaxed);
            differ = differ || found != start.exported[i / libraryCount][f];
        }
        if (differ) {
            // Stopping at the first load that differs keeps a later one from overwriting
            // `otherExports`.
            slot.otherLoad.store(static_cast<std::uint32_t>(i), std::memory_order_relaxed);
            return false;
        }
    }
    return true;
}

} // namespace

int runWorkerProcess(const Options& options, Board& board, Slot& slot, const WorkerStart& start) {
    const std::optional<Resume> resume =
        start.resumed ? std::optional<Resume>(start.resume) : std::nullopt;
    const std::array<LibraryLoad, loadCount> loads =
        loadAll(options, slot.loading, [](std::size_t, const LibraryLoad&) {});
    for (std::size_t library = 0; library < libraryCount; ++library) {
        if (!loads[library].loaded ||
            (start.against[library] && !loads[libraryCount + library].loaded)) {
            // The release store also publishes whatever this process wrote to the slot before it.
            slot.state.store(WorkerState::loadFailed, std::memory_order_release);
            return 3;
        }
    }
    if (!exportsAsFirst(loads, start, slot)) {
        slot.state.store(WorkerState::otherExports, std::memory_order_release);
        return 3;
    }
    std::array<void*, functionCount> addresses{};
    std::array<void*, functionCount> earlierAddresses{};
    std::array<void*, functionCount> locating{};
    std::array<void*, functionCount> locatingEarlier{};
    for (std::size_t f = 0; f < functionCount; ++f) {
        const std::size_t library = index(libraryOf(static_cast<Function>(f)));
        const LibraryLoad& load = loads[library];
        const LibraryLoad& earlier = loads[libraryCount + library];
        if (start.called[f]) {
            addresses[f] = load.addresses[f];
        }
        if (start.compared[f]) {
            earlierAddresses[f] = earlier.addresses[f];
        }
        // These flags are those of the replaced worker, which may differ from what this one calls
        // in its sweep.
        if (resume && resume->locate && resume->called[f]) {
            locating[f] = load.addresses[f];
        }
        if (resume && resume->locate && resume->compared[f]) {
            locatingEarlier[f] = earlier.addresses[f];
        }
    }
    runWorker(board, slot, bindFunctions(addresses), bindFunctions(earlierAddresses),
              Locating{bindFunctions(locating), bindFunctions(locatingEarlier)}, resume);
    return 0;
}

} // namespace check
