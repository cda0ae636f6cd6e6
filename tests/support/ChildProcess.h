#pragma once

// A program started as a child of the test, as a script or a person at a shell starts it, its
// standard output and error read until they close and the child has ended, or until a time
// limit. Linux only.
//
// What every child is promised:
// - It has its own process group (on a terminal of its own, its own session), so that at the
//   limit the whole group is killed with SIGKILL: the child and what it started in the group.
// - It holds no descriptor of the test's but standard input, which it shares, and the streams
//   that Start asks for; the test holds no end of the child's pipes but the ones it reads.
//   A grandchild that keeps a stream open keeps the run going, as it would keep a reader
//   such as `tail` waiting, but never past the limit.
// - It dumps no core (a crash may be what is tested), and it is killed if the test process
//   ends first. The signals the test ignores or blocks it ignores or blocks too, as exec passes
//   them on: a test can start it as under nohup.
// - Everything it wrote before its streams closed is read, whatever the sizes and the order of
//   the writes; the two streams are read side by side, so a child that fills one while the
//   test waits for the other never stalls.
// - It is reaped, also when the limit is reached or the test leaves early (Child's destructor
//   kills it first): no process of the test's outlives its Child.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Changes to the test's own environment for the child: a value to set, or nothing to unset.
using Environment = std::map<std::string, std::optional<std::string>>;

// Where one of the child's standard streams, output or error, goes.
enum class Stream {
    pipe,       // a pipe that is read into Ended::out or Ended::err
    terminal,   // a terminal that is read likewise; when both streams are on one, see below
    full,       // /dev/full: every write fails with ENOSPC
    closed,     // no descriptor at all
    readerGone, // a pipe whose reader has gone: every write fails with EPIPE (or SIGPIPE)
    discarded,  // /dev/null
};

struct Start {
    std::string executable;             // its path, and the child's argv[0]; PATH is not searched
    std::vector<std::string> arguments; // after argv[0]
    Environment environment;            // over the test's own
    std::filesystem::path folder;       // to start in; empty for the test's current folder
    // Both on a terminal: one terminal, the child's controlling one in a session of its own,
    // its standard input too, as at a shell; all it writes is read into Ended::out. Only one
    // on a terminal: a terminal for that stream alone, which controls nothing.
    Stream out = Stream::pipe;
    Stream err = Stream::pipe;
    // Without the capabilities by which root reads and searches any file, so that a file's
    // permissions hold for the child and what it starts. Nothing to give up for a user.
    bool unprivileged = false;
    std::chrono::milliseconds limit = std::chrono::minutes(2);
};

// Why a child never became the program it was to run.
struct NotStarted {
    enum class Step { setup, folder, privileges, program };
    Step step = Step::setup; // setup: no pipe, terminal or process could be made
    std::string reason;      // "cannot start /x/y: No such file or directory"
};

struct Ended {
    int status = -1; // the exit status, or 128 and the signal that ended it, as a shell gives
    int signal = 0;  // the signal that ended it; 0 when it exited
    std::string out;
    std::string err;
    double seconds = 0.0;  // from its start until its streams had closed and it had ended
    bool timedOut = false; // the limit was reached, and its process group killed
    std::optional<NotStarted> notStarted;
};

// A child started, until finish() has read it to its end.
class Child {
public:
    explicit Child(const Start& start);
    ~Child(); // a child not finished is killed with its group, and reaped
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // 0 when it never started.
    pid_t pid() const noexcept { return pid_; }
    // Sends `signal` to the child alone (not its group); nothing once it has been reaped.
    void signal(int signal) const noexcept;

    // Reads its streams until they have closed and it has ended, or until the limit, counted
    // from its start; then it is reaped. `afterRead` is called after each read with what has
    // been read so far. Once only.
    Ended finish(const std::function<void(const Ended&)>& afterRead = {});

private:
    void killGroup() const noexcept;
    void closeStreams() noexcept;

    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point deadline_;
    pid_t pid_ = 0;
    bool reaped_ = false;
    int out_ = -1; // what the test reads, -1 when it reads nothing of that stream
    int err_ = -1;
    Ended ended_;
};

// Child(start).finish().
Ended runToEnd(const Start& start);

} // namespace testsupport
