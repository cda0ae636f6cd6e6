#pragma once

#include <cstdint>
#include <string_view>

// The operating system's side of a program's last words (OutsideCode.h): one file per
// platform (FatalSignalPosix.cpp, FatalSignalWindows.cpp).
namespace platform {

// From now on, a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) first runs
// `lastWords` with its number and name, on a stack of its own (a stack overflow gets its
// words too), and then takes its default course. `lastWords` must be async-signal-safe.
using LastWords = void (*)(int number, const char* name) noexcept;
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
