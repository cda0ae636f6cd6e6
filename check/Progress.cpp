#include "Progress.h"

#include <array>
#include <string>
#include <unistd.h>

namespace check {

namespace {

constexpr int barWidth = 40;

} // namespace

Progress::Progress(std::FILE* terminal) noexcept
    : terminal_(isatty(fileno(terminal)) != 0 ? terminal : nullptr),
      started_(std::chrono::steady_clock::now()) {}

Progress::~Progress() {
    clear();
}

void Progress::show(double fraction) noexcept {
    if (terminal_ == nullptr) {
        return;
    }
    const int filled = static_cast<int>(fraction * barWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(barWidth, '.');
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::fprintf(terminal_, "\r[%s] %3d%%  %.0f s", bar.c_str(), static_cast<int>(fraction * 100),
                 elapsed);
    std::fflush(terminal_);
    drawn_ = true;
}

void Progress::clear() noexcept {
    if (terminal_ != nullptr && drawn_) {
        std::fputs("\r\033[K", terminal_);
        std::fflush(terminal_);
        drawn_ = false;
    }
}

} // namespace check
