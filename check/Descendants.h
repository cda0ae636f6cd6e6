#pragma once

// Every process descended from this one, wherever it went: into a process group or a session
// of its own, under a parent that lives on, or, once its parent ended, to this process as its
// subreaper. Linux only (it reads /proc).

namespace check {

// Kills every process descended from this one, and reaps those that are or become its
// children, again and again until none is left (or, for a process that will not die, a few
// seconds have gone by). Allocates nothing and takes no lock, so that a signal handler may call
// it; not to be called again while it runs.
void killDescendants() noexcept;

} // namespace check
