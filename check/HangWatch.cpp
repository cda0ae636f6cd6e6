/*
 * Judges at each look whether a child's marker has stood still for too long, and kills the child
 * if so. HangWatch restarts its Stillness whenever the marker changes and asks it otherwise; it
 * remembers the kill, so the child is later reported as hung whatever status it was reaped with.
 */
#include "HangWatch.h"

namespace check {

void Stillness::moved(Clock::time_point now) noexcept {
    since_ = now;
    from_.reset();
    lastRan_ = notRead;
    read_ = false;
}

bool Stillness::over(Clock::time_point now, std::chrono::duration<double> limit,
                     const Children& children, ChildId child) noexcept {
    if (!read_) {
        from_ = children.scheduling(child);
        read_ = true;
    }
    const auto wall = now - since_;
    if (wall <= limit) {
        return false;
    }
    const auto at = from_ ? children.scheduling(child) : std::nullopt;
    // Without both readings, or with a wait total that went backwards, there is no waiting time to
    // take off, so the wall time alone has decided.
    if (!at || at->waited < from_->waited) {
        return true;
    }
    const bool waitingNow = at->runnable && (lastRan_ == notRead || at->ran == lastRan_);
    lastRan_ = at->ran;
    return !waitingNow && wall - (at->waited - from_->waited) > limit;
}

void HangWatch::look(const Marker& marker, bool held, Clock::time_point now,
                     std::chrono::duration<double> limit, Children& children) noexcept {
    if (marker != last_) {
        last_ = marker;
        still_.moved(now);
    } else if (!killed_ && held && still_.over(now, limit, children, child_)) {
        children.kill(child_);
        killed_ = true;
    }
}

End HangWatch::ended(const End& reaped, double timeLimit) const noexcept {
    return killed_ ? End{Ending::hung, static_cast<std::int32_t>(timeLimit * 1000.0)} : reaped;
}

} // namespace check
