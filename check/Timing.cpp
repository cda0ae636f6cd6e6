/*
 * Measures the mean cost of one ParseDword call to each of two builds. timeFieldPairs sets up a
 * Timing in shared memory and starts a child on it; runTiming fills it in and sets done last. The
 * parent trusts the figure only once done is set, so a failed load or an unfinished run gives an
 * empty result.
 */
#include "Timing.h"

#include "HangWatch.h"
#include "Loading.h"

#include <chrono>

namespace check {

int runTiming(const Options& options, Timing& timing) {
    const std::array<LibraryLoad, loadCount> loads =
        loadAll(options, timing.loading, [](std::size_t, const LibraryLoad&) {});
    const auto current = reinterpret_cast<FieldFunction>(
        loads[index(Library::quarnel)].addresses[index(Function::ParseDword)]);
    // The earlier build's libraries follow the current build's in loads, hence the offset by
    // libraryCount.
    const auto earlier = reinterpret_cast<FieldFunction>(
        loads[libraryCount + index(Library::quarnel)].addresses[index(Function::ParseDword)]);
    if (current == nullptr || earlier == nullptr) {
        return 3;
    }
    constexpr std::uint64_t pairs = std::uint64_t{1} << 21U;
    std::uint32_t sum = 0;
    const auto started = Clock::now();
    for (std::uint64_t i = 0; i < pairs; ++i) {
        // The value changes once per everyLongPairs calls, while length runs fastest and start
        // steps each time length wraps.
        const auto value = static_cast<std::int32_t>(mixed(i / everyLongPairs));
        const auto start = static_cast<std::uint32_t>(i % everyLongPairs / everyLongFieldEnd);
        const auto length = static_cast<std::uint32_t>(i % everyLongFieldEnd);
        sum += bits(current(value, start, length)) ^ bits(earlier(value, start, length));
    }
    // Loop and argument arithmetic are included in the time.
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    timing.secondsPerPair = seconds / static_cast<double>(pairs);
    timing.answers = sum;
    // Release pairs with the parent's acquire, making both results above visible with the flag.
    timing.done.store(true, std::memory_order_release);
    return 0;
}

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

} // namespace check
