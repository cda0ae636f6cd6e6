#pragma once

// The processes that the checker starts to load and call the libraries. They share one
// process group of their own, which takes in whatever a library starts in them too, and what
// they write goes to a pipe that the checker reads, never to its own output. The checker is
// their subreaper, so that a process a library leaves behind still ends up its child; when
// the checker ends, at its end or by a signal, the whole group is killed.

#include "Report.h"

#include <chrono>
#include <sys/types.h>

namespace check {

class Children {
public:
    Children();
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children();

    // Whether the group and the pipe could be set up; errno says why not.
    bool ready() const noexcept { return group_ > 0 && outputRead_ >= 0; }

    // Forks a child: 0 in the child, which is then in the group with its output on the pipe;
    // its id in the checker; -1 when it cannot.
    pid_t start();

    // Waits up to `time` for output, and reads all there is. Called often, so that a child
    // that writes much is never held up.
    void readOutput(std::chrono::milliseconds time) noexcept;

    // Kills every process of the group, reads what is left of their output and reaps them.
    void endAll() noexcept;

    const LibraryOutput& output() const noexcept { return output_; }

private:
    void take(const char* bytes, std::size_t size);

    pid_t group_ = -1; // the id of the group, and of the process that holds it open
    int outputRead_ = -1;
    int outputWrite_ = -1;
    bool lineComplete_ = false;
    LibraryOutput output_;
};

} // namespace check
