#include "Progress.h"

#include "Terminal.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace check {

namespace {

constexpr int barWidth = 40;
// The time left is guessed from the pace so far once this much is done.
constexpr double estimateFrom = 0.01;
// Progress that stands still this long is said to, instead of the time left.
constexpr double stillFrom = 1.0;

bool wantsBar(std::FILE* terminal, bool wanted) noexcept {
    if (!wanted) {
        return false;
    }
    const char* term = std::getenv("TERM");
    return (term == nullptr || std::strcmp(term, "dumb") != 0) && terminal::drawsEscapes(terminal);
}

} // namespace

std::string durationText(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    if (whole < 60) {
        return std::to_string(whole) + " s";
    }
    std::array<char, 32> text{};
    if (whole < 3600) {
        std::snprintf(text.data(), text.size(), "%lld:%02lld min", whole / 60, whole % 60);
    } else {
        std::snprintf(text.data(), text.size(), "%lld h %02lld min", whole / 3600,
                      whole % 3600 / 60);
    }
    return text.data();
}

std::string progressText(double fraction, double elapsed, double still, double expected) {
    std::array<char, 8> percent{};
    std::snprintf(percent.data(), percent.size(), "%3d%%", static_cast<int>(fraction * 100));
    std::string text = percent.data();
    text += "  " + durationText(elapsed);
    if (fraction >= 1.0) {
        return text;
    }
    if (still >= stillFrom) {
        text += ", no progress for " + durationText(still);
    } else if (fraction >= estimateFrom) {
        text += ", about " + durationText(elapsed * (1.0 - fraction) / fraction) + " left";
    } else if (expected > 0.0) {
        text += " of about " + durationText(expected);
    }
    return text;
}

Progress::Progress(std::FILE* terminal, bool wanted) noexcept
    : terminal_(wantsBar(terminal, wanted) ? terminal : nullptr),
      started_(std::chrono::steady_clock::now()), moved_(started_) {
    if (terminal_ == nullptr) {
        return;
    }
    terminal::watch(terminal_);
}

Progress::~Progress() {
    clear();
    if (terminal_ != nullptr) {
        terminal::unwatch();
    }
}

void Progress::show(double fraction) noexcept {
    if (terminal_ == nullptr) {
        return;
    }
    const int filled = static_cast<int>(fraction * barWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(barWidth, '.');
    const auto now = std::chrono::steady_clock::now();
    if (fraction != fraction_) {
        fraction_ = fraction;
        moved_ = now;
    }
    const auto seconds = [now](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double>(now - since).count();
    };
    std::string line =
        "\r[" + bar + "] " + progressText(fraction, seconds(started_), seconds(moved_), expected_);
    line += "\033[K"; // a shorter line than the last leaves nothing of it behind
    // Open before its first byte is out: an interrupt that comes as the write returns (the
    // reader woken by it may run first) still ends the line.
    terminal::lineOpen(true);
    drawn_ = true;
    std::fputs(line.c_str(), terminal_);
    std::fflush(terminal_);
}

void Progress::expect(double seconds) noexcept {
    expected_ = seconds;
}

void Progress::clear() noexcept {
    if (terminal_ != nullptr && drawn_) {
        std::fputs("\r\033[K", terminal_);
        std::fflush(terminal_);
        // Only once the line is wiped: an interrupt before that still ends it.
        terminal::lineOpen(false);
        drawn_ = false;
    }
}

} // namespace check
