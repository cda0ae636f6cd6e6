// What the hang watch learns from the system about a child: the time it waited for a processor
// while ready to run, which no time limit holds against it, and no other time. And that no
// process the children start outlives their end.
#include "Children.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A child that spins until it is killed, on the one processor given.
pid_t spinner(int processor) {
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(processor, &set);
        sched_setaffinity(0, sizeof(set), &set);
        for (;;) {
        }
    }
    return pid;
}

void end(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

int someProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &set)) {
            return i;
        }
    }
    return 0;
}

TEST(RunQueueWait, GrowsForAChildThatSharesItsProcessor) {
    const check::Children children;
    const int processor = someProcessor();
    const pid_t first = spinner(processor);
    const pid_t second = spinner(processor);
    std::this_thread::sleep_for(50ms);
    const auto before = children.scheduling(static_cast<check::ChildId>(first));
    // Two spinners on one processor: each waits about half the time, more on a busy machine,
    // where others share the processor too and the pair may take long to run that much.
    const auto grown = [&before](const check::Children::Scheduling& now) {
        return now.ran - before->ran > 50ms && now.waited - before->waited > 100ms;
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    auto after = children.scheduling(static_cast<check::ChildId>(first));
    while (before && after && !grown(*after) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        after = children.scheduling(static_cast<check::ChildId>(first));
    }
    end(first);
    end(second);
    ASSERT_TRUE(before && after);
    EXPECT_GT(after->waited - before->waited, 100ms);
    EXPECT_GT(after->ran - before->ran, 50ms);
    EXPECT_TRUE(after->runnable);
}

TEST(RunQueueWait, StaysStillForAStoppedChild) {
    const check::Children children;
    const pid_t child = spinner(someProcessor());
    kill(child, SIGSTOP);
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    const auto before = children.scheduling(static_cast<check::ChildId>(child));
    std::this_thread::sleep_for(300ms);
    const auto after = children.scheduling(static_cast<check::ChildId>(child));
    end(child);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_TRUE(before && after);
    // Not runnable, so on no run queue: the time stopped is counted against it in full.
    EXPECT_EQ(after->waited, before->waited);
    EXPECT_EQ(after->ran, before->ran);
    EXPECT_FALSE(after->runnable);
}

// Reads one process id from the pipe.
pid_t readId(int from) {
    pid_t pid = 0;
    return read(from, &pid, sizeof(pid)) == sizeof(pid) ? pid : 0;
}

void writeId(int to) {
    const pid_t pid = getpid();
    [[maybe_unused]] const ssize_t written = write(to, &pid, sizeof(pid));
}

TEST(EndAll, EndsEveryDescendantInTheGroupOrNot) {
    check::Children children;
    ASSERT_TRUE(children.ready()) << children.error();
    std::array<int, 2> ids{};
    ASSERT_EQ(pipe(ids.data()), 0);
    // One in a session of its own whose parent has ended, and one in a process group of its own
    // under a parent that lives on.
    if (fork() == 0) {
        setsid();
        if (fork() == 0) {
            writeId(ids[1]);
            for (;;) {
                pause();
            }
        }
        _exit(0);
    }
    if (fork() == 0) {
        if (fork() == 0) {
            setpgid(0, 0);
            writeId(ids[1]);
            for (;;) {
                pause();
            }
        }
        writeId(ids[1]);
        for (;;) {
            pause();
        }
    }
    std::vector<pid_t> descendants;
    for (int i = 0; i < 3; ++i) {
        descendants.push_back(readId(ids[0]));
    }
    close(ids[0]);
    close(ids[1]);
    children.endAll();
    for (const pid_t pid : descendants) {
        ASSERT_GT(pid, 0);
        // Ended, and reaped by the checker, their parent or subreaper.
        EXPECT_EQ(kill(pid, 0), -1) << pid;
        EXPECT_EQ(errno, ESRCH) << pid;
        kill(pid, SIGKILL);
    }
}

TEST(RunQueueWait, IsNotKnownForAProcessThatIsGone) {
    const check::Children children;
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(children.scheduling(static_cast<check::ChildId>(child)));
}

} // namespace
