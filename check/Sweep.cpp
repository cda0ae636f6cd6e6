#include "Sweep.h"

#include "Board.h"
#include "HangWatch.h"
#include "Loading.h"
#include "Supervisor.h"
#include "Tasks.h"
#include "Worker.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace check {

namespace {

constexpr auto progressInterval = std::chrono::milliseconds(100);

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

WordRuns runsIn(const WordMemo& memo) {
    return runsOf(WordMemo::keys, [&memo](std::uint32_t key) { return memo.has(key); });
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

    // Reaps the workers that ended: one that finished leaves its slot, and one that a library
    // ended has its place taken by another, which goes on after the call that did it.
    std::string reap() {
        while (const std::optional<std::pair<ChildId, End>> child = children_.ended()) {
            const auto worker =
                std::find_if(workers_.begin(), workers_.end(),
                             [&child](const Worker& w) { return w.id == child->first; });
            if (worker == workers_.end()) {
                continue;
            }
            --running_;
            const auto i = static_cast<std::size_t>(worker - workers_.begin());
            if (std::string error = ended(i, child->second); !error.empty()) {
                return error;
            }
        }
        return {};
    }

    // Worker i ended, as `reaped` says; an error when the sweep cannot go on.
    std::string ended(std::size_t i, const End& reaped) {
        Worker& worker = workers_[i];
        worker.id = 0;
        Slot& slot = shared_.slot(i);
        if (worker.locating && slot.located.load(std::memory_order_acquire)) {
            vanished(i);
            worker.locating = false;
        }
        switch (slot.state.load(std::memory_order_acquire)) {
        case WorkerState::finished:
            return {};
        case WorkerState::loadFailed:
            return "a worker process could not load the libraries that the first one loaded";
        case WorkerState::otherExports: {
            std::array<bool, functionCount> found{};
            for (std::size_t f = 0; f < functionCount; ++f) {
                found[f] = slot.otherExports[f].load(std::memory_order_relaxed);
            }
            otherExportsFound(report_, slot.otherLoad.load(std::memory_order_relaxed), found);
            return report_.error;
        }
        case WorkerState::running:
            break;
        }
        const End end = worker.watch.ended(reaped, options_.timeLimit);
        if (const std::uint32_t loading = slot.loading.load(std::memory_order_acquire);
            inLoad(loading)) {
            loadFailed(report_, libraryAt(loading), end, options_.timeLimit, true);
            return report_.error;
        }
        const std::uint64_t item = slot.item.load(std::memory_order_relaxed);
        const std::uint64_t mark = slot.at.load(std::memory_order_relaxed);
        if (item == notStarted || mark == notStarted) {
            return "a worker process ended before its first call (" + describeEnd(end) + ")";
        }
        if (!start(i, recovered(i, item, mark, end))) {
            return "cannot start a worker process: " + children_.error();
        }
        return {};
    }

    // Where the worker that takes the place of one that a call ended starts: after that call,
    // or at its Long, to find which of its calls it was, where the mark says only the Long.
    Resume recovered(std::size_t i, std::uint64_t item, std::uint64_t mark, const End& end) {
        const Worker& worker = workers_[i];
        const Slot& slot = shared_.slot(i);
        const std::uint64_t segmentStart = slot.segmentStart.load(std::memory_order_relaxed);
        if ((mark & somewhereInLong) != 0 && !worker.locating) {
            const std::uint64_t at = positionOf(mark);
            pending_[i] = Pending{item, at, segmentStart, worker.called, worker.compared, end};
            return Resume{item, at, true, worker.called, worker.compared};
        }
        // Found at once, or by the worker sent to find it: the call that did not return the
        // first time has not returned again.
        Pending lost{item, positionOf(mark), segmentStart, worker.called, worker.compared, end};
        if (worker.locating) {
            const Pending& first = pending_[i];
            lost.segmentStart = first.segmentStart;
            lost.called = first.called;
            lost.compared = first.compared;
            lost.end = first.end;
        }
        return (mark & earlierCall) != 0 ? earlierInterrupted(i, lost)
                                         : interrupted(shared_.slot(i), lost);
    }

    // A worker sent to find the call that did not return found that all of the Long's calls
    // return: the Long is reported under no function, as which call it was is not known, and
    // the worker checks it again from its start, counting its calls. The worker is still at
    // work, so what is found here is kept apart from its tallies.
    void vanished(std::size_t i) {
        const Pending& first = pending_[i];
        Failure example{(*board_).plan.callAt(first.item, first.at, slots_[i].givenWords())};
        example.outcome = Ending::vanished;
        example.first = first.end.ending;
        example.status = first.end.status;
        notRepeated_.add(example);
        settled(found_, foundCompared_, first,
                (*board_).plan.settle(first.item, first.segmentStart, first.at));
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
            Failure example{plan.callAt(item, at, slot.givenWords())};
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
        difference.call = plan.callAt(item, at, slot.givenWords());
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
                function.words = runsIn((*board_).byteMemo[byte]);
                function.failedWords = runsIn((*board_).byteFailed[byte]);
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

} // namespace

std::string sweep(const Options& options, CheckReport& report,
                  const std::function<void(double)>& progress, Children& children) {
    Sweep sweep(options, report, progress, children);
    return sweep.run();
}

} // namespace check
