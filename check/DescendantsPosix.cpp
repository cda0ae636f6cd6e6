#include "Descendants.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace check {

namespace {

struct Process {
    pid_t pid = 0;
    pid_t parent = 0; // noParent once counted among the descendants
};
constexpr pid_t noParent = -1;

// Enough for the processes of a busy machine in one look at /proc, and for this one's
// descendants; any more are found in a later round, once those seen are gone. In static
// storage, as a signal handler has no heap.
constexpr std::size_t processesSeen = std::size_t{1} << 15U;
constexpr std::size_t descendantsKept = std::size_t{1} << 12U;
std::array<Process, processesSeen> processes;
std::array<pid_t, descendantsKept> descendants;

// A process that does not die of SIGKILL waits in the kernel for something (a disk, a network
// file system); it is left to itself after this long.
constexpr std::time_t patienceSeconds = 10;
constexpr long roundPause = 1'000'000; // nanoseconds between rounds

// What getdents64 gives for each entry of a folder, up to its name, which follows.
struct EntryHead {
    std::uint64_t inode;
    std::int64_t next;
    unsigned short length;
    unsigned char type;
};
constexpr std::size_t nameAt = offsetof(EntryHead, type) + sizeof(EntryHead::type);

// The number that the whole text writes in decimal, or -1.
pid_t numberOf(const char* text) noexcept {
    if (*text == '\0') {
        return -1;
    }
    long value = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9' || value > 100'000'000) {
            return -1;
        }
        value = value * 10 + (*text - '0');
    }
    return static_cast<pid_t>(value);
}

// The parent of a process, from /proc/<pid>/stat: the field after the state, which follows the
// name in parentheses (a name may hold any character, parentheses too); -1 when it is gone.
pid_t parentOf(pid_t pid) noexcept {
    // "/proc/" and the number's digits, written backwards first.
    std::array<char, 32> path{'/', 'p', 'r', 'o', 'c', '/'};
    std::array<char, 12> digits{};
    std::size_t count = 0;
    for (auto value = static_cast<unsigned>(pid); count == 0 || value != 0; value /= 10) {
        digits[count++] = static_cast<char>('0' + value % 10);
    }
    std::size_t at = 6;
    while (count > 0) {
        path[at++] = digits[--count];
    }
    std::memcpy(path.data() + at, "/stat", sizeof("/stat"));

    const int file = open(path.data(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    std::array<char, 256> text{};
    const ssize_t size = read(file, text.data(), text.size() - 1);
    close(file);
    if (size <= 0) {
        return -1;
    }
    const char* end = nullptr;
    for (ssize_t i = 0; i < size; ++i) {
        if (text[static_cast<std::size_t>(i)] == ')') {
            end = &text[static_cast<std::size_t>(i)];
        }
    }
    if (end == nullptr || end[1] != ' ' || end[2] == '\0' || end[3] != ' ') {
        return -1;
    }
    long parent = 0;
    const char* digit = end + 4;
    for (; *digit >= '0' && *digit <= '9'; ++digit) {
        parent = parent * 10 + (*digit - '0');
    }
    return digit == end + 4 ? -1 : static_cast<pid_t>(parent);
}

// Every process but this one, with its parent; how many were seen.
std::size_t readProcesses(pid_t self) noexcept {
    const int folder = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return 0;
    }
    std::size_t seen = 0;
    alignas(EntryHead) std::array<char, 8192> entries{};
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, entries.data(), entries.size());
        if (got <= 0) {
            break;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            unsigned short length = 0;
            std::memcpy(&length, entries.data() + at + offsetof(EntryHead, length), sizeof(length));
            const pid_t pid = numberOf(entries.data() + at + nameAt);
            if (pid > 0 && pid != self && seen < processes.size()) {
                if (const pid_t parent = parentOf(pid); parent >= 0) {
                    processes[seen++] = Process{pid, parent};
                }
            }
            at += length != 0 ? length : entries.size();
        }
    }
    close(folder);
    return seen;
}

bool isDescendant(pid_t pid, pid_t self, std::size_t count) noexcept {
    if (pid == self) {
        return true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (descendants[i] == pid) {
            return true;
        }
    }
    return false;
}

// Kills a process seen among the descendants, by a handle to the process itself once it is
// known to be one still: its number may have gone to another process since the look.
void killDescendant(pid_t pid, pid_t self, std::size_t count) noexcept {
    const auto handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0) {
        if (errno == ENOSYS) {
            kill(pid, SIGKILL); // a kernel before 5.3: by number
        }
        return;
    }
    if (isDescendant(parentOf(pid), self, count)) {
        syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
    }
    close(handle);
}

// Kills the descendants that one look at /proc finds; how many there were.
std::size_t killRound(pid_t self) noexcept {
    const std::size_t seen = readProcesses(self);
    std::size_t count = 0;
    // A process's parent may come after it in /proc: look again until no more are found.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t i = 0; i < seen && count < descendants.size(); ++i) {
            Process& process = processes[i];
            if (process.parent != noParent && isDescendant(process.parent, self, count)) {
                descendants[count++] = process.pid;
                process.parent = noParent;
                grew = true;
            }
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        killDescendant(descendants[i], self, count);
    }
    return count;
}

// Reaps the children that have ended; false once there are none at all. With none, there are
// no descendants either: as the subreaper, this process inherits any whose parent ends.
bool childrenLeft() noexcept {
    for (;;) {
        const pid_t pid = waitpid(-1, nullptr, WNOHANG);
        if (pid > 0 || (pid < 0 && errno == EINTR)) {
            continue;
        }
        return pid == 0 || errno != ECHILD;
    }
}

} // namespace

void killDescendants() noexcept {
    const int savedErrno = errno;
    const pid_t self = getpid();
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const std::size_t found = killRound(self);
        if (!childrenLeft() && found == 0) {
            break;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= patienceSeconds) {
            break;
        }
        const timespec pause{0, roundPause};
        nanosleep(&pause, nullptr);
    }
    errno = savedErrno;
}

} // namespace check
