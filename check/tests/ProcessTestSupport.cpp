// Running quarnel-check as a process for the process tests: through pipes, on a terminal, or
// with only standard error on one, each bounded in time.
#include "ProcessTestSupport.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace processtest {

namespace {

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

const std::string checker = fromEnvironment("QUARNEL_CHECK");
const std::string referenceFolder = fromEnvironment("REFERENCE_FOLDER");
const std::string fixtureFolder = fromEnvironment("FIXTURE_FOLDER");

std::string referenceQuarnel() {
    return referenceFolder + "/libquarnel.so";
}
std::string referenceTlbinf32() {
    return referenceFolder + "/libTLBINF32.so";
}
std::string fixture(const std::string& folder, const std::string& file) {
    return fixtureFolder + "/" + folder + "/" + file;
}

namespace {

// No run of the checker may take longer: it is killed and the test fails.
constexpr auto runLimit = std::chrono::seconds(120);

} // namespace

[[noreturn]] void execChecker(const std::vector<std::string>& arguments,
                              const Environment& environment) {
    // The search path of the test's own environment must not choose the library.
    unsetenv("LD_LIBRARY_PATH");
    for (const auto& [name, value] : environment) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(checker.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(checker.c_str(), argv.data());
    _exit(127);
}

int exitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads the checker's standard output and error into `result` until both are closed, calling
// `afterRead` after each read, then waits for it to end. A checker still running, or whose
// output is still open, after runLimit is killed, and the test fails.
void collect(pid_t pid, int out, int err, Finished& result,
             const std::function<void()>& afterRead = {}) {
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + runLimit;
    std::array<pollfd, 2> fds = {pollfd{out, POLLIN, 0}, pollfd{err, POLLIN, 0}};
    std::array<std::string*, 2> into = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "quarnel-check still running, or its output still open, after "
                          << runLimit.count() << " s";
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            std::array<char, 4096> buffer{};
            const ssize_t got = read(fds[i].fd, buffer.data(), buffer.size());
            if (got <= 0) { // EIO from a terminal once the child has closed it
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                into[i]->append(buffer.data(), static_cast<std::size_t>(got));
            }
        }
        if (afterRead) {
            afterRead();
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    result.status = exitStatus(pid);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// stdout and stderr through pipes, as in a script, read until both are closed (as a reader
// such as `tail` waits).
Finished run(const std::vector<std::string>& arguments, const Environment& environment,
             Output output) {
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (pipe(out.data()) != 0 || pipe(err.data()) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        if (output == Output::full) {
            dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
        } else if (output == Output::closed) {
            close(STDOUT_FILENO);
        } else if (std::array<int, 2> gone{};
                   output == Output::readerGone && pipe(gone.data()) == 0) {
            dup2(gone[1], STDOUT_FILENO);
            close(gone[0]);
            close(gone[1]);
        }
        execChecker(arguments, environment);
    }
    close(out[1]);
    close(err[1]);
    Finished result;
    collect(pid, out[0], err[0], result);
    return result;
}

// stdout and stderr on a terminal, as a person at a shell sees them.
Finished runOnTerminal(const std::vector<std::string>& arguments) {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execChecker(arguments, {});
    }
    Finished result;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = read(master, buffer.data(), buffer.size());
        if (got <= 0) {
            break; // EIO once the child has closed the terminal
        }
        result.out.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(master);
    result.status = exitStatus(pid);
    return result;
}

// Standard error on a terminal and standard output into a pipe, as in `quarnel-check --json >
// file` at a shell. With a `signal`, the checker gets it once it has drawn its bar. Ends within
// a bounded time: a checker still running after it is killed.
Finished runWithTerminalError(const std::vector<std::string>& arguments,
                              const Environment& environment, int signal) {
    int master = -1;
    int slave = -1;
    std::array<int, 2> out{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(out.data()) != 0) {
        ADD_FAILURE() << "openpty or pipe failed";
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(slave, STDERR_FILENO);
        close(out[0]);
        close(master);
        close(slave);
        execChecker(arguments, environment);
    }
    close(out[1]);
    close(slave);
    Finished result;
    bool signalled = false;
    collect(pid, out[0], master, result, [&] {
        if (signal != 0 && !signalled && result.err.find("\r[") != std::string::npos) {
            kill(pid, signal);
            signalled = true;
            result.signalledAt = result.err.size();
        }
    });
    return result;
}

std::vector<std::string> against(const std::string& quarnel, const std::string& tlbinf32,
                                 const std::string& range, std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--quarnel", quarnel, "--tlbinf32", tlbinf32,
                                          "--range",   range,   "--jobs",     "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The row of a function in a table of the text report.
Row rowOf(const std::string& out, const std::string& function) {
    const std::regex counted("^" + function + " +([0-9]+) +([0-9]+)(?: +([0-9]+))?$");
    const std::regex missing("^" + function + " +missing ");
    Row row;
    std::size_t begin = 0;
    while (begin < out.size()) {
        std::size_t end = out.find('\n', begin);
        end = end == std::string::npos ? out.size() : end;
        const std::string line = out.substr(begin, end - begin);
        std::smatch match;
        if (std::regex_match(line, match, counted)) {
            row = {true, false, std::stoull(match[1]), std::stoull(match[2]),
                   match[3].matched ? std::stoull(match[3]) : 0};
        } else if (std::regex_search(line, missing)) {
            row = {true, true, 0, 0};
        }
        begin = end + 1;
    }
    return row;
}

const std::vector<std::string> functions = {"Byte0",          "Byte1",      "Byte2",  "Byte3",
                                            "DwordFromBytes", "ParseDword", "loword", "hiword",
                                            "lobyte",         "hibyte"};

std::string sha256sum(const std::string& path) {
    const std::string command = "sha256sum '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 65> digest{};
    const std::size_t got = pipe != nullptr ? std::fread(digest.data(), 1, 64, pipe) : 0;
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return std::string(digest.data(), got);
}

// This run's own folder for the files that tests write to be read back: runs side by side,
// of another build's tests too, never write into each other's (a library copied over one that
// a checker has loaded would change under it).
const std::string& runFolder() {
    static const TemporaryFolder folder;
    if (folder.path().empty()) {
        std::fputs("check_process_test: cannot make a temporary folder\n", stderr);
        std::abort();
    }
    return folder.path();
}

} // namespace processtest
