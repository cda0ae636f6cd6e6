#pragma once

// What a child of the checker is started for, and where its work lies in the memory it shares
// with the checker: the probe's findings, the sweep's board with each worker's slot and start,
// the timing's figures. What lives there must need no destructor: a process that a library
// ended never runs one, and the checker reads what the children left there.

#include "Board.h"
#include "Children.h"
#include "Options.h"
#include "Worker.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace check {

// What a child is started for: the first number of its task.
enum class TaskKind : std::uint64_t { probe = 1, worker = 2, timing = 3 };

// Objects in the memory that the children share: the checker makes them, and a child started
// for them finds them at the same places.
template <typename T>
T* sharedObjects(SharedMemory& memory, std::size_t offset, std::size_t count, bool make) {
    static_assert(std::is_trivially_destructible_v<T>);
    T* objects = reinterpret_cast<T*>(memory.data() + offset);
    for (std::size_t i = 0; make && i < count; ++i) {
        new (objects + i) T();
    }
    return objects;
}

constexpr std::size_t alignedUp(std::size_t size, std::size_t alignment) noexcept {
    return (size + alignment - 1) / alignment * alignment;
}

// What the probe found of each library.
struct ProbeEntry {
    bool loaded = false;
    std::array<char, 4096> path{};
    std::array<char, 2048> error{};
    std::array<bool, functionCount> present{};
    std::array<char, 2048> notes{}; // one on each line
    // Of each function, the bytes of arguments that one call left on the stack (Convention.h).
    std::array<std::int32_t, functionCount> bytesLeft{};
};

struct Probe {
    // The checked builds first; each filled once its library is loaded.
    std::array<ProbeEntry, loadCount> entries;
    std::atomic<std::uint32_t> loading{0};
    std::atomic<bool> done{false};
    // Then each library is unloaded again, the last loaded first: which unload is under way,
    // numbered as the loads are (loadingLibrary(i), then allLoaded once all are unloaded).
    std::atomic<std::uint32_t> unloading{0};
};

// What a worker needs to know when it starts, settled by the supervisor.
struct WorkerStart {
    Called called{};
    Called compared{};
    std::array<bool, libraryCount> against{};
    // What the first process found exported, in the checked builds and in the earlier ones.
    std::array<std::array<bool, functionCount>, buildCount> exported{};
    bool resumed = false;
    Resume resume{};
};
static_assert(std::is_trivially_copyable_v<WorkerStart>);

// The sweep's shared memory: the board, then each worker's slot, then each worker's start.
class SweepMemory {
public:
    static std::size_t slotsAt() noexcept { return alignedUp(sizeof(Board), alignof(Slot)); }
    static std::size_t startsAt(std::size_t jobs) noexcept {
        return alignedUp(slotsAt() + jobs * sizeof(Slot), alignof(WorkerStart));
    }
    static std::size_t bytes(std::size_t jobs) noexcept {
        return startsAt(jobs) + jobs * sizeof(WorkerStart);
    }

    SweepMemory(SharedMemory& memory, std::size_t jobs, bool make)
        : board_(sharedObjects<Board>(memory, 0, 1, make)),
          slots_(sharedObjects<Slot>(memory, slotsAt(), jobs, make)),
          starts_(sharedObjects<WorkerStart>(memory, startsAt(jobs), jobs, make)) {}

    Board& board() const noexcept { return *board_; }
    Slot& slot(std::size_t i) const noexcept { return slots_[i]; }
    WorkerStart& start(std::size_t i) const noexcept { return starts_[i]; }

private:
    Board* board_;
    Slot* slots_;
    WorkerStart* starts_;
};

// The timing of ParseDword pairs, in a child of its own: how long one pair took.
struct Timing {
    std::atomic<std::uint32_t> loading{0};
    std::atomic<bool> done{false};
    double secondsPerPair = 0.0;
    std::uint32_t answers = 0; // kept, so that the calls are made
};

// The work of a task, in a child started for it: its exit status.
int runChild(const Options& options, SharedMemory& memory, const ChildTask& task) noexcept;

} // namespace check
