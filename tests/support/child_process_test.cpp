// The child process that the test programs share, held to what its header promises: all of
// its output read, its limit kept with its group killed, nothing of the test's left open in it,
// and no process left behind. The child is child_probe.cpp.
#include "ChildProcess.h"
#include "TemporaryFolder.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::Child;
using testsupport::Ended;
using testsupport::NotStarted;
using testsupport::Start;
using testsupport::Stream;
using testsupport::TemporaryFolder;

// The build must define this macro as a string. PATH is not searched for Start::executable, so it
// has to be a path that holds from the folder the child starts in.
const std::string probe = QUARNEL_TEST_PROBE;

// The limit of 60 seconds only bounds a run that hangs. A test of the limit itself sets a shorter
// one on the Start it gets back.
Start probing(std::vector<std::string> arguments) {
    Start start;
    start.executable = probe;
    start.arguments = std::move(arguments);
    start.limit = 60s;
    return start;
}

// What the probe writes: `size` bytes of the pattern of standard output or error.
std::string pattern(bool output, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // Must stay the same formula as patternAt in child_probe.cpp, or each comparison of output
        // fails. Byte 27 of standard output is 'b', since 27 % 26 is 1; of error it is 'B'.
        text += static_cast<char>((output ? 'a' : 'A') + static_cast<int>(i % 26));
    }
    return text;
}

std::string contents(const std::string& file) {
    // A file that cannot be opened reads as empty text and is not reported here. Callers meet it
    // later, as an id of 0 or as a name that at() does not find.
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The "name: value" lines of the probe's `describe`.
std::map<std::string, std::string> description(const std::string& file) {
    std::map<std::string, std::string> lines;
    std::istringstream in(contents(file));
    for (std::string line; std::getline(in, line);) {
        // Split at the first ": ", so a value may hold another one. "out: pipe, reader gone" gives
        // the name "out" and the value "pipe, reader gone".
        const std::size_t at = line.find(": ");
        if (at != std::string::npos) {
            lines[line.substr(0, at)] = line.substr(at + 2);
        }
    }
    return lines;
}

// Ended, or a zombie that its new parent has not reaped yet.
bool gone(pid_t pid) {
    // Signal 0 sends nothing and only asks whether the process exists. A failure other than ESRCH,
    // such as EPERM, means that it does, so it is not gone.
    if (kill(pid, 0) != 0) {
        return errno == ESRCH;
    }
    const std::string stat = contents("/proc/" + std::to_string(pid) + "/stat");
    // The program's name stands in parentheses and may itself hold a ')', so the last one ends it,
    // and the state letter follows, as in "123 (child_probe) Z". If the process vanishes before
    // the file is read, the text is empty and the answer is false; the next call then meets ESRCH.
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && stat.compare(name, 3, ") Z") == 0;
}

bool goneWithin(pid_t pid, std::chrono::seconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (!gone(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    // Asked once more after the loop, so that a process that went during the last sleep still
    // counts as gone.
    return gone(pid);
}

TEST(ChildProcess, ReadsAllOfBothStreamsWhateverTheirSizesAndOrder) {
    // More than a pipe holds, in either order: a reader that takes one stream to its end before
    // the other stalls the child. A reader slow to come back finds the rest of the output waiting
    // beside the end of the stream, and must not lose it.
    struct Case {
        std::size_t bytes;
        int status;
        bool outputFirst;
        bool slowReader = false;
    };
    // The bytes are for each stream. A Linux pipe holds 65536 by default, so 70000 and 1 << 20
    // block the probe until it is read, while 60000 fits whole, and the probe can end before a
    // slow reader returns. With 0 bytes the streams close without any data.
    const Case cases[] = {
        {0, 0, true},       {1, 3, true},        {70000, 0, false},
        {1 << 20, 0, true}, {1 << 20, 5, false}, {60000, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.outputFirst ? "output first, " : "error first, ") +
                     std::to_string(c.bytes) + " bytes" + (c.slowReader ? ", read slowly" : ""));
        Child child(probing({"write", c.outputFirst ? "out" : "err", std::to_string(c.bytes),
                             std::to_string(c.status)}));
        bool slept = false;
        const Ended ended = child.finish([&](const Ended&) {
            // Sleeps after the first read only. Meanwhile the probe can write what is left of its
            // 60000 bytes (pieces of 1, 4093, 7 and 55899), then the other stream, and exit, so
            // data and end of stream wait together.
            if (c.slowReader && !slept) {
                std::this_thread::sleep_for(300ms);
                slept = true;
            }
        });
        EXPECT_FALSE(ended.timedOut);
        EXPECT_FALSE(ended.notStarted);
        EXPECT_EQ(ended.status, c.status);
        EXPECT_EQ(ended.signal, 0);
        EXPECT_EQ(ended.out.size(), c.bytes);
        // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both strings, up to
        // a megabyte each.
        EXPECT_TRUE(ended.out == pattern(true, c.bytes));
        EXPECT_EQ(ended.err.size(), c.bytes);
        EXPECT_TRUE(ended.err == pattern(false, c.bytes));
    }
}

TEST(ChildProcess, ShowsEachReadAndTellsTheSignalThatEndedIt) {
    Child child(probing({"ready"}));
    // The callback gets all that was read so far, so the comparison holds even if the word comes
    // in pieces. The probe waits for ever after writing it, and without the signal the run would
    // last until the limit.
    const Ended ended = child.finish([&child](const Ended& sofar) {
        if (sofar.out == "ready\n") {
            child.signal(SIGTERM);
        }
    });
    EXPECT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.out, "ready\n");
    EXPECT_EQ(ended.signal, SIGTERM);
    // SIGTERM is 15 on Linux, so the status is 143.
    EXPECT_EQ(ended.status, 128 + SIGTERM);
}

TEST(ChildProcess, KeepsItsLimitAndKillsItsGroupThere) {
    struct Case {
        std::string what;
        std::string name;
        int status;
    };
    const Case cases[] = {
        // Exits at once, but a process it started keeps its streams open.
        {"hold", "a process it started holds its streams", 0},
        // Closes its streams and runs on.
        {"hang", "it runs on with its streams closed", 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryFolder scratch;
        Start start = probing({c.what, scratch / "id"});
        start.limit = 500ms;
        const Ended ended = testsupport::runToEnd(start);
        EXPECT_TRUE(ended.timedOut);
        // The lower bound shows that the run was not given up early: with "hold" the probe itself
        // exits at once, and only the open streams keep finish() waiting.
        EXPECT_GE(ended.seconds, 0.5);
        EXPECT_LT(ended.seconds, 10.0);
        // With "hold" the probe had already exited by itself, so its own 0 is kept although the
        // group was killed. With "hang" the kill is what ended it: 128 + 9 is 137.
        EXPECT_EQ(ended.status, c.status);
        const pid_t left = std::atoi(contents(scratch / "id").c_str());
        // A missing or empty file gives 0, and kill() takes 0 to mean the caller's own process
        // group, so the check below would ask about the wrong processes.
        ASSERT_GT(left, 0);
        // For "hold" this is the probe's child, which the test cannot reap, so its end is polled
        // for.
        EXPECT_TRUE(goneWithin(left, 10s)) << left;
    }
}

TEST(ChildProcess, GivesTheChildItsStreamsAndNothingElseOfTheTests) {
    // Open in the test, neither closed at exec nor meant for the child.
    const int stray = open("/dev/null", O_RDONLY);
    std::array<int, 2> strayPipe{};
    ASSERT_EQ(pipe(strayPipe.data()), 0);
    // The child shares the test's standard input, so it has a descriptor 0 only if the test has
    // one. The list for two pipes is then "0 1 2", otherwise "1 2".
    const bool input = fcntl(STDIN_FILENO, F_GETFD) != -1;
    const std::string in = input ? "0 " : "";
    struct Case {
        Stream out;
        Stream err;
        std::string descriptors;
        std::string outKind;
        std::string errKind;
        std::string sessionLeader;
    };
    // Only the row with both streams on a terminal names 0 outright, since that terminal becomes
    // standard input too, whatever the test has. It is also the only row with a session of its
    // own.
    const Case cases[] = {
        {Stream::pipe, Stream::pipe, in + "1 2", "pipe", "pipe", "no"},
        {Stream::terminal, Stream::terminal, "0 1 2", "terminal", "terminal", "yes"},
        {Stream::pipe, Stream::terminal, in + "1 2", "pipe", "terminal", "no"},
        {Stream::full, Stream::discarded, in + "1 2", "/dev/full", "/dev/null", "no"},
        {Stream::closed, Stream::pipe, in + "2", "closed", "pipe", "no"},
        {Stream::readerGone, Stream::closed, in + "1", "pipe, reader gone", "closed", "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outKind + " and " + c.errKind);
        const TemporaryFolder scratch;
        Start start = probing({"describe", scratch / "description"});
        start.out = c.out;
        start.err = c.err;
        const Ended ended = testsupport::runToEnd(start);
        // The probe returns 0 only when its description was written. Without that, at() below
        // would throw for a missing name.
        ASSERT_EQ(ended.status, 0) << ended.out << ended.err;
        const auto said = description(scratch / "description");
        EXPECT_EQ(said.at("descriptors"), c.descriptors);
        EXPECT_EQ(said.at("out"), c.outKind);
        EXPECT_EQ(said.at("err"), c.errKind);
        if (c.sessionLeader == "yes") {
            EXPECT_EQ(said.at("in"), "terminal");
        }
        // Expected in every row: a session leader also leads its group, and the other children
        // have a group of their own.
        EXPECT_EQ(said.at("group leader"), "yes");
        EXPECT_EQ(said.at("session leader"), c.sessionLeader);
    }
    close(stray);
    close(strayPipe[0]);
    close(strayPipe[1]);
}

TEST(ChildProcess, StartsWhereAndWithWhatItIsToldAndMakesNoCoreFile) {
    setenv("PROBE_KEPT", "kept", 1);
    setenv("PROBE_UNSET", "there", 1);
    // A core file allowed, as far as this machine lets the test allow one.
    rlimit coreBefore{};
    getrlimit(RLIMIT_CORE, &coreBefore);
    // The soft limit is raised to the hard one, which needs no privilege. Were it left at 0, the
    // child's "core: 0" would prove nothing.
    const rlimit cores{coreBefore.rlim_max, coreBefore.rlim_max};
    setrlimit(RLIMIT_CORE, &cores);

    const TemporaryFolder scratch;
    const fs::path folder = scratch.folder("start here");
    Start start = probing({"describe", scratch / "description"});
    start.folder = folder;
    // One variable is added and one removed; PROBE_KEPT is not named here, so it must pass through
    // from the test's environment.
    start.environment = {{"PROBE_SET", "set"}, {"PROBE_UNSET", std::nullopt}};
    const Ended ended = testsupport::runToEnd(start);

    // Limits and variables are put back before the first ASSERT, which leaves the test when it
    // fails, so later tests in this process do not inherit them.
    setrlimit(RLIMIT_CORE, &coreBefore);
    unsetenv("PROBE_KEPT");
    unsetenv("PROBE_UNSET");
    ASSERT_EQ(ended.status, 0) << ended.out << ended.err;
    const auto said = description(scratch / "description");
    EXPECT_EQ(said.at("folder"), folder.string());
    EXPECT_EQ(said.at("variable PROBE_SET"), "set");
    EXPECT_EQ(said.at("variable PROBE_UNSET"), "(unset)");
    EXPECT_EQ(said.at("variable PROBE_KEPT"), "kept");
    EXPECT_EQ(said.at("core"), "0");
}

TEST(ChildProcess, AnUnprivilegedChildMayNotReadAFileWithoutPermissions) {
    const TemporaryFolder scratch;
    const std::string file = scratch / "unreadable";
    std::ofstream(file) << "secret";
    fs::permissions(file, fs::perms::none);
    // The privileged run comes first as the comparison: for root it shows that the file can be
    // read until the capabilities are given up. Both runs describe into the same file, which the
    // probe empties on opening.
    for (const bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "unprivileged" : "as the test is");
        Start start = probing({"describe", scratch / "description"});
        start.environment = {{"PROBE_READ", file}};
        start.unprivileged = unprivileged;
        const Ended ended = testsupport::runToEnd(start);
        if (ended.notStarted && ended.notStarted->step == NotStarted::Step::privileges) {
            GTEST_SKIP() << ended.notStarted->reason;
        }
        ASSERT_EQ(ended.status, 0) << ended.out << ended.err;
        // Root reads the file despite its permissions, but only while it keeps its capabilities.
        // For an ordinary user both runs are refused, although that user owns the file.
        const bool readable = !unprivileged && geteuid() == 0;
        EXPECT_EQ(description(scratch / "description").at("read"),
                  readable ? "yes" : "Permission denied");
    }
}

TEST(ChildProcess, SaysWhyItDidNotStart) {
    const TemporaryFolder scratch;
    const std::string notExecutable = scratch / "not executable";
    // A file made by a stream gets no execute permission, so exec refuses it, for root as well.
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    struct Case {
        std::string name;
        std::string executable;
        std::string folder;
        NotStarted::Step step;
        std::string reason;
    };
    // The / binds tighter than the +, so each reason is built around the finished path in the
    // folder.
    const Case cases[] = {
        {"no such program", scratch / "none", "", NotStarted::Step::program,
         "cannot start " + scratch / "none" + ": No such file or directory"},
        {"a file that may not be run", notExecutable, "", NotStarted::Step::program,
         "cannot start " + notExecutable + ": Permission denied"},
        {"no such folder", probe, scratch / "none", NotStarted::Step::folder,
         "cannot change to " + scratch / "none" + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Had the probe run after all, it would have written one 'a' to standard output, which the
        // check for empty output would show.
        Start start = probing({"write", "out", "1", "0"});
        start.executable = c.executable;
        start.folder = c.folder;
        const Ended ended = testsupport::runToEnd(start);
        ASSERT_TRUE(ended.notStarted);
        EXPECT_EQ(ended.notStarted->step, c.step);
        EXPECT_EQ(ended.notStarted->reason, c.reason);
        EXPECT_FALSE(ended.timedOut);
        EXPECT_EQ(ended.out, "");
    }
}

TEST(ChildProcess, AChildLeftUnfinishedIsKilledAndReaped) {
    const TemporaryFolder scratch;
    pid_t pid = 0;
    {
        // Never finished, so the destructor at the end of this block must do the killing. The
        // probe would not end by itself, and its pid is copied out because the object is gone when
        // it is checked.
        const Child child(probing({"hang", scratch / "id"}));
        pid = child.pid();
        ASSERT_GT(pid, 0);
    }
    // Reaped: no longer this process's child, not even a zombie.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
    // Must come before the next call, which sets errno itself. For a child still running waitpid
    // would have returned 0, and for a zombie its pid.
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(kill(pid, 0), -1);
}

} // namespace
