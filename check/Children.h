#pragma once

// The processes that the checker starts to load and call the libraries, behind one interface
// with one file per platform (ChildrenPosix.cpp, ChildrenWindows.cpp).
//
// On Linux a child is a fork of the checker. The children share one process group of their own,
// which takes in whatever a library starts in them too; the checker is their subreaper, so that
// a process a library leaves behind still ends up its child. Before the checker ends, at its
// end, on an error or by a signal whose default action would end it, it kills every process
// descended from it, in the group or not (Descendants.h). A checker killed by SIGKILL cannot:
// the children end with it, and a process of the group that waits for nothing but the
// checker's end then kills the group; only what left the group and does not end with its
// parent lives on.
//
// On Windows a child is the checker's own program started again, with a hidden first argument
// that names its task and the shared memory, followed by the checker's own arguments. The
// children are in a job object that the system closes when the checker ends, however it ends,
// and that kills every process in it.
//
// Either way a child runs `runChild` (Tasks.h) with the checker's options, the shared memory
// and its task, and what the children write goes to a pipe that the checker reads, never to its
// own output.

#include "Ending.h"
#include "LibraryOutput.h"
#include "Options.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace check {

// Memory that the checker and its children share, in one piece, zeroed at first. What lives in
// it must need no destructor: a child that a library ended never runs one.
class SharedMemory {
public:
    explicit SharedMemory(std::size_t bytes); // throws std::bad_alloc
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&&) = delete;
    ~SharedMemory();

    std::byte* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

    // What a child started for it is told to find it by (Windows; empty where a fork inherits
    // it), and the memory that such a name gives in the child (empty when it gives none).
    std::string name() const;
    static std::optional<SharedMemory> inherited(const std::string& name);

private:
    SharedMemory(std::byte* data, std::size_t size, std::intptr_t handle) noexcept
        : data_(data), size_(size), handle_(handle) {}

    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    std::intptr_t handle_ = -1;
};

// What a child is to do, as the supervisor puts it in numbers.
struct ChildTask {
    std::array<std::uint64_t, 4> numbers{};
};

// "signal 11 (Segmentation fault)", or on Windows "exception 0xC0000005 (access violation)".
std::string describeCrash(std::int32_t code);
// How a child ended: describeCrash for a crash, "killed after no progress" for one killed as it
// hung, else "exit status 3".
std::string describeEnd(const End& end);
// How a report's JSON gives a crash: under "signal" as a number, or on Windows under
// "exception" as the code in hexadecimal ("0xC0000005"), which crashCodeText gives (empty for
// a number).
const char* crashKey() noexcept;
std::optional<std::string> crashCodeText(std::int32_t code);

// The program's arguments, without its name, in UTF-8 whatever the system's code page.
std::vector<std::string> programArguments(int argc, char** argv);

// When this process was started as a child (only on Windows): its task, the name of its
// memory, and the checker's own arguments. Empty for the checker itself.
struct ChildStart {
    ChildTask task;
    std::string memory;
    std::vector<std::string> arguments;
};
std::optional<ChildStart> childStart(const std::vector<std::string>& arguments);

// Ends a process started as a child with `status`, once what it wrote is out, and runs nothing
// else: not a library's code for the end of a process (on Windows every DLL's
// DLL_PROCESS_DETACH), which could hold the child beyond any time limit.
[[noreturn]] void endChild(int status) noexcept;

// Whether standard output is open, so that a report can be written. Standard input and error,
// where closed, are opened on the null device, so that the pipes of the sweep cannot take their
// place.
bool standardStreamsReady() noexcept;

// The processors this process may run on.
unsigned processorsAvailable() noexcept;

using ChildId = std::uint64_t; // never 0

class Children {
public:
    Children();
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children();

    // Whether the group (the job) and the pipe could be set up; error() says why not.
    bool ready() const noexcept;
    const std::string& error() const noexcept { return error_; }

    // Starts a child that does `task` with `memory`; empty when it cannot, with error() saying
    // why.
    std::optional<ChildId> start(const Options& options, SharedMemory& memory,
                                 const ChildTask& task);

    // A child that has ended, and how: it crashed (by a signal or an exception) or ended with
    // an exit status; empty when none has since the last call.
    std::optional<std::pair<ChildId, End>> ended();
    // Kills a child; ended() then gives it.
    void kill(ChildId child) noexcept;

    // What the system says of a child's time so far: how long it ran, and how long it waited
    // for a processor while ready to run (time a busy machine took from it, not time its calls
    // took), added up each time it gets a processor again; and whether it is ready to run now.
    // Empty where the system does not say.
    struct Scheduling {
        std::chrono::nanoseconds ran{0};
        std::chrono::nanoseconds waited{0};
        bool runnable = false;
    };
    std::optional<Scheduling> scheduling(ChildId child) const noexcept;

    // Waits up to `time` for output, and reads all there is. Called often, so that a child
    // that writes much is never held up.
    void readOutput(std::chrono::milliseconds time) noexcept;

    // Kills every child and whatever they started, reads what is left of their output and
    // reaps them.
    void endAll() noexcept;

    const LibraryOutput& output() const noexcept { return output_; }

private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
    std::string error_;
    bool lineComplete_ = false;
    LibraryOutput output_;

    void take(const char* bytes, std::size_t size);
};

} // namespace check
