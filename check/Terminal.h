#pragma once

#include <cstdio>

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
void lineOpen(bool open) noexcept;
void unwatch() noexcept;

} // namespace check::terminal
