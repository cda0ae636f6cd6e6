// The child that the tests of ChildProcess start: it writes, waits or describes how it was
// started, as its first argument says.
//   write FIRST BYTES STATUS  BYTES of a pattern to FIRST (out or err), then to the other, in
//                             pieces of odd sizes; then ends with STATUS
//   ready                     "ready" on standard output, then waits to be ended
//   hold FILE                 starts a process that keeps both streams open and waits, writes
//                             its id to FILE, and ends
//   hang FILE                 writes its own id to FILE, closes both streams, and waits
//   describe FILE             writes "name: value" lines to FILE: what it holds open, where its
//                             streams go, its group, folder, core limit and some of its
//                             environment
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Byte i of what is written to standard output ('a'...) or error ('A'...).
char patternAt(bool output, std::size_t i) {
    return static_cast<char>((output ? 'a' : 'A') + static_cast<int>(i % 26));
}

bool writeAll(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = write(descriptor, bytes, size);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

int writePattern(bool outputFirst, std::size_t bytes, int status) {
    const std::array<std::size_t, 4> pieces{1, 4093, 7, 65537};
    for (const bool output : {outputFirst, !outputFirst}) {
        std::string text;
        for (std::size_t i = 0; i < bytes; ++i) {
            text += patternAt(output, i);
        }
        std::size_t done = 0;
        for (std::size_t piece = 0; done < bytes; ++piece) {
            const std::size_t size = std::min(pieces[piece % pieces.size()], bytes - done);
            if (!writeAll(output ? STDOUT_FILENO : STDERR_FILENO, text.data() + done, size)) {
                return 100;
            }
            done += size;
        }
    }
    return status;
}

[[noreturn]] void waitForever() {
    for (;;) {
        pause();
    }
}

void writeId(const char* file, pid_t pid) {
    std::ofstream(file) << pid << '\n';
}

std::string openDescriptors() {
    std::string list;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return "unknown";
    }
    std::vector<int> found;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder)) {
            found.push_back(std::atoi(entry->d_name));
        }
    }
    closedir(folder);
    std::sort(found.begin(), found.end());
    for (const int descriptor : found) {
        list += (list.empty() ? "" : " ") + std::to_string(descriptor);
    }
    return list;
}

// "closed", "terminal", "pipe", "pipe, reader gone", or the file it is open on.
std::string kindOf(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return "closed";
    }
    if (isatty(descriptor) != 0) {
        return "terminal";
    }
    if (S_ISFIFO(status.st_mode)) {
        pollfd end{descriptor, POLLOUT, 0};
        const bool gone = (fcntl(descriptor, F_GETFL) & O_ACCMODE) != O_RDONLY &&
                          poll(&end, 1, 0) == 1 && (end.revents & POLLERR) != 0;
        return gone ? "pipe, reader gone" : "pipe";
    }
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t size = readlink(link.c_str(), target.data(), target.size() - 1);
    return size > 0 ? std::string(target.data(), static_cast<std::size_t>(size)) : "unknown";
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

int describe(const char* file) {
    // All of it before the file is opened, which may take a closed stream's number.
    std::ostringstream out;
    out << "descriptors: " << openDescriptors() << '\n';
    out << "in: " << kindOf(STDIN_FILENO) << '\n';
    out << "out: " << kindOf(STDOUT_FILENO) << '\n';
    out << "err: " << kindOf(STDERR_FILENO) << '\n';
    out << "group leader: " << (getpgrp() == getpid() ? "yes" : "no") << '\n';
    out << "session leader: " << (getsid(0) == getpid() ? "yes" : "no") << '\n';
    std::array<char, 4096> folder{};
    out << "folder: " << (getcwd(folder.data(), folder.size()) != nullptr ? folder.data() : "?")
        << '\n';
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    out << "core: " << core.rlim_cur << '\n';
    for (const char* name : {"PROBE_SET", "PROBE_UNSET", "PROBE_KEPT"}) {
        out << "variable " << name << ": " << variable(name) << '\n';
    }
    if (const char* path = std::getenv("PROBE_READ")) {
        const int descriptor = open(path, O_RDONLY);
        out << "read: " << (descriptor >= 0 ? "yes" : std::strerror(errno)) << '\n';
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    std::ofstream written(file);
    written << out.str();
    return written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string what = arguments.empty() ? "" : arguments[0];
    if (what == "write" && arguments.size() == 4) {
        return writePattern(arguments[1] == "out", std::stoul(arguments[2]),
                            std::stoi(arguments[3]));
    }
    if (what == "ready") {
        writeAll(STDOUT_FILENO, "ready\n", 6);
        waitForever();
    }
    if (what == "hold" && arguments.size() == 2) {
        const pid_t holder = fork();
        if (holder == 0) {
            waitForever();
        }
        writeId(argv[2], holder);
        return 0;
    }
    if (what == "hang" && arguments.size() == 2) {
        writeId(argv[2], getpid());
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        waitForever();
    }
    if (what == "describe" && arguments.size() == 2) {
        return describe(argv[2]);
    }
    return 64;
}
