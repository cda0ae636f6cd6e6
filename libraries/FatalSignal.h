#pragma once

#include <cstdint>
#include <string_view>

// The operating system's side of a program's last words (OutsideCode.h): one file per
// platform (FatalSignalPosix.cpp, FatalSignalWindows.cpp).
namespace platform {

// From now on, a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), or on Windows an
// exception that nothing handles (an access violation, an illegal instruction, a stack
// overflow and the like) or abort(), first runs `lastWords` with what it is, "signal 11
// (Segmentation fault)", "exception 0xC0000005 (access violation)" or "abort() (SIGABRT)", on a
// stack of its own (a stack overflow gets its words too). `lastWords` says whether it spoke:
// outside code was running. Then the signal takes its default course; on Windows, when
// `lastWords` spoke, the process ends at once without the system's crash dialog, with the
// exception's code as its exit status, or 3 after abort(), and else the exception or abort()
// takes its default course. `lastWords` must be async-signal-safe.
using LastWords = bool (*)(const char* what) noexcept;
void onFatalSignal(LastWords lastWords) noexcept;

// Runs `hook` when the program calls quick_exit(), where the C library has that call.
void onQuickExit(void (*hook)()) noexcept;

// Writes to standard error, safe in a signal handler.
void writeStandardError(std::string_view text) noexcept;

// The operating system's number of the calling thread, safe in a signal handler.
std::uint64_t currentThread() noexcept;

// The path the loader has recorded for a library named `fileName` that it is loading now,
// read without a lock or a call; null when it cannot tell.
const char* pathBeingLoaded(const char* fileName) noexcept;

} // namespace platform
