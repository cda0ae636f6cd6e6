#include "ChildProcess.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// What the child tells the test through its report pipe when a step before exec fails; the pipe
// closes unwritten when exec succeeds.
struct Report {
    NotStarted::Step step;
    int error;
};

std::string reasonOf(const Report& report, const Start& start) {
    const std::string why = std::strerror(report.error);
    switch (report.step) {
    case NotStarted::Step::setup:
        return "cannot set up its process group or standard streams: " + why;
    case NotStarted::Step::folder:
        return "cannot change to " + start.folder.string() + ": " + why;
    case NotStarted::Step::privileges:
        return "root here cannot give up reading every file: " + why;
    case NotStarted::Step::program:
        return "cannot start " + start.executable + ": " + why;
    }
    return why;
}

// `descriptor` moved above the standard streams if it is one of them, so that setting up one
// stream cannot overwrite another's source; close-on-exec either way.
int aboveStandard(int descriptor) {
    if (descriptor < 0 || descriptor > STDERR_FILENO) {
        return descriptor;
    }
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(descriptor);
    return moved;
}

void closeIfOpen(int& descriptor) noexcept {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
}

// The descriptors of one stream: what the test reads (-1 for nothing) and what the child gets
// (-1 for none).
struct Ends {
    int read = -1;
    int child = -1;
};

// Makes the ends of `stream`, except a terminal's; false with errno set when it cannot.
bool makeEnds(Stream stream, Ends& ends) {
    std::array<int, 2> pipe{-1, -1};
    switch (stream) {
    case Stream::pipe:
    case Stream::readerGone:
        if (pipe2(pipe.data(), O_CLOEXEC) != 0) {
            return false;
        }
        ends.read = aboveStandard(pipe[0]);
        ends.child = aboveStandard(pipe[1]);
        if (stream == Stream::readerGone) {
            closeIfOpen(ends.read);
        }
        return ends.child >= 0 && (stream != Stream::pipe || ends.read >= 0);
    case Stream::full:
    case Stream::discarded:
        ends.child = aboveStandard(
            open(stream == Stream::full ? "/dev/full" : "/dev/null", O_WRONLY | O_CLOEXEC));
        return ends.child >= 0;
    case Stream::closed:
    case Stream::terminal:
        return true;
    }
    return true;
}

// Makes a terminal for the terminal streams among `out` and `err`: one for both, which the
// test reads as output.
bool makeTerminal(const Start& start, Ends& out, Ends& err) {
    if (start.out != Stream::terminal && start.err != Stream::terminal) {
        return true;
    }
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        return false;
    }
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    master = aboveStandard(master);
    slave = aboveStandard(slave);
    if (start.out == Stream::terminal) {
        out = {master, slave};
        if (start.err == Stream::terminal) {
            err.child = slave; // the same descriptors: closed once, through `out`
        }
    } else {
        err = {master, slave};
    }
    return master >= 0 && slave >= 0;
}

// Run by root, gives up what lets it read and search every file, for the programs it starts
// from now on (capabilities of the bounding set); false when it cannot.
bool withoutReadingEveryFile() noexcept {
    return geteuid() != 0 || (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
                              prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0);
}

// Every descriptor above the standard streams closes as the child becomes the program.
void othersCloseOnExec() noexcept {
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
    rlimit limit{};
    const rlim_t last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : rlim_t{1} << 20;
    for (rlim_t descriptor = STDERR_FILENO + 1; descriptor < last; ++descriptor) {
        fcntl(static_cast<int>(descriptor), F_SETFD, FD_CLOEXEC);
    }
}

// Puts `from` on the standard stream `to`, or closes `to` for no descriptor.
bool place(int from, int to) noexcept {
    if (from < 0) {
        close(to);
        return true;
    }
    return dup2(from, to) == to;
}

// In the child, between fork and exec: nothing here allocates. Tells the test of a step that
// fails and ends.
[[noreturn]] void becomeProgram(const Start& start, const Ends& out, const Ends& err, int report,
                                pid_t parent, char* const* argv, char* const* envp) noexcept {
    const auto fail = [report](NotStarted::Step step) {
        const Report told{step, errno};
        [[maybe_unused]] const ssize_t written = write(report, &told, sizeof(told));
        _exit(127);
    };
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(127); // the test has gone already
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const bool oneTerminal = start.out == Stream::terminal && start.err == Stream::terminal;
    if (oneTerminal) {
        if (setsid() < 0 || ioctl(out.child, TIOCSCTTY, 0) != 0 ||
            dup2(out.child, STDIN_FILENO) != STDIN_FILENO) {
            fail(NotStarted::Step::setup);
        }
    } else if (setpgid(0, 0) != 0) {
        fail(NotStarted::Step::setup);
    }
    if (!place(out.child, STDOUT_FILENO) || !place(err.child, STDERR_FILENO)) {
        fail(NotStarted::Step::setup);
    }
    if (!start.folder.empty() && chdir(start.folder.c_str()) != 0) {
        fail(NotStarted::Step::folder);
    }
    if (start.unprivileged && !withoutReadingEveryFile()) {
        fail(NotStarted::Step::privileges);
    }
    othersCloseOnExec();
    execve(start.executable.c_str(), argv, envp);
    fail(NotStarted::Step::program);
    _exit(127);
}

std::vector<std::string> environmentOf(const Environment& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!changes.contains(std::string(text.substr(0, text.find('='))))) {
            entries.emplace_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            entries.push_back(name + "=" + *value);
        }
    }
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Child::Child(const Start& start)
    : started_(std::chrono::steady_clock::now()), deadline_(started_ + start.limit) {
    std::vector<std::string> arguments{start.executable};
    arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> environment = environmentOf(start.environment);
    const std::vector<char*> argv = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(environment);

    Ends out;
    Ends err;
    std::array<int, 2> report{-1, -1};
    const auto closeAll = [&] {
        closeIfOpen(out.child);
        if (start.err != Stream::terminal || start.out != Stream::terminal) {
            closeIfOpen(err.child);
        }
        closeIfOpen(report[0]);
        closeIfOpen(report[1]);
    };
    const auto setupFailed = [&](const char* what) {
        ended_.notStarted =
            NotStarted{NotStarted::Step::setup, std::string(what) + ": " + std::strerror(errno)};
        closeAll();
        closeIfOpen(out.read);
        closeIfOpen(err.read);
    };
    if (!makeEnds(start.out, out) || !makeEnds(start.err, err) || !makeTerminal(start, out, err)) {
        setupFailed("cannot make the child's standard streams");
        return;
    }
    if (pipe2(report.data(), O_CLOEXEC) != 0) {
        setupFailed("cannot make a pipe");
        return;
    }
    report[0] = aboveStandard(report[0]);
    report[1] = aboveStandard(report[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        setupFailed("cannot start a process");
        return;
    }
    if (pid == 0) {
        becomeProgram(start, out, err, report[1], parent, argv.data(), envp.data());
    }
    pid_ = pid;
    out_ = out.read;
    err_ = err.read;
    const int reportRead = report[0];
    report[0] = -1;
    closeAll(); // the test keeps no end that the child writes to
    // Until exec closes the report pipe: by then the child has its group and its streams.
    Report told{};
    ssize_t got = 0;
    while ((got = read(reportRead, &told, sizeof(told))) < 0 && errno == EINTR) {
    }
    close(reportRead);
    if (got == sizeof(told)) {
        ended_.notStarted = NotStarted{told.step, reasonOf(told, start)};
    }
}

Child::~Child() {
    if (pid_ > 0 && !reaped_) {
        killGroup();
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    closeStreams();
}

void Child::signal(int signal) const noexcept {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, signal);
    }
}

void Child::killGroup() const noexcept {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL); // should it have left the group
}

void Child::closeStreams() noexcept {
    closeIfOpen(out_);
    closeIfOpen(err_);
}

Ended Child::finish(const std::function<void(const Ended&)>& afterRead) {
    if (pid_ <= 0 || reaped_) {
        return ended_;
    }
    // Never before the limit: the time to wait is rounded up.
    const auto left = [this] {
        return std::chrono::ceil<std::chrono::milliseconds>(deadline_ -
                                                            std::chrono::steady_clock::now())
            .count();
    };
    const auto timeOut = [this] {
        ended_.timedOut = true;
        killGroup();
    };
    std::array<pollfd, 2> streams{pollfd{out_, POLLIN, 0}, pollfd{err_, POLLIN, 0}};
    std::array<std::string*, 2> into{&ended_.out, &ended_.err};
    std::array<char, 65536> buffer{};
    while (!ended_.timedOut && (streams[0].fd >= 0 || streams[1].fd >= 0)) {
        if (left() <= 0) {
            timeOut();
            break;
        }
        if (poll(streams.data(), streams.size(), static_cast<int>(left())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) {
                continue;
            }
            const ssize_t got = read(streams[i].fd, buffer.data(), buffer.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (got <= 0) { // a terminal answers EIO once the child's side has closed
                close(streams[i].fd);
                streams[i].fd = -1;
            } else {
                into[i]->append(buffer.data(), static_cast<std::size_t>(got));
            }
        }
        if (afterRead) {
            afterRead(ended_);
        }
    }
    for (pollfd& stream : streams) {
        if (stream.fd >= 0) {
            close(stream.fd);
        }
    }
    out_ = -1;
    err_ = -1;
    // Its streams have closed, yet it may still run: waited for until the limit too.
    int status = 0;
    for (;;) {
        const pid_t got = waitpid(pid_, &status, ended_.timedOut ? 0 : WNOHANG);
        if (got == pid_) {
            break;
        }
        if (got < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (got == 0) {
            if (left() <= 0) {
                timeOut();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }
    reaped_ = true;
    if (status != -1 && WIFSIGNALED(status)) {
        ended_.signal = WTERMSIG(status);
        ended_.status = 128 + ended_.signal;
    } else if (status != -1) {
        ended_.status = WEXITSTATUS(status);
    }
    ended_.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return ended_;
}

Ended runToEnd(const Start& start) {
    return Child(start).finish();
}

} // namespace testsupport
