#pragma once

#include <cstdio>
#include <string_view>

// The terminal that a progress bar is drawn on, one file per platform (TerminalPosix.cpp,
// TerminalWindows.cpp).
namespace check::terminal {

// Whether `stream` is a terminal (a console on Windows) on which escape sequences act, switching
// them on where the console needs that.
bool drawsEscapes(std::FILE* stream) noexcept;

// From `watch` until `unwatch`: an interrupt (SIGINT, SIGTERM or SIGHUP; on Windows Ctrl+C,
// Ctrl+Break or the console closing) first ends the bar's line on `stream` while `lineOpen`
// says one is drawn, and then ends the process as it would have ended anyway.
void watch(std::FILE* stream) noexcept;

// How an interrupt ends the checker on Windows: with STATUS_CONTROL_C_EXIT, as the system ends
// a console program, which cmd gives as -1073741510. On Linux the signal ends it.
constexpr unsigned long interruptedStatus = 0xC000013AUL;

// From here on an interrupt ends the process with interruptedStatus on Windows, once a bar's
// line is ended (`watch`), and its workers with it, in the job that ends with it; wine's own
// handling would end it with status 0. Nothing on Linux, where the signal's own ending stands
// and the children's group is killed (Children.h).
void endOnInterrupt() noexcept;
void lineOpen(bool open) noexcept;
void unwatch() noexcept;

// Writes UTF-8 text, whole; false when not all of it went out. On Windows a console gets the
// characters themselves: it would read the bytes in its code page, C:\Users\Jürgen as
// "JÃ¼rgen". Anything else gets the bytes as they are.
bool writeText(std::FILE* stream, std::string_view text);

} // namespace check::terminal
