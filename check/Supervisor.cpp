#include "Supervisor.h"

#include "Board.h"
#include "Children.h"
#include "Convention.h"
#include "HangWatch.h"
#include "Libraries.h"
#include "LoadDiagnostics.h"
#include "PlatformLibrary.h"
#include "Sanitize.h"
#include "Sha256.h"
#include "Worker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace check {

namespace {

constexpr auto progressInterval = std::chrono::milliseconds(100);

// Objects in the memory that the children share. A process that a library ended never runs a
// destructor, and the supervisor reads what the workers left there, so what lives here must
// need none. The checker makes them; a child started for them finds them at the same places.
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

template <std::size_t N> void copyText(std::array<char, N>& to, const std::string& from) {
    const std::size_t size = std::min(from.size(), N - 1);
    std::memcpy(to.data(), from.data(), size);
    to[size] = '\0';
}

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

// What a child is started for: the first number of its task.
enum class TaskKind : std::uint64_t { probe = 1, worker = 2, timing = 3 };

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

// The file option of load i: the checked builds, then the earlier ones.
const std::optional<std::string>& fileOption(const Options& options, std::size_t load) {
    const std::array<const std::optional<std::string>*, loadCount> files = {
        &options.quarnelFile, &options.tlbinf32File, &options.againstQuarnel,
        &options.againstTlbinf32};
    return *files[load];
}

bool givenEarlier(const Options& options, std::size_t library) {
    return fileOption(options, libraryCount + library).has_value();
}

// Made, or made only when given: an earlier build.
bool wanted(const Options& options, std::size_t load) {
    return load < libraryCount || givenEarlier(options, load % libraryCount);
}

// The checked builds, then the earlier ones; an earlier build that is not given stays unloaded
// with no file name. `loading` says which load is under way; `loaded` is handed each load as
// soon as it is done.
template <typename Loaded>
std::array<LibraryLoad, loadCount> loadAll(const Options& options,
                                           std::atomic<std::uint32_t>& loading, Loaded loaded) {
    std::array<LibraryLoad, loadCount> loads;
    for (std::size_t i = 0; i < loadCount; ++i) {
        if (!wanted(options, i)) {
            continue;
        }
        loading.store(loadingLibrary(i), std::memory_order_release);
        loads[i] = loadLibrary(static_cast<Library>(i % libraryCount), fileOption(options, i),
                               i < libraryCount ? Build::current : Build::earlier);
        loaded(i, loads[i]);
    }
    loading.store(allLoaded, std::memory_order_release);
    return loads;
}

// Waits for a child that loads the libraries, killing it when one load takes longer than the
// time limit, and, with `callsFollow`, when what it calls after its loads does, and with
// `unloading`, when one unload does.
End waitForProbe(ChildId probe, const std::atomic<std::uint32_t>& loading, double seconds,
                 Children& children, bool callsFollow = false,
                 const std::atomic<std::uint32_t>* unloading = nullptr) {
    const auto limit = std::chrono::duration<double>(seconds);
    const auto marker = [&]() -> Marker {
        return {loading.load(std::memory_order_acquire),
                unloading != nullptr ? unloading->load(std::memory_order_acquire) : 0U, 0};
    };
    HangWatch watch(probe, marker());
    for (;;) {
        while (const auto ended = children.ended()) {
            if (ended->first == probe) {
                return watch.ended(ended->second, seconds);
            }
        }
        // Only the libraries' code is held to the limit: the rest is our own.
        const Marker now = marker();
        const auto load = static_cast<std::uint32_t>(now[0]);
        const auto unload = static_cast<std::uint32_t>(now[1]);
        watch.look(now, inLoad(load) || (callsFollow && load == allLoaded) || inLoad(unload),
                   Clock::now(), limit, children);
        children.readOutput(pollInterval);
    }
}

LibraryReport& reportOf(CheckReport& report, std::size_t load) {
    return load < libraryCount ? report.libraries[load]
                               : report.comparison.earlier[load % libraryCount];
}

// The error line of a library that was not loaded.
std::string cannotLoad(std::size_t load, const LibraryReport& library) {
    return "cannot load " + std::string(load >= libraryCount ? "the earlier " : "") +
           std::string(libraryName(static_cast<Library>(load % libraryCount))) + " from " +
           sanitize(library.fileName) + ": " + sanitize(library.error);
}

// A load that crashed or hung: the library's own code failed, in the probe or in a worker. A
// load or an unload that hung is given its time limit in seconds, and no status.
void loadFailed(CheckReport& report, std::size_t load, const End& ended, double timeLimit,
                bool inWorker) {
    LibraryReport& library = reportOf(report, load);
    library.loadFailure = ended.ending;
    library.loadStatus = ended.ending == Ending::hung ? 0 : ended.status;
    library.loadSeconds = timeLimit;
    library.inWorker = inWorker;
    library.error = loadFailureText(library);
    report.libraryFault = true;
    report.error = cannotLoad(load, library);
}

// An unload that crashed or hung in the library's own code: its fault, though its functions
// are checked all the same.
void unloadFailed(LibraryReport& library, const End& ended, double timeLimit) {
    library.unloadFailure = ended.ending;
    library.unloadStatus = ended.ending == Ending::hung ? 0 : ended.status;
    library.unloadSeconds = timeLimit;
}

// Loads the libraries in a child process, so that a library that crashes or hangs while it
// is loaded cannot take the checker with it.
// In the probe's process: loads each library and says what it found.
int runProbe(const Options& options, Probe& probe) {
    const std::array<LibraryLoad, loadCount> loads =
        loadAll(options, probe.loading, [&probe](std::size_t i, const LibraryLoad& load) {
            ProbeEntry& entry = probe.entries[i];
            entry.loaded = load.loaded;
            copyText(entry.path, load.path);
            copyText(entry.error, load.error);
            std::string notes;
            for (const std::string& note : load.notes) {
                notes += note + "\n";
            }
            copyText(entry.notes, notes);
            for (std::size_t f = 0; f < functionCount; ++f) {
                entry.present[f] = load.addresses[f] != nullptr;
            }
        });
    probe.done.store(true, std::memory_order_release);
    // Each function called once as the callers call it, for how it treats the stack: one built
    // with the other convention would shift the workers' stacks at every call.
    for (std::size_t i = 0; i < loadCount; ++i) {
        for (std::size_t f = 0; f < functionCount; ++f) {
            if (void* address = loads[i].addresses[f]; address != nullptr) {
                probe.entries[i].bytesLeft[f] =
                    argumentBytesLeft(static_cast<Function>(f), address);
            }
        }
    }
    // A program that unloads a library, or ends, runs its code for that and waits for it: that
    // code is held to the time limit as its loading is. The workers end without it.
    for (std::size_t i = loadCount; i-- > 0;) {
        if (loads[i].handle != nullptr) {
            probe.unloading.store(loadingLibrary(i), std::memory_order_release);
            platform::closeLibrary(loads[i].handle);
        }
    }
    probe.unloading.store(allLoaded, std::memory_order_release);
    return 0;
}

// Whether a worker's loads export what the first process found in them: a library may export
// other functions in another process (an indirect function's resolver may answer otherwise),
// and what the report says was called on every Long must be what was called. Where they differ,
// the slot says how.
bool exportsAsFirst(const std::array<LibraryLoad, loadCount>& loads, const WorkerStart& start,
                    Slot& slot) {
    for (std::size_t i = 0; i < loadCount; ++i) {
        if (i >= libraryCount && !start.against[i % libraryCount]) {
            continue;
        }
        bool differ = false;
        for (std::size_t f = 0; f < functionCount; ++f) {
            if (index(libraryOf(static_cast<Function>(f))) != i % libraryCount) {
                continue;
            }
            const bool found = loads[i].addresses[f] != nullptr;
            slot.otherExports[f].store(found, std::memory_order_relaxed);
            differ = differ || found != start.exported[i / libraryCount][f];
        }
        if (differ) {
            slot.otherLoad.store(static_cast<std::uint32_t>(i), std::memory_order_relaxed);
            return false;
        }
    }
    return true;
}

// In a worker's process: loads the libraries as the probe did and takes part in the sweep.
int runWorkerProcess(const Options& options, Board& board, Slot& slot, const WorkerStart& start) {
    const std::optional<Resume> resume =
        start.resumed ? std::optional<Resume>(start.resume) : std::nullopt;
    const std::array<LibraryLoad, loadCount> loads =
        loadAll(options, slot.loading, [](std::size_t, const LibraryLoad&) {});
    for (std::size_t library = 0; library < libraryCount; ++library) {
        if (!loads[library].loaded ||
            (start.against[library] && !loads[libraryCount + library].loaded)) {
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

std::string probeLibraries(const Options& options, CheckReport& report, Children& children) {
    SharedMemory memory(sizeof(Probe));
    Probe* probe = sharedObjects<Probe>(memory, 0, 1, true);
    for (std::size_t i = 0; i < loadCount; ++i) {
        if (i >= libraryCount) {
            report.comparison.against[i % libraryCount] = givenEarlier(options, i % libraryCount);
        }
        if (wanted(options, i)) {
            reportOf(report, i).fileName =
                libraryFile(static_cast<Library>(i % libraryCount), fileOption(options, i));
        }
    }
    const std::optional<ChildId> child =
        children.start(options, memory, ChildTask{{static_cast<std::uint64_t>(TaskKind::probe)}});
    if (!child) {
        return children.error();
    }
    // The loads, the calls after them, and the unloads, each within the time limit.
    const End ended = waitForProbe(*child, (*probe).loading, options.timeLimit, children, true,
                                   &(*probe).unloading);
    const std::uint32_t loading = (*probe).loading.load(std::memory_order_acquire);
    const bool done = (*probe).done.load(std::memory_order_acquire);
    const std::size_t reached = done ? loadCount : loadedBefore(loading);
    std::string error;
    for (std::size_t i = 0; i < reached; ++i) {
        if (!wanted(options, i)) {
            continue;
        }
        const ProbeEntry& entry = (*probe).entries[i];
        LibraryReport& library = reportOf(report, i);
        library.loaded = entry.loaded;
        library.path = entry.path.data();
        library.error = entry.error.data();
        library.present = entry.present;
        library.found = entry.present;
        for (std::string_view notes = entry.notes.data(); !notes.empty();) {
            const std::size_t end = std::min(notes.find('\n'), notes.size());
            library.notes.emplace_back(notes.substr(0, end));
            notes.remove_prefix(std::min(end + 1, notes.size()));
        }
        for (std::size_t f = 0; f < functionCount; ++f) {
            if (library.present[f] && entry.bytesLeft[f] != 0) {
                library.present[f] = false; // not called
                library.notes.push_back(
                    conventionNote(static_cast<Function>(f), entry.bytesLeft[f]));
            }
        }
        if (!library.loaded) {
            error += (error.empty() ? "" : "\n") + cannotLoad(i, library);
            continue;
        }
        const std::string& file = library.path.empty() ? library.fileName : library.path;
        library.sha256 = Sha256::ofFile(file).value_or("");
    }
    if (done) {
        if (const std::uint32_t unloading = (*probe).unloading.load(std::memory_order_acquire);
            inLoad(unloading)) {
            unloadFailed(reportOf(report, libraryAt(unloading)), ended, options.timeLimit);
        }
        return error;
    }
    if (!inLoad(loading)) {
        // Between the loads, in our own code: nothing to blame a library for.
        return "the process loading the libraries ended (" + describeEnd(ended) + ")";
    }
    const std::size_t failed = libraryAt(loading);
    loadFailed(report, failed, ended, options.timeLimit, false);
    if (!error.empty()) {
        report.error = error + "\n" + report.error;
    }
    for (std::size_t i = failed + 1; i < loadCount; ++i) {
        if (wanted(options, i)) {
            reportOf(report, i).loadFailure = Ending::notTried;
            reportOf(report, i).error = loadFailureText(reportOf(report, i));
        }
    }
    return report.error;
}

// A call of lobyte or hibyte with the first Long in sweep order that gave its word, whichever
// worker called it.
Failure atFirstLong(const Board& board, std::size_t byte, Failure example) {
    const WordFirsts& firsts = board.byteFirsts[byte];
    const std::uint32_t key = WordMemo::keyOf(example.arguments[0]);
    if (key != WordMemo::noKey && firsts.met(key) && firsts.first(key) < example.order) {
        example.order = firsts.first(key);
        example.value = board.plan.sweepLongAt(example.order);
        example.stage = static_cast<Stage>(example.order % stagesPerLong);
    }
    return example;
}

// lobyte's or hibyte's wrong answers, each with the first Long in sweep order that gave its
// word: made again from what the board kept.
FirstExamples<examplesKept, Failure>
inSweepOrder(const Board& board, std::size_t byte,
             const FirstExamples<examplesKept, Failure>& found) {
    const WordFirsts& firsts = board.byteFirsts[byte];
    FirstExamples<examplesKept, Failure> examples;
    examples.count = found.count;
    for (std::uint32_t i = 0; i < found.kept; ++i) {
        const Failure& example = found.first[i];
        if (WordMemo::keyOf(example.arguments[0]) == WordMemo::noKey) {
            examples.insert(example);
        }
    }
    for (std::uint32_t key = 0; key < WordMemo::keys; ++key) {
        if (!board.byteFailed[byte].has(key) || !firsts.met(key)) {
            continue;
        }
        const std::uint32_t word = WordMemo::wordOf(key);
        Failure example;
        example.order = ~std::uint64_t{0}; // atFirst gives the place
        example.arguments = {word};
        example.expected = byteOfWord(byte == 0 ? Function::lobyte : Function::hibyte, word);
        example.got = firsts.got(key);
        examples.insert(atFirstLong(board, byte, example));
    }
    return examples;
}

WordRuns runsOf(const WordMemo& memo) {
    WordRuns runs;
    for (std::uint32_t key = 0; key < WordMemo::keys; ++key) {
        if (!memo.has(key)) {
            continue;
        }
        if (!runs.empty() && runs.back()[1] + 1 == key) {
            runs.back()[1] = key;
        } else {
            runs.push_back({key, key});
        }
    }
    return runs;
}

struct Worker {
    ChildId id = 0; // 0 when none is at work
    HangWatch watch;
    Called called{}; // what it calls at every position, as its calls are counted
    Called compared{};
    bool locating = false;
};

// A worker that ended somewhere in a Long, waiting for its replacement to find the call.
struct Pending {
    std::uint64_t item = 0;
    std::uint64_t at = 0; // of the Long
    std::uint64_t segmentStart = 0;
    Called called{};
    Called compared{};
    End end;
};

class Sweep {
public:
    Sweep(const Options& options, CheckReport& report, const std::function<void(double)>& progress,
          Children& children)
        : options_(options), report_(report), progress_(progress), children_(children),
          memory_(SweepMemory::bytes(report.jobs)), shared_(memory_, report.jobs, true),
          board_(&shared_.board()), slots_(&shared_.slot(0)) {}

    std::string run() {
        plan();
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            if (!start(i, std::nullopt)) {
                return stopAll("cannot start a worker process: " + children_.error());
            }
        }
        // The bar shows at once, however short the sweep.
        auto lastProgress = Clock::now() - progressInterval;
        while (running_ > 0) {
            if (std::string error = reap(); !error.empty()) {
                return stopAll(error);
            }
            watchForHangs();
            if (Clock::now() - lastProgress >= progressInterval) {
                lastProgress = Clock::now();
                progress_(doneFraction());
            }
            if (running_ > 0) {
                children_.readOutput(pollInterval);
            }
        }
        collect();
        return {};
    }

private:
    void plan() {
        Work work;
        for (std::size_t f = 0; f < functionCount; ++f) {
            work.sweepCalls =
                work.sweepCalls || (static_cast<Function>(f) != Function::ParseDword && present(f));
        }
        const ComparisonReport& comparison = report_.comparison;
        work.first = options_.first;
        work.longs = report_.longs;
        work.jobs = report_.jobs;
        work.fieldChecked = present(index(Function::ParseDword));
        work.wordsCompared =
            comparison.compared(Function::lobyte) || comparison.compared(Function::hibyte);
        work.fieldCompared = comparison.compared(Function::ParseDword);
        work.parseLongs = options_.parseLongs;
        work.parseLongsAll = options_.parseLongsAll;
        (*board_).plan = Plan::of(work);
        workers_.resize(report_.jobs);
        pending_.resize(report_.jobs);
    }

    bool present(std::size_t f) const {
        return report_.libraries[index(libraryOf(static_cast<Function>(f)))].present[f];
    }

    // Compared by a worker starting now.
    bool comparedNow(std::size_t f) {
        return report_.comparison.compared(static_cast<Function>(f)) &&
               !(*board_).stopped[f].load(std::memory_order_relaxed) &&
               !(*board_).earlierStopped[f].load(std::memory_order_relaxed);
    }

    bool start(std::size_t i, std::optional<Resume> resume) {
        Slot& slot = shared_.slot(i);
        slot.state.store(WorkerState::running, std::memory_order_relaxed);
        slot.item.store(notStarted, std::memory_order_relaxed);
        slot.at.store(notStarted, std::memory_order_relaxed);
        slot.located.store(false, std::memory_order_relaxed);
        slot.loading.store(0, std::memory_order_relaxed);
        // What the worker calls and compares is settled here, so that it and what is counted
        // for it agree however soon after this another function is stopped.
        Called called{};
        Called compared{};
        for (std::size_t f = 0; f < functionCount; ++f) {
            called[f] = present(f) && !(*board_).stopped[f].load(std::memory_order_relaxed);
            compared[f] = comparedNow(f);
        }
        WorkerStart& settled = shared_.start(i);
        settled.called = called;
        settled.compared = compared;
        settled.against = report_.comparison.against;
        for (std::size_t f = 0; f < functionCount; ++f) {
            const std::size_t library = index(libraryOf(static_cast<Function>(f)));
            settled.exported[index(Build::current)][f] = report_.libraries[library].found[f];
            settled.exported[index(Build::earlier)][f] =
                report_.comparison.earlier[library].found[f];
        }
        settled.resumed = resume.has_value();
        settled.resume = resume.value_or(Resume{});
        const std::optional<ChildId> child = children_.start(
            options_, memory_,
            ChildTask{{static_cast<std::uint64_t>(TaskKind::worker), i, report_.jobs}});
        if (!child) {
            return false;
        }
        Worker& worker = workers_[i];
        worker = Worker{};
        worker.id = *child;
        worker.locating = resume && resume->locate;
        for (std::size_t f = 0; f < functionCount; ++f) {
            const auto function = static_cast<Function>(f);
            worker.called[f] = called[f] && !calledPerWord(function);
            worker.compared[f] = compared[f];
        }
        // Loading nothing yet, at no call.
        worker.watch = HangWatch(*child, {0, notStarted, notStarted});
        ++running_;
        return true;
    }

    std::string reap() {
        for (;;) {
            const std::optional<std::pair<ChildId, End>> child = children_.ended();
            if (!child) {
                return {};
            }
            std::size_t i = 0;
            while (i < workers_.size() && workers_[i].id != child->first) {
                ++i;
            }
            if (i == workers_.size()) {
                continue;
            }
            --running_;
            Worker& worker = workers_[i];
            const Called called = worker.called;
            const Called compared = worker.compared;
            worker.id = 0;
            Slot& slot = shared_.slot(i);
            if (worker.locating && slot.located.load(std::memory_order_acquire)) {
                vanished(i);
                worker.locating = false;
            }
            const WorkerState state = slot.state.load(std::memory_order_acquire);
            if (state == WorkerState::finished) {
                continue;
            }
            if (state == WorkerState::loadFailed) {
                return "a worker process could not load the libraries that the first one loaded";
            }
            if (state == WorkerState::otherExports) {
                otherExports(slot);
                return report_.error;
            }
            const std::uint64_t item = slot.item.load(std::memory_order_relaxed);
            const std::uint64_t mark = slot.at.load(std::memory_order_relaxed);
            const End ended = worker.watch.ended(child->second, options_.timeLimit);
            if (const std::uint32_t loading = slot.loading.load(std::memory_order_acquire);
                inLoad(loading)) {
                loadFailed(report_, libraryAt(loading), ended, options_.timeLimit, true);
                return report_.error;
            }
            if (item == notStarted || mark == notStarted) {
                return "a worker process ended before its first call (" + describeEnd(ended) + ")";
            }
            std::optional<Resume> resume;
            if ((mark & somewhereInLong) != 0 && !worker.locating) {
                const std::uint64_t at = positionOf(mark);
                pending_[i] =
                    Pending{item,   at,       slot.segmentStart.load(std::memory_order_relaxed),
                            called, compared, ended};
                resume = Resume{item, at, true, called, compared};
            } else {
                // Found at once, or by the worker sent to find it: the call that did not return
                // the first time has not returned again.
                Pending lost{
                    item,   positionOf(mark), slot.segmentStart.load(std::memory_order_relaxed),
                    called, compared,         ended};
                if (worker.locating) {
                    const Pending& first = pending_[i];
                    lost.segmentStart = first.segmentStart;
                    lost.called = first.called;
                    lost.compared = first.compared;
                    lost.end = first.end;
                }
                resume = (mark & earlierCall) != 0 ? earlierInterrupted(i, lost)
                                                   : interrupted(slot, lost);
            }
            if (!start(i, resume)) {
                return "cannot start a worker process: " + children_.error();
            }
        }
    }

    // A library whose exports in a worker differ from those the first process found: a fault of
    // the library, as a load that crashes is.
    void otherExports(const Slot& slot) {
        const std::uint32_t load = slot.otherLoad.load(std::memory_order_relaxed);
        LibraryReport& library = reportOf(report_, load);
        for (std::size_t f = 0; f < functionCount; ++f) {
            if (index(libraryOf(static_cast<Function>(f))) == load % libraryCount) {
                library.workerPresent[f] = slot.otherExports[f].load(std::memory_order_relaxed);
            }
        }
        library.loadFailure = Ending::otherExports;
        library.inWorker = true;
        library.error = loadFailureText(library);
        report_.libraryFault = true;
        report_.error = cannotLoad(load, library);
    }

    // A worker sent to find the call that did not return found that all of the Long's calls
    // return: the Long is reported under no function, as which call it was is not known, and
    // the worker checks it again from its start, counting its calls. The worker is still at
    // work, so what is found here is kept apart from its tallies.
    void vanished(std::size_t i) {
        const Pending& first = pending_[i];
        Failure example{callAt(slots_[i], first.item, first.at)};
        example.outcome = Ending::vanished;
        example.first = first.end.ending;
        example.status = first.end.status;
        notRepeated_.add(example);
        settled(found_, foundCompared_, first,
                (*board_).plan.settle(first.item, first.segmentStart, first.at));
    }

    // The call at a position of a worker's item, with the words that lobyte and hibyte were
    // given.
    Call callAt(const Slot& slot, std::uint64_t item, std::uint64_t at) const noexcept {
        return (*board_).plan.callAt(item, at,
                                     {slot.words[0].load(std::memory_order_relaxed),
                                      slot.words[1].load(std::memory_order_relaxed)});
    }

    // What a worker made of its item up to where it ended, counted as it would have counted it.
    void settled(Tally& tally, CompareTally& compare, const Pending& ended, const Counts& counts) {
        counts.addTo(tally, compare, ended.called, ended.compared);
        (*board_).positionsDone.fetch_add(counts.positions, std::memory_order_relaxed);
    }

    // The checked build's call at `ended.at` did not return: a failure of its function where
    // contracts are checked, counted as made. Where it is compared, the earlier build's call
    // of the same input is made next, by the worker that takes over.
    Resume interrupted(Slot& slot, const Pending& ended) {
        Board& board = *board_;
        const Plan& plan = board.plan;
        const std::uint64_t item = ended.item;
        const std::uint64_t at = ended.at;
        const Function function = plan.functionAt(item, at);
        if (plan.checksContracts(item)) {
            Failure example{callAt(slot, item, at)};
            example.outcome = ended.end.ending;
            example.status = ended.end.status;
            ++slot.tally.failures[index(function)].count;
            unreturned_[index(function)].push_back(example);
        }
        if (++interruptions_[index(function)] >= interruptionsTaken) {
            board.stopped[index(function)].store(true, std::memory_order_relaxed);
        }
        settled(slot.tally, slot.compare, ended, plan.settle(item, ended.segmentStart, at));
        settled(slot.tally, slot.compare, ended, plan.settleCall(item, at, Build::current));
        Resume resume{item, at + 1};
        if (ended.compared[index(function)] &&
            plan.settleCall(item, at, Build::earlier).compared[index(function)] != 0) {
            resume.earlierFirst = true;
            resume.current = Answer{0, ended.end.status, ended.end.ending};
        }
        return resume;
    }

    // The earlier build's call at `ended.at` did not return, the checked build's having given
    // the answer the slot holds, or, where the worker made it first, not having returned either:
    // a difference, counted as compared.
    Resume earlierInterrupted(std::size_t i, const Pending& ended) {
        Board& board = *board_;
        Slot& slot = shared_.slot(i);
        const std::uint64_t item = ended.item;
        const std::uint64_t at = ended.at;
        const Plan& plan = board.plan;
        const Function function = plan.functionAt(item, at);
        const WorkerStart& started = shared_.start(i);
        const bool madeFirst = started.resumed && started.resume.earlierFirst &&
                               started.resume.item == item && started.resume.at == at + 1;
        Difference difference;
        difference.call = callAt(slot, item, at);
        difference.order = difference.call.order;
        difference.answers[index(Build::current)] =
            madeFirst ? started.resume.current
                      : Answer{slot.currentAnswer.load(std::memory_order_relaxed)};
        difference.answers[index(Build::earlier)] = Answer{0, ended.end.status, ended.end.ending};
        slot.compare.differences[index(plan.shareOf(item))][index(function)].add(difference);
        if (++earlierInterruptions_[index(function)] >= interruptionsTaken) {
            board.earlierStopped[index(function)].store(true, std::memory_order_relaxed);
        }
        // Of a call that the worker made first, the checked build's call was counted when it did
        // not return, and the input compared by the worker as it made this one.
        settled(slot.tally, slot.compare, ended, plan.settle(item, ended.segmentStart, at + 1));
        return Resume{item, at + 1};
    }

    void watchForHangs() {
        const auto now = Clock::now();
        const auto limit = std::chrono::duration<double>(options_.timeLimit);
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            Worker& worker = workers_[i];
            if (worker.id == 0 || worker.watch.killed()) {
                continue;
            }
            if (worker.locating && slots_[i].located.load(std::memory_order_acquire)) {
                vanished(i);
                worker.locating = false;
            }
            const std::uint32_t loading = slots_[i].loading.load(std::memory_order_relaxed);
            const std::uint64_t item = slots_[i].item.load(std::memory_order_relaxed);
            const std::uint64_t at = slots_[i].at.load(std::memory_order_relaxed);
            // Each load, like each call, is held to the time limit; the time before, between and
            // after them is our own code's, which a busy machine may hold up.
            worker.watch.look({loading, item, at}, at != notStarted || inLoad(loading), now, limit,
                              children_);
        }
    }

    double doneFraction() {
        const std::uint64_t total = (*board_).plan.positions();
        if (total == 0) {
            return 1.0;
        }
        std::uint64_t done = (*board_).positionsDone.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            const std::uint64_t mark = slots_[i].at.load(std::memory_order_relaxed);
            const std::uint64_t at = positionOf(mark);
            const std::uint64_t start = slots_[i].segmentStart.load(std::memory_order_relaxed);
            if (workers_[i].id != 0 && mark != notStarted && at >= start) {
                done += at - start;
            }
        }
        return std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    }

    std::string stopAll(std::string error) {
        // The workers are reaped with every other child at the end.
        for (Worker& worker : workers_) {
            if (worker.id != 0) {
                children_.kill(worker.id);
                worker.id = 0;
            }
        }
        running_ = 0;
        return error;
    }

    void collect() {
        Tally total = found_;
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            total.merge(slots_[i].tally);
        }
        for (std::size_t f = 0; f < functionCount; ++f) {
            FunctionReport& function = report_.functions[f];
            const auto which = static_cast<Function>(f);
            function.present = present(f);
            function.stopped = (*board_).stopped[f].load(std::memory_order_relaxed);
            function.calls = total.calls[f];
            function.failures = total.failures[f];
            function.unreturned = unreturned_[f];
            if (function.present && !function.stopped) {
                const std::uint64_t due = (*board_).plan.callsDue(which);
                function.uncalled = due - std::min(due, function.calls);
            }
            if (calledPerWord(which)) {
                const std::size_t byte = which == Function::lobyte ? 0 : 1;
                function.failures = inSweepOrder(*board_, byte, total.failures[f]);
                for (Failure& example : function.unreturned) {
                    example = atFirstLong(*board_, byte, example);
                }
                function.words = runsOf((*board_).byteMemo[byte]);
                function.failedWords = runsOf((*board_).byteFailed[byte]);
            }
            // Found as the workers ended, which is not the order of the sweep.
            std::sort(function.unreturned.begin(), function.unreturned.end(),
                      [](const Failure& a, const Failure& b) { return a.order < b.order; });
        }
        report_.fieldCalls = total.fieldCalls;
        report_.notRepeated = notRepeated_;
        report_.fieldDifferences = total.fieldDifferences;

        ComparisonReport& comparison = report_.comparison;
        comparison.tally.merge(foundCompared_);
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            comparison.tally.merge(slots_[i].compare);
        }
        for (std::size_t f = 0; f < functionCount; ++f) {
            comparison.stopped[f] = (*board_).earlierStopped[f].load(std::memory_order_relaxed);
        }
        report_.calls = totalCalls(report_);
        comparison.parseLongs = options_.parseLongs;
        comparison.parseLongsAll = options_.parseLongsAll;
    }

    const Options& options_;
    CheckReport& report_;
    const std::function<void(double)>& progress_;
    Children& children_;
    SharedMemory memory_;
    SweepMemory shared_;
    Board* board_;
    Slot* slots_; // one for each job
    std::vector<Worker> workers_;
    std::vector<Pending> pending_;
    std::array<std::uint64_t, functionCount> interruptions_{};
    std::array<std::uint64_t, functionCount> earlierInterruptions_{};
    // What the supervisor finds about a worker that is still at work.
    Tally found_;
    CompareTally foundCompared_;
    FirstExamples<examplesKept, Failure> notRepeated_;
    // The calls that did not return, where contracts are checked.
    std::array<std::vector<Failure>, functionCount> unreturned_{};
    std::size_t running_ = 0;
};

// The files on the loader's search path that it passed over, for the libraries it searched
// for, and whether the path makes it search the current directory.
void lookAtSearchPath(const Options& options, CheckReport& report) {
    report.searchPath = diagnostics::searchPathOfProcess();
    report.emptySearchEntry = diagnostics::hasEmptyEntry(report.searchPath);
    for (std::size_t i = 0; i < libraryCount; ++i) {
        LibraryReport& library = report.libraries[i];
        if (!fileOption(options, i)) {
            library.passedOver =
                diagnostics::passedOver(library.fileName, library.loaded ? library.path : "",
                                        report.searchPath, {}, library.error);
        }
    }
}

// The timing of ParseDword pairs, in a child of its own.
struct Timing {
    std::atomic<std::uint32_t> loading{0};
    std::atomic<bool> done{false};
    double secondsPerPair = 0.0;
    std::uint32_t answers = 0; // kept, so that the calls are made
};

// In the timing's process: one pair of ParseDword calls, the checked build's and the earlier
// one's, made many times.
int runTiming(const Options& options, Timing& timing) {
    const std::array<LibraryLoad, loadCount> loads =
        loadAll(options, timing.loading, [](std::size_t, const LibraryLoad&) {});
    const auto current = reinterpret_cast<FieldFunction>(
        loads[index(Library::quarnel)].addresses[index(Function::ParseDword)]);
    const auto earlier = reinterpret_cast<FieldFunction>(
        loads[libraryCount + index(Library::quarnel)].addresses[index(Function::ParseDword)]);
    if (current == nullptr || earlier == nullptr) {
        return 3;
    }
    constexpr std::uint64_t pairs = std::uint64_t{1} << 21U;
    std::uint32_t sum = 0;
    const auto started = Clock::now();
    for (std::uint64_t i = 0; i < pairs; ++i) {
        const auto value = static_cast<std::int32_t>(mixed(i / everyLongPairs));
        const auto start = static_cast<std::uint32_t>(i % everyLongPairs / everyLongFieldEnd);
        const auto length = static_cast<std::uint32_t>(i % everyLongFieldEnd);
        sum += bits(current(value, start, length)) ^ bits(earlier(value, start, length));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    timing.secondsPerPair = seconds / static_cast<double>(pairs);
    timing.answers = sum;
    timing.done.store(true, std::memory_order_release);
    return 0;
}

// Seconds for one pair of ParseDword calls, the checked build's and the earlier one's, timed
// in a child process so that a build that crashes or hangs here is left to the sweep to report.
std::optional<double> timeFieldPairs(const Options& options, Children& children) {
    SharedMemory memory(sizeof(Timing));
    Timing* timing = sharedObjects<Timing>(memory, 0, 1, true);
    const std::optional<ChildId> child =
        children.start(options, memory, ChildTask{{static_cast<std::uint64_t>(TaskKind::timing)}});
    if (!child) {
        return std::nullopt;
    }
    // The loads, then the calls, each within the time limit.
    static_cast<void>(
        waitForProbe(*child, timing->loading, options.timeLimit * 2.0 + 1.0, children, true));
    if (!timing->done.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    return timing->secondsPerPair;
}

} // namespace

int runChild(const Options& options, SharedMemory& memory, const ChildTask& task) noexcept {
    // A task that does not fit its memory comes from no checker: nothing is touched.
    constexpr int notATask = 125;
    switch (static_cast<TaskKind>(task.numbers[0])) {
    case TaskKind::probe:
        if (memory.size() < sizeof(Probe)) {
            return notATask;
        }
        return runProbe(options, *sharedObjects<Probe>(memory, 0, 1, false));
    case TaskKind::worker: {
        const std::uint64_t slot = task.numbers[1];
        const std::uint64_t jobs = task.numbers[2];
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
    return notATask;
}

CheckReport runCheck(const Options& options, const std::function<void(double)>& progress,
                     const std::function<void(double)>& estimated) {
    CheckReport report;
    report.longs = static_cast<std::uint64_t>(std::int64_t{options.last} - options.first) + 1;
    Children children;
    if (!children.ready()) {
        report.error = children.error();
        return report;
    }
    report.error = probeLibraries(options, report, children);
    lookAtSearchPath(options, report);
    if (report.error.empty()) {
        report.jobs = options.jobs != 0 ? options.jobs : processorsAvailable();
        if (options.parseLongsAll && estimated &&
            report.comparison.compared(Function::ParseDword)) {
            if (const std::optional<double> perPair = timeFieldPairs(options, children)) {
                // The small fields of every Long are nearly all of the work.
                const double pairs = static_cast<double>(report.longs * everyLongPairs);
                estimated(pairs * *perPair / std::min<double>(report.jobs, processorsAvailable()));
            }
        }
        const auto started = Clock::now();
        Sweep sweep(options, report, progress, children);
        report.error = sweep.run();
        report.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    }
    children.endAll();
    report.output = children.output();
    return report;
}

} // namespace check
