/*
 * Writes a report through a temporary file in the same folder, and can try beforehand whether that
 * would work. Both public functions widen the path, refuse one that names a directory and create
 * the temporary file; the trial then deletes it, while the real write fills it, commits it to
 * disk, closes it and moves it over the report. That order matters: the report's name is touched
 * last, so a failure before the move leaves the old report as it was.
 */
#include "ReportFile.h"
#include "Utf16Windows.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <system_error>
#include <windows.h>

namespace check {

namespace {

// Beside the report, with a name of its own: "dir\report.xml.1234-0.tmp".
std::wstring besideName(const std::wstring& path, unsigned attempt) {
    // The process id keeps runs at the same time apart, and the attempt number steps past files
    // left there under the same id.
    return path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) +
           L".tmp";
}

// A new file, never one that is there already.
int createBeside(const std::wstring& path, std::wstring& temporary) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = besideName(path, attempt);
        int file = -1;
        // _O_EXCL makes the open fail with EEXIST where a file is there already, which leads to
        // the next name. _O_BINARY keeps line feeds from being written as carriage return and line
        // feed.
        const errno_t error = _wsopen_s(&file, temporary.c_str(),
                                        _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                        _SH_DENYRW, _S_IREAD | _S_IWRITE);
        if (error == 0) {
            return file;
        }
        if (error != EEXIST) {
            // The callers take the reason from errno, so the returned code is put there.
            errno = error;
            return -1;
        }
    }
    return -1;
}

bool writeAll(int file, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // _write takes an unsigned count and returns an int, so a long text goes in pieces of at
        // most 1 MiB: 2.5 MiB takes three writes if each is complete.
        const std::size_t piece = std::min<std::size_t>(text.size() - done, 1U << 20U);
        const int written = _write(file, text.data() + done, static_cast<unsigned>(piece));
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string directoryProblem(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test
    // a report that does not exist yet would pass for a directory.
    if (path.empty() || path.back() == L'\\' || path.back() == L'/' ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        return std::strerror(EISDIR);
    }
    return {};
}

} // namespace

std::string reportFileProblem(const std::string& path) {
    const std::wstring wide = platform::wide(path);
    if (std::string problem = directoryProblem(wide); !problem.empty()) {
        return problem;
    }
    std::wstring temporary;
    const int file = createBeside(wide, temporary);
    if (file < 0) {
        return std::strerror(errno);
    }
    _close(file);
    _wunlink(temporary.c_str());
    return {};
}

std::string replaceReportFile(const std::string& path, const std::string& text) {
    const std::wstring wide = platform::wide(path);
    if (std::string problem = directoryProblem(wide); !problem.empty()) {
        return problem;
    }
    std::wstring temporary;
    const int file = createBeside(wide, temporary);
    if (file < 0) {
        return std::strerror(errno);
    }
    const bool written = writeAll(file, text) && _commit(file) == 0;
    // Kept before _close, which may set errno itself.
    const int error = errno;
    // _close stands first so that it runs even after a failed write; an open file could be neither
    // deleted nor moved here.
    if (_close(file) != 0 || !written) {
        _wunlink(temporary.c_str());
        return std::strerror(written ? errno : error);
    }
    if (MoveFileExW(temporary.c_str(), wide.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        // Read before _wunlink, whose own system calls may replace it.
        const DWORD moveError = GetLastError();
        _wunlink(temporary.c_str());
        return std::system_category().message(static_cast<int>(moveError));
    }
    return {};
}

} // namespace check
