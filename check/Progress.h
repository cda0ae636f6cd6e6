#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace check {

// "42 s", "3:05 min", "2 h 10 min".
std::string durationText(double seconds);

// The text after the bar for `fraction` done in `elapsed` seconds, the last `still` of them
// without progress, with `expected` seconds told beforehand (0 when not):
//   0.25, 30 s                 -> " 25%  30 s, about 1:30 min left"
//   0.005, 3 s, expected 600 s -> "  0%  3 s of about 10:00 min"
//   0.999, 12 s, still 4 s     -> " 99%  12 s, no progress for 4 s"  (a call that hangs is
//                                  waited for, which the pace says nothing about)
std::string progressText(double fraction, double elapsed, double still, double expected);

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

private:
    // Wipes the bar, so that the report starts on a clean line.
    void clear() noexcept;

    std::FILE* terminal_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point moved_; // when the fraction last changed
    double fraction_ = -1.0;
    bool drawn_ = false;
    double expected_ = 0.0;
};

} // namespace check
