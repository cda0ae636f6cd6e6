#pragma once

#include <chrono>
#include <cstdio>

namespace check {

// A one-line progress bar, drawn in place on a terminal and never into a pipe or a file.
// While one is drawn, an interrupting signal ends the line first, so that the shell's prompt
// starts on a line of its own.
class Progress {
public:
    // Draws on `terminal` only if it is one, `wanted` is set and TERM is not "dumb".
    Progress(std::FILE* terminal, bool wanted) noexcept;
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress();

    void show(double fraction) noexcept;
    // Wipes the bar, so that the report starts on a clean line.
    void clear() noexcept;

private:
    std::FILE* terminal_;
    std::chrono::steady_clock::time_point started_;
    bool drawn_ = false;
};

} // namespace check
