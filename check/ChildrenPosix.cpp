#include "Children.h"
#include "Descendants.h"
#include "Tasks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace check {

namespace {

// What the signal handler needs, readable from it.
std::atomic<pid_t> groupToKill{-1};
std::atomic<pid_t> owner{0}; // children inherit the handler until they reset it
static_assert(std::atomic<pid_t>::is_always_lock_free);

std::array<bool, NSIG> installed{};

// The signals whose default action ends the process, whether sent (SIGINT, SIGUSR1, SIGALRM,
// SIGPIPE, the real-time ones...) or a fault of the checker's own: every descendant ends first.
bool endsTheProcess(int signal) noexcept {
    switch (signal) {
    case SIGKILL: // cannot be caught
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
        return false;
    default:
        return true;
    }
}

void setDefault(int signal) noexcept {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

extern "C" void endDescendantsAndDie(int signal) {
    if (getpid() == owner.load()) {
        // The group at once, then whatever left it.
        if (const pid_t group = groupToKill.load(); group > 0) {
            kill(-group, SIGKILL);
        }
        killDescendants();
    }
    // Then the signal does what it would have done: it is blocked until this returns.
    setDefault(signal);
    raise(signal);
}

// Only signals left at their default: one that we were started to ignore (nohup) stays
// ignored, and one that something else handles stays its own.
void installHandlers() noexcept {
    struct sigaction action {};
    action.sa_handler = endDescendantsAndDie;
    sigfillset(&action.sa_mask); // one at a time
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction before {};
        if (!endsTheProcess(signal) || sigaction(signal, nullptr, &before) != 0 ||
            (before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) {
            continue;
        }
        installed[static_cast<std::size_t>(signal)] = sigaction(signal, &action, nullptr) == 0;
    }
}

void restoreHandlers() noexcept {
    for (int signal = 1; signal < NSIG; ++signal) {
        if (installed[static_cast<std::size_t>(signal)]) {
            setDefault(signal);
            installed[static_cast<std::size_t>(signal)] = false;
        }
    }
}

// In a child: the signals act as they would in any process, and it ends with its parent.
void becomeChild(pid_t parent) noexcept {
    restoreHandlers();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(125);
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// The process that holds the group open. It waits for nothing but the checker's end, however
// the checker ends (SIGKILL too), and then kills the group, itself with it, so that what the
// children started in it does not outlive the checker.
[[noreturn]] void holdGroup(pid_t parent) noexcept {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == parent) {
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGTERM);
        int got = 0;
        while (sigwait(&ending, &got) != 0) {
        }
    }
    kill(0, SIGKILL);
    _exit(0);
}

} // namespace

struct Children::Platform {
    pid_t group = -1; // the id of the group, and of the process that holds it open
    int outputRead = -1;
    int outputWrite = -1;
};

SharedMemory::SharedMemory(std::size_t bytes) : size_(bytes) {
    // Anonymous and shared: a fork keeps it at the same address.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<std::byte*>(memory);
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : data_(other.data_), size_(other.size_), handle_(other.handle_) {
    other.data_ = nullptr;
}

SharedMemory::~SharedMemory() {
    if (data_ != nullptr) {
        munmap(data_, size_);
    }
}

std::string SharedMemory::name() const {
    return {};
}

std::optional<SharedMemory> SharedMemory::inherited(const std::string& /*name*/) {
    return std::nullopt;
}

std::string describeCrash(std::int32_t code) {
    const char* name = strsignal(code);
    return "signal " + std::to_string(code) + " (" + (name != nullptr ? name : "unknown signal") +
           ")";
}

const char* crashKey() noexcept {
    return "signal";
}

std::optional<std::string> crashCodeText(std::int32_t /*code*/) {
    return std::nullopt;
}

std::vector<std::string> programArguments(int argc, char** argv) {
    return {argv + std::min(argc, 1), argv + argc};
}

std::optional<ChildStart> childStart(const std::vector<std::string>& /*arguments*/) {
    return std::nullopt;
}

// A fork ends in Children::start, as this does.
void endChild(int status) noexcept {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

bool standardStreamsReady() noexcept {
    const auto isOpen = [](int descriptor) { return fcntl(descriptor, F_GETFD) != -1; };
    if (!isOpen(STDOUT_FILENO)) {
        return false;
    }
    for (const int descriptor : {STDIN_FILENO, STDERR_FILENO}) {
        if (!isOpen(descriptor)) {
            open("/dev/null", O_RDWR);
        }
    }
    return true;
}

unsigned processorsAvailable() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

Children::Children() : platform_(std::make_unique<Platform>()) {
    Platform& p = *platform_;
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t parent = getpid();
    std::fflush(stdout);
    std::fflush(stderr);
    // A process that does nothing but keep the group alive, so that a child started after all
    // the others have ended can still join it.
    const pid_t holder = fork();
    if (holder < 0) {
        error_ = std::string("cannot start a process: ") + std::strerror(errno);
        return;
    }
    if (holder == 0) {
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDWR);
        for (int descriptor = 0; descriptor < 3; ++descriptor) {
            dup2(null, descriptor);
        }
        holdGroup(parent);
    }
    setpgid(holder, holder);
    p.group = holder;
    owner.store(parent);
    groupToKill.store(p.group);
    installHandlers();

    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        error_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }
    p.outputRead = ends[0];
    p.outputWrite = ends[1];
    fcntl(p.outputRead, F_SETFL, fcntl(p.outputRead, F_GETFL) | O_NONBLOCK);
}

Children::~Children() {
    endAll();
    restoreHandlers();
    if (platform_->outputRead >= 0) {
        close(platform_->outputRead);
    }
    if (platform_->outputWrite >= 0) {
        close(platform_->outputWrite);
    }
}

bool Children::ready() const noexcept {
    return platform_->group > 0 && platform_->outputRead >= 0;
}

std::optional<ChildId> Children::start(const Options& options, SharedMemory& memory,
                                       const ChildTask& task) {
    Platform& p = *platform_;
    const pid_t parent = getpid();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, p.group);
        dup2(p.outputWrite, STDOUT_FILENO);
        dup2(p.outputWrite, STDERR_FILENO);
        close(p.outputRead);
        close(p.outputWrite);
        becomeChild(parent);
        const int status = runChild(options, memory, task);
        // What the libraries wrote and is still buffered goes out.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(status);
    }
    if (pid < 0) {
        error_ = std::string("cannot start a process: ") + std::strerror(errno);
        return std::nullopt;
    }
    // Also here, so that the child is in the group whichever of the two runs first.
    setpgid(pid, p.group);
    return static_cast<ChildId>(pid);
}

std::optional<std::pair<ChildId, End>> Children::ended() {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) {
        return std::nullopt;
    }
    const End end = WIFSIGNALED(status) ? End{Ending::crashed, WTERMSIG(status)}
                                        : End{Ending::ended, WEXITSTATUS(status)};
    return std::pair{static_cast<ChildId>(pid), end};
}

void Children::kill(ChildId child) noexcept {
    ::kill(static_cast<pid_t>(child), SIGKILL);
}

// The first two numbers of /proc/<pid>/schedstat: nanoseconds on a processor, and on a run
// queue, ready but not running (a process asleep or stopped is on none); and the state in
// /proc/<pid>/stat, after the name in parentheses, which may hold any character.
std::optional<Children::Scheduling> Children::scheduling(ChildId child) const noexcept {
    const auto readText = [child](const char* name, std::array<char, 512>& text) {
        std::array<char, 48> path{};
        std::snprintf(path.data(), path.size(), "/proc/%llu/%s",
                      static_cast<unsigned long long>(child), name);
        const int file = open(path.data(), O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            return false;
        }
        const ssize_t size = read(file, text.data(), text.size() - 1);
        close(file);
        return size > 0;
    };
    std::array<char, 512> text{};
    if (!readText("schedstat", text)) {
        return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long long ran = std::strtoull(text.data(), &end, 10);
    const char* waitedText = end;
    const unsigned long long waited = std::strtoull(waitedText, &end, 10);
    if (end == waitedText) {
        return std::nullopt;
    }
    text = {};
    if (!readText("stat", text)) {
        return std::nullopt;
    }
    const char* name = std::strrchr(text.data(), ')');
    if (name == nullptr || name[1] != ' ') {
        return std::nullopt;
    }
    using Rep = std::chrono::nanoseconds::rep;
    return Scheduling{std::chrono::nanoseconds(static_cast<Rep>(ran)),
                      std::chrono::nanoseconds(static_cast<Rep>(waited)), name[2] == 'R'};
}

void Children::readOutput(std::chrono::milliseconds time) noexcept {
    if (platform_->outputRead < 0) {
        return;
    }
    pollfd ready{platform_->outputRead, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(time.count())) <= 0) {
        return;
    }
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t got = read(platform_->outputRead, buffer.data(), buffer.size());
        if (got > 0) {
            take(buffer.data(), static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void Children::endAll() noexcept {
    Platform& p = *platform_;
    if (p.group <= 0) {
        return;
    }
    // Not a signal's handler in the middle of this: it does the same.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    ::kill(-p.group, SIGKILL);
    // Whatever left the group too, and what the children left behind, which came to us.
    killDescendants();
    readOutput(std::chrono::milliseconds(0));
    groupToKill.store(-1);
    p.group = -1;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

} // namespace check
