#pragma once

#include <chrono>
#include <cstdio>

namespace check {

// A one-line progress bar, drawn in place; only for a terminal, never into a pipe or a file.
class Progress {
public:
    explicit Progress(std::FILE* terminal) noexcept;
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
