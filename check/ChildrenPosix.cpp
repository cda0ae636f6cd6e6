#include "Children.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace check {

namespace {

// Enough of a first line to know the library by it.
constexpr std::size_t firstLineKept = 200;

// How long the end waits for the killed processes to be gone.
constexpr auto reapTime = std::chrono::milliseconds(200);

constexpr std::array<int, 3> endings = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, readable from it.
std::atomic<pid_t> groupToKill{-1};
std::atomic<pid_t> owner{0}; // children inherit the handler until they reset it
static_assert(std::atomic<pid_t>::is_always_lock_free);

std::array<struct sigaction, endings.size()> previous{};
std::array<bool, endings.size()> installed{};

extern "C" void killGroupAndEnd(int signal) {
    const pid_t group = groupToKill.load();
    if (group > 0 && getpid() == owner.load()) {
        kill(-group, SIGKILL);
    }
    for (std::size_t i = 0; i < endings.size(); ++i) {
        if (endings[i] == signal && previous[i].sa_handler != SIG_DFL &&
            previous[i].sa_handler != SIG_IGN) {
            // Whoever was there before ends the process in its own way.
            previous[i].sa_handler(signal);
            return;
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installHandlers() noexcept {
    struct sigaction action {};
    action.sa_handler = killGroupAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < endings.size(); ++i) {
        struct sigaction before {};
        sigaction(endings[i], nullptr, &before);
        // A signal that we were started to ignore (nohup) stays ignored.
        if (before.sa_handler == SIG_IGN) {
            continue;
        }
        previous[i] = before;
        installed[i] = sigaction(endings[i], &action, nullptr) == 0;
    }
}

void restoreHandlers() noexcept {
    for (std::size_t i = 0; i < endings.size(); ++i) {
        if (installed[i]) {
            sigaction(endings[i], &previous[i], nullptr);
            installed[i] = false;
        }
    }
}

// In a child: the signals act as they would in any process, and it ends with its parent.
void becomeChild(pid_t parent) noexcept {
    for (const int signal : endings) {
        std::signal(signal, SIG_DFL);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(125);
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

} // namespace

Children::Children() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t parent = getpid();
    std::fflush(stdout);
    std::fflush(stderr);
    // A process that does nothing but keep the group alive, so that a child started after all
    // the others have ended can still join it.
    const pid_t holder = fork();
    if (holder < 0) {
        return;
    }
    if (holder == 0) {
        setpgid(0, 0);
        becomeChild(parent);
        const int null = open("/dev/null", O_RDWR);
        for (int descriptor = 0; descriptor < 3; ++descriptor) {
            dup2(null, descriptor);
        }
        for (;;) {
            pause();
        }
    }
    setpgid(holder, holder);
    group_ = holder;
    owner.store(parent);
    groupToKill.store(group_);
    installHandlers();

    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        return;
    }
    outputRead_ = ends[0];
    outputWrite_ = ends[1];
    fcntl(outputRead_, F_SETFL, fcntl(outputRead_, F_GETFL) | O_NONBLOCK);
}

Children::~Children() {
    endAll();
    restoreHandlers();
    if (outputRead_ >= 0) {
        close(outputRead_);
    }
    if (outputWrite_ >= 0) {
        close(outputWrite_);
    }
}

pid_t Children::start() {
    const pid_t parent = getpid();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, group_);
        dup2(outputWrite_, STDOUT_FILENO);
        dup2(outputWrite_, STDERR_FILENO);
        close(outputRead_);
        close(outputWrite_);
        becomeChild(parent);
        return 0;
    }
    if (pid > 0) {
        // Also here, so that the child is in the group whichever of the two runs first.
        setpgid(pid, group_);
    }
    return pid;
}

void Children::readOutput(std::chrono::milliseconds time) noexcept {
    if (outputRead_ < 0) {
        return;
    }
    pollfd ready{outputRead_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(time.count())) <= 0) {
        return;
    }
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = read(outputRead_, buffer.data(), buffer.size());
        if (got > 0) {
            take(buffer.data(), static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void Children::take(const char* bytes, std::size_t size) {
    output_.bytes += size;
    for (std::size_t i = 0; i < size && !lineComplete_; ++i) {
        if (bytes[i] == '\n' || output_.firstLine.size() >= firstLineKept) {
            lineComplete_ = true;
        } else {
            output_.firstLine += bytes[i];
        }
    }
}

void Children::endAll() noexcept {
    if (group_ <= 0) {
        return;
    }
    kill(-group_, SIGKILL);
    readOutput(std::chrono::milliseconds(0));
    // What the children left behind came to us: reaped here as it dies, unless something
    // that left the group lives on.
    const auto deadline = std::chrono::steady_clock::now() + reapTime;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t pid = waitpid(-1, nullptr, WNOHANG);
        if (pid < 0 && errno != EINTR) {
            break;
        }
        if (pid == 0) {
            usleep(1000);
        }
    }
    groupToKill.store(-1);
    group_ = -1;
}

} // namespace check
