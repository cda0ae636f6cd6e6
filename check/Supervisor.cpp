#include "Supervisor.h"

#include "Board.h"
#include "Libraries.h"
#include "Sha256.h"
#include "Worker.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace check {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto pollInterval = std::chrono::milliseconds(5);
constexpr auto progressInterval = std::chrono::milliseconds(100);
// Loading may take longer than a call: the loader may have files to find and map.
constexpr double loadTimeLimit = 30.0;

// Objects in memory that forked processes share. A process that a library ended never runs a
// destructor, and the supervisor reads what the workers left there, so what lives here must
// need none.
template <typename T> class Shared {
    static_assert(std::is_trivially_destructible_v<T>);

public:
    explicit Shared(std::size_t count) : count_(count) {
        void* memory = mmap(nullptr, sizeof(T) * count, PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(memory);
        for (std::size_t i = 0; i < count; ++i) {
            new (data_ + i) T();
        }
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() { munmap(data_, sizeof(T) * count_); }

    T& operator[](std::size_t i) noexcept { return data_[i]; }
    T& operator*() noexcept { return *data_; }

private:
    T* data_ = nullptr;
    std::size_t count_;
};

template <std::size_t N> void copyText(std::array<char, N>& to, const std::string& from) {
    const std::size_t size = std::min(from.size(), N - 1);
    std::memcpy(to.data(), from.data(), size);
    to[size] = '\0';
}

struct ProbeEntry {
    bool loaded = false;
    std::array<char, 4096> fileName{};
    std::array<char, 4096> path{};
    std::array<char, 2048> error{};
    std::array<bool, functionCount> present{};
};

struct Probe {
    std::array<ProbeEntry, libraryCount> entries;
    std::atomic<bool> done{false};
};

// A child process ends without cores and without outliving us; what it prints is its own.
void becomeChild(pid_t parent) noexcept {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(125);
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

pid_t forkChild() {
    std::fflush(stdout);
    std::fflush(stderr);
    return fork();
}

struct Ended {
    bool signalled = false;
    int code = 0; // the signal or the exit status
};

Ended endedHow(int status) noexcept {
    if (WIFSIGNALED(status)) {
        return {true, WTERMSIG(status)};
    }
    return {false, WEXITSTATUS(status)};
}

// Waits for one child, killing it past the time limit. Empty when it was killed.
std::optional<Ended> waitWithin(pid_t pid, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return endedHow(status);
        }
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(pollInterval);
    }
}

std::array<LibraryLoad, libraryCount> loadBoth(const Options& options) {
    return {loadLibrary(Library::quarnel, options.quarnelFile),
            loadLibrary(Library::tlbinf32, options.tlbinf32File)};
}

std::string describeEnd(const Ended& ended) {
    if (ended.signalled) {
        const char* name = strsignal(ended.code);
        return "signal " + std::to_string(ended.code) +
               (name != nullptr ? std::string(" (") + name + ")" : "");
    }
    return "exit status " + std::to_string(ended.code);
}

// Loads both libraries in a child process, so that a library that crashes or hangs while it
// is loaded cannot take the checker with it.
std::string probeLibraries(const Options& options, CheckReport& report) {
    Shared<Probe> probe(1);
    const pid_t parent = getpid();
    const pid_t pid = forkChild();
    if (pid < 0) {
        return std::string("cannot start a process: ") + std::strerror(errno);
    }
    if (pid == 0) {
        becomeChild(parent);
        const std::array<LibraryLoad, libraryCount> loads = loadBoth(options);
        for (std::size_t i = 0; i < libraryCount; ++i) {
            ProbeEntry& entry = (*probe).entries[i];
            entry.loaded = loads[i].loaded;
            copyText(entry.fileName, loads[i].fileName);
            copyText(entry.path, loads[i].path);
            copyText(entry.error, loads[i].error);
            for (std::size_t f = 0; f < functionCount; ++f) {
                entry.present[f] = loads[i].addresses[f] != nullptr;
            }
        }
        (*probe).done.store(true, std::memory_order_release);
        _exit(0);
    }

    const std::optional<Ended> ended = waitWithin(pid, loadTimeLimit);
    if (!(*probe).done.load(std::memory_order_acquire)) {
        if (!ended) {
            return "loading the libraries took longer than " +
                   std::to_string(static_cast<int>(loadTimeLimit)) + " s";
        }
        return "loading the libraries ended the process (" + describeEnd(*ended) + ")";
    }
    std::string error;
    for (std::size_t i = 0; i < libraryCount; ++i) {
        const ProbeEntry& entry = (*probe).entries[i];
        LibraryReport& library = report.libraries[i];
        library.fileName = entry.fileName.data();
        library.loaded = entry.loaded;
        library.path = entry.path.data();
        library.error = entry.error.data();
        library.present = entry.present;
        if (!library.loaded) {
            if (!error.empty()) {
                error += "\n";
            }
            error += "cannot load " + std::string(libraryName(static_cast<Library>(i))) + " from " +
                     library.fileName + ": " + library.error;
            continue;
        }
        const std::string& file = library.path.empty() ? library.fileName : library.path;
        library.sha256 = Sha256::ofFile(file).value_or("");
    }
    return error;
}

struct Worker {
    pid_t pid = 0;
    Clock::time_point lastMove;
    std::uint64_t lastItem = notStarted;
    std::uint64_t lastAt = notStarted;
    bool killedForHang = false;
    Called called{}; // what it calls at every position, as its calls are counted
    bool locating = false;
};

// A worker that ended somewhere in a Long, waiting for its replacement to find the call.
struct Pending {
    std::uint64_t item = 0;
    std::uint64_t at = 0; // of the Long
    std::uint64_t segmentStart = 0;
    Called called{};
    Outcome outcome = Outcome::crashed;
    std::int32_t status = 0;
};

class Sweep {
public:
    Sweep(const Options& options, CheckReport& report, const std::function<void(double)>& progress)
        : options_(options), report_(report), progress_(progress), board_(1), slots_(report.jobs) {}

    std::string run() {
        plan();
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            if (!start(i, std::nullopt)) {
                return stopAll(std::string("cannot start a worker process: ") +
                               std::strerror(errno));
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
                std::this_thread::sleep_for(pollInterval);
            }
        }
        collect();
        return {};
    }

private:
    void plan() {
        Board& board = *board_;
        const bool sweepCalls = [&] {
            for (std::size_t f = 0; f < functionCount; ++f) {
                if (static_cast<Function>(f) != Function::ParseDword && present(f)) {
                    return true;
                }
            }
            return false;
        }();
        board.first = options_.first;
        board.longs = sweepCalls ? report_.longs : 0;
        const std::uint64_t perJob = board.longs / (std::uint64_t{report_.jobs} * 32U) + 1;
        board.sweepItemLongs = std::clamp<std::uint64_t>(perJob, 1024, std::uint64_t{1} << 22U);
        board.sweepItems = (board.longs + board.sweepItemLongs - 1) / board.sweepItemLongs;
        const std::uint64_t fieldItems =
            present(index(Function::ParseDword)) ? fieldLongs().size() : 0;
        board.items = board.sweepItems + fieldItems;
        totalPositions_ = board.longs * stagesPerLong + fieldItems * fieldCallsPerLong;
        workers_.resize(report_.jobs);
        pending_.resize(report_.jobs);
    }

    bool present(std::size_t f) const {
        return report_.libraries[index(libraryOf(static_cast<Function>(f)))].present[f];
    }

    bool start(std::size_t i, std::optional<Resume> resume) {
        Slot& slot = slots_[i];
        slot.state.store(WorkerState::running, std::memory_order_relaxed);
        slot.item.store(notStarted, std::memory_order_relaxed);
        slot.at.store(notStarted, std::memory_order_relaxed);
        slot.located.store(false, std::memory_order_relaxed);
        const pid_t parent = getpid();
        const pid_t pid = forkChild();
        if (pid < 0) {
            return false;
        }
        if (pid == 0) {
            becomeChild(parent);
            const std::array<LibraryLoad, libraryCount> loads = loadBoth(options_);
            std::array<void*, functionCount> addresses{};
            for (std::size_t f = 0; f < functionCount; ++f) {
                const LibraryLoad& load = loads[index(libraryOf(static_cast<Function>(f)))];
                if (!load.loaded) {
                    slot.state.store(WorkerState::loadFailed, std::memory_order_release);
                    _exit(3);
                }
                if (!(*board_).stopped[f].load(std::memory_order_relaxed)) {
                    addresses[f] = load.addresses[f];
                }
            }
            const Bindings bindings = bindFunctions(addresses);
            runWorker(*board_, slot, bindings, resume);
            _exit(0);
        }
        Worker& worker = workers_[i];
        worker = Worker{};
        worker.pid = pid;
        worker.locating = resume && resume->locate;
        for (std::size_t f = 0; f < functionCount; ++f) {
            const auto function = static_cast<Function>(f);
            worker.called[f] = present(f) && function != Function::lobyte &&
                               function != Function::hibyte &&
                               !(*board_).stopped[f].load(std::memory_order_relaxed);
        }
        worker.lastMove = Clock::now();
        ++running_;
        return true;
    }

    std::string reap() {
        for (;;) {
            int status = 0;
            const pid_t pid = waitpid(-1, &status, WNOHANG);
            if (pid <= 0) {
                return {};
            }
            std::size_t i = 0;
            while (i < workers_.size() && workers_[i].pid != pid) {
                ++i;
            }
            if (i == workers_.size()) {
                continue;
            }
            --running_;
            Worker& worker = workers_[i];
            const bool hung = worker.killedForHang;
            const Called called = worker.called;
            worker.pid = 0;
            Slot& slot = slots_[i];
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
            const std::uint64_t item = slot.item.load(std::memory_order_relaxed);
            const std::uint64_t mark = slot.at.load(std::memory_order_relaxed);
            if (item == notStarted || mark == notStarted) {
                return "a worker process ended before its first call (" +
                       describeEnd(endedHow(status)) + ")";
            }
            const Ended ended = endedHow(status);
            const Outcome outcome = hung              ? Outcome::hung
                                    : ended.signalled ? Outcome::crashed
                                                      : Outcome::ended;
            const std::int32_t code =
                hung ? static_cast<std::int32_t>(options_.timeLimit * 1000.0) : ended.code;
            std::optional<Resume> resume;
            if (worker.locating) {
                // Found: the call that did not return the first time has not returned again.
                const Pending& first = pending_[i];
                interrupted(slot, item, mark, first.outcome, first.status, first.segmentStart,
                            first.called);
                resume = Resume{item, mark + 1};
            } else if ((mark & somewhereInLong) != 0) {
                const std::uint64_t at = mark & ~somewhereInLong;
                pending_[i] =
                    Pending{item,   at,      slot.segmentStart.load(std::memory_order_relaxed),
                            called, outcome, code};
                resume = Resume{item, at, true};
            } else {
                interrupted(slot, item, mark, outcome, code,
                            slot.segmentStart.load(std::memory_order_relaxed), called);
                resume = Resume{item, mark + 1};
            }
            if (!start(i, resume)) {
                return std::string("cannot start a worker process: ") + std::strerror(errno);
            }
        }
    }

    // A worker sent to find the call that did not return found that all of the Long's calls
    // return: the Long is reported, its function being the first one called.
    void vanished(std::size_t i) {
        Board& board = *board_;
        Slot& slot = slots_[i];
        const Pending& first = pending_[i];
        std::uint64_t stage = 0;
        while (stage + 1 < stagesPerLong &&
               !first.called[index(functionOf(static_cast<Stage>(stage)))]) {
            ++stage;
        }
        Example example = interruptedCall(board, slot, first.item, first.at + stage);
        example.outcome = Outcome::vanished;
        example.first = first.outcome;
        example.status = first.status;
        slot.tally.failures[index(functionAt(board, first.item, first.at + stage))].add(example);
        addCalls(slot.tally, board, first.item, first.segmentStart, first.at, first.called);
        board.positionsDone.fetch_add(first.at - first.segmentStart, std::memory_order_relaxed);
    }

    // The call at `at` did not return: a failure of its function, counted as made.
    void interrupted(Slot& slot, std::uint64_t item, std::uint64_t at, Outcome outcome,
                     std::int32_t status, std::uint64_t segmentStart, const Called& called) {
        Board& board = *board_;
        Example example = interruptedCall(board, slot, item, at);
        example.outcome = outcome;
        example.status = status;
        const Function function = functionAt(board, item, at);
        slot.tally.failures[index(function)].add(example);
        if (++interruptions_[index(function)] >= interruptionsTaken) {
            board.stopped[index(function)].store(true, std::memory_order_relaxed);
        }
        addCalls(slot.tally, board, item, segmentStart, at + 1, called);
        board.positionsDone.fetch_add(at + 1 - segmentStart, std::memory_order_relaxed);
    }

    void watchForHangs() {
        const auto now = Clock::now();
        const auto limit = std::chrono::duration<double>(options_.timeLimit);
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            Worker& worker = workers_[i];
            if (worker.pid == 0 || worker.killedForHang) {
                continue;
            }
            if (worker.locating && slots_[i].located.load(std::memory_order_acquire)) {
                vanished(i);
                worker.locating = false;
            }
            const std::uint64_t item = slots_[i].item.load(std::memory_order_relaxed);
            const std::uint64_t at = slots_[i].at.load(std::memory_order_relaxed);
            if (item != worker.lastItem || at != worker.lastAt) {
                worker.lastItem = item;
                worker.lastAt = at;
                worker.lastMove = now;
            } else if (now - worker.lastMove > limit && at != notStarted) {
                kill(worker.pid, SIGKILL);
                worker.killedForHang = true;
            }
        }
    }

    double doneFraction() {
        if (totalPositions_ == 0) {
            return 1.0;
        }
        std::uint64_t done = (*board_).positionsDone.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            const std::uint64_t mark = slots_[i].at.load(std::memory_order_relaxed);
            const std::uint64_t at = mark & ~somewhereInLong;
            const std::uint64_t start = slots_[i].segmentStart.load(std::memory_order_relaxed);
            if (workers_[i].pid != 0 && mark != notStarted && at >= start) {
                done += at - start;
            }
        }
        return std::min(1.0, static_cast<double>(done) / static_cast<double>(totalPositions_));
    }

    std::string stopAll(std::string error) {
        for (Worker& worker : workers_) {
            if (worker.pid != 0) {
                kill(worker.pid, SIGKILL);
                waitpid(worker.pid, nullptr, 0);
                worker.pid = 0;
            }
        }
        running_ = 0;
        return error;
    }

    void collect() {
        Tally total;
        for (std::size_t i = 0; i < workers_.size(); ++i) {
            total.merge(slots_[i].tally);
        }
        for (std::size_t f = 0; f < functionCount; ++f) {
            FunctionReport& function = report_.functions[f];
            function.present = present(f);
            function.stopped = (*board_).stopped[f].load(std::memory_order_relaxed);
            function.calls = total.calls[f];
            function.failures = total.failures[f];
            report_.calls += total.calls[f];
        }
        report_.fieldCalls = total.fieldCalls;
        report_.fieldDifferences = total.fieldDifferences;
    }

    const Options& options_;
    CheckReport& report_;
    const std::function<void(double)>& progress_;
    Shared<Board> board_;
    Shared<Slot> slots_;
    std::vector<Worker> workers_;
    std::vector<Pending> pending_;
    std::array<std::uint64_t, functionCount> interruptions_{};
    std::size_t running_ = 0;
    std::uint64_t totalPositions_ = 0;
};

} // namespace

unsigned coresAvailable() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

CheckReport runCheck(const Options& options, const std::function<void(double)>& progress) {
    CheckReport report;
    report.longs = static_cast<std::uint64_t>(std::int64_t{options.last} - options.first) + 1;
    report.error = probeLibraries(options, report);
    if (!report.error.empty()) {
        return report;
    }
    report.jobs = options.jobs != 0 ? options.jobs : coresAvailable();
    const auto started = Clock::now();
    Sweep sweep(options, report, progress);
    report.error = sweep.run();
    report.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return report;
}

} // namespace check
