#include "Terminal.h"
#include "Utf16Windows.h"

#include <algorithm>
#include <atomic>
#include <io.h>
#include <windows.h>

namespace check::terminal {

namespace {

std::atomic<HANDLE> barConsole{nullptr}; // while a bar is drawn on it
std::atomic<HANDLE> watchedConsole{nullptr};

BOOL WINAPI endLine(DWORD /*event*/) {
    if (HANDLE console = barConsole.load(); console != nullptr) {
        DWORD written = 0;
        WriteFile(console, "\n", 1, &written, nullptr);
    }
    // Not handled here: the system's own handler ends the process, as it would have.
    return FALSE;
}

HANDLE consoleOf(std::FILE* stream) noexcept {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Registered before the bar's handler, so called after it.
BOOL WINAPI endInterrupted(DWORD /*event*/) {
    TerminateProcess(GetCurrentProcess(), interruptedStatus);
    return TRUE;
}

} // namespace

void endOnInterrupt() noexcept {
    SetConsoleCtrlHandler(endInterrupted, TRUE);
}

bool drawsEscapes(std::FILE* stream) noexcept {
    HANDLE console = consoleOf(stream);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || GetConsoleMode(console, &mode) == 0) {
        return false; // a pipe or a file
    }
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void watch(std::FILE* stream) noexcept {
    watchedConsole.store(consoleOf(stream));
    SetConsoleCtrlHandler(endLine, TRUE);
}

void lineOpen(bool open) noexcept {
    barConsole.store(open ? watchedConsole.load() : nullptr);
}

bool writeText(std::FILE* stream, std::string_view text) {
    HANDLE console = consoleOf(stream);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || GetConsoleMode(console, &mode) == 0) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    }
    // After what the stream holds already.
    std::fflush(stream);
    const std::wstring characters = platform::wide(text);
    std::size_t done = 0;
    while (done < characters.size()) {
        const auto size = static_cast<DWORD>(std::min<std::size_t>(characters.size() - done, 8192));
        DWORD written = 0;
        if (WriteConsoleW(console, characters.data() + done, size, &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

void unwatch() noexcept {
    barConsole.store(nullptr);
    SetConsoleCtrlHandler(endLine, FALSE);
}

} // namespace check::terminal
