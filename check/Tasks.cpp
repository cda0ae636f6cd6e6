/*
 * Turns the numbers of a task into the work of a child process: the first picks the kind, the
 * shared memory is checked to be large enough, and the work's result becomes the exit status.
 */
#include "Tasks.h"

#include "Loading.h"
#include "Timing.h"
#include "WorkerProcess.h"

namespace check {

int runChild(const Options& options, SharedMemory& memory, const ChildTask& task) noexcept {
    // A task that does not fit its memory comes from no checker: nothing is touched.
    constexpr int notATask = 125;
    switch (static_cast<TaskKind>(task.numbers[0])) {
    case TaskKind::probe:
        if (memory.size() < sizeof(Probe)) {
            return notATask;
        }
        // Not made anew, which would reset what the checker put there.
        return runProbe(options, *sharedObjects<Probe>(memory, 0, 1, false));
    case TaskKind::worker: {
        const std::uint64_t slot = task.numbers[1];
        const std::uint64_t jobs = task.numbers[2];
        // Bounding the jobs by the memory's size comes first: a huge count could wrap in bytes()
        // and seem to fit. With 4 jobs, slot 3 is the last taken.
        if (slot >= jobs || jobs > memory.size() ||
            memory.size() < SweepMemory::bytes(static_cast<std::size_t>(jobs))) {
            return notATask;
        }
        const SweepMemory shared(memory, static_cast<std::size_t>(jobs), false);
        const auto i = static_cast<std::size_t>(slot);
        return runWorkerProcess(options, shared.board(), shared.slot(i), shared.start(i));
    }
    case TaskKind::timing:
        if (memory.size() < sizeof(Timing)) {
            return notATask;
        }
        return runTiming(options, *sharedObjects<Timing>(memory, 0, 1, false));
    }
    // Reached by a number of no kind, such as 0 or 4.
    return notATask;
}

} // namespace check
