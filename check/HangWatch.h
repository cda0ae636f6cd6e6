#pragma once

// The hang watch: a child is held to the time limit at each point of its work where a
// library's code runs. The child says where it is through values in the memory it shares with
// the checker, its marker; a child whose marker has stood still there for longer than the limit
// is killed, and counts as hung.

#include "Children.h"
#include "Ending.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace check {

using Clock = std::chrono::steady_clock;

// How often the checker looks at its children.
constexpr auto pollInterval = std::chrono::milliseconds(5);

// Where a child is: what it loads, and the place of its call.
using Marker = std::array<std::uint64_t, 3>;

// How long a child has stayed at one point of its work, held against the time limit. The time
// it spent ready to run but waiting for a processor is taken off: a starved machine is not a
// library that hangs. Time asleep, blocked or stopped counts in full. The system adds up a wait
// only when the child gets a processor again, so a child that is ready to run and has not run
// since the last look is waiting now, and is not judged until it has run. The numbers are read
// only once the child has stood still for a poll, so the sweep's own pace costs nothing.
class Stillness {
public:
    void moved(Clock::time_point now) noexcept;
    bool over(Clock::time_point now, std::chrono::duration<double> limit, const Children& children,
              ChildId child) noexcept;

private:
    Clock::time_point since_ = Clock::now();
    std::optional<Children::Scheduling> from_;
    static constexpr std::chrono::nanoseconds notRead{-1};
    std::chrono::nanoseconds lastRan_ = notRead; // at the last look past the limit
    bool read_ = false;
};

class HangWatch {
public:
    HangWatch() = default;
    // From now, with the child's marker as it starts.
    HangWatch(ChildId child, const Marker& marker) noexcept : child_(child), last_(marker) {}

    // The one step of the watch, at each look: the marker moved; or else, where `held` says
    // that the child is in a library's code, it has stood still for longer than the limit,
    // and it is killed.
    void look(const Marker& marker, bool held, Clock::time_point now,
              std::chrono::duration<double> limit, Children& children) noexcept;

    bool killed() const noexcept { return killed_; }

    // How the child ended: as it was reaped, or hung, after the time limit, when the watch
    // killed it.
    End ended(const End& reaped, double timeLimit) const noexcept;

private:
    ChildId child_ = 0;
    Marker last_{};
    Stillness still_;
    bool killed_ = false;
};

} // namespace check
