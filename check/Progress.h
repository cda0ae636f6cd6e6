#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace check {

// "42 s", "3:05 min", "2 h 10 min".
std::string durationText(double seconds);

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
    // How long the whole is expected to take, told before it starts: until the pace so far
    // says more, the time left is taken from it.
    void expect(double seconds) noexcept;
    // Wipes the bar, so that the report starts on a clean line.
    void clear() noexcept;

private:
    std::FILE* terminal_;
    std::chrono::steady_clock::time_point started_;
    bool drawn_ = false;
    double expected_ = 0.0;
};

} // namespace check
