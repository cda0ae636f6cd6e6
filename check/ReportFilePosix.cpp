#include "ReportFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace check {

namespace {

// Beside the report, hidden and with a name of its own: "dir/.report.xml.1234-0.tmp".
std::string besideName(const std::string& path, unsigned attempt) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) +
           ".tmp";
}

// A new file, never one that is there already nor one a link points to.
int createBeside(const std::string& path, std::string& temporary) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = besideName(path, attempt);
        const int file =
            open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (file >= 0 || errno != EEXIST) {
            return file;
        }
    }
    return -1;
}

bool writeAll(int file, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(file, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string directoryProblem(const std::string& path) {
    struct stat status {};
    if (path.empty() || path.back() == '/' ||
        (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
        return std::strerror(EISDIR);
    }
    return {};
}

} // namespace

std::string reportFileProblem(const std::string& path) {
    if (std::string problem = directoryProblem(path); !problem.empty()) {
        return problem;
    }
    std::string temporary;
    const int file = createBeside(path, temporary);
    if (file < 0) {
        return std::strerror(errno);
    }
    close(file);
    unlink(temporary.c_str());
    return {};
}

std::string replaceReportFile(const std::string& path, const std::string& text) {
    if (std::string problem = directoryProblem(path); !problem.empty()) {
        return problem;
    }
    std::string temporary;
    const int file = createBeside(path, temporary);
    if (file < 0) {
        return std::strerror(errno);
    }
    // On the disk before it takes the name, so that not even a crash of the system leaves a
    // report there that is not whole.
    const bool written = writeAll(file, text) && fsync(file) == 0;
    const int error = errno;
    if (close(file) != 0 || !written) {
        unlink(temporary.c_str());
        return std::strerror(written ? errno : error);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        return std::strerror(renameError);
    }
    return {};
}

} // namespace check
