#include "Progress.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace check {

namespace {

constexpr int barWidth = 40;
// The time left is guessed from the pace so far once this much is done.
constexpr double estimateFrom = 0.01;

constexpr std::array<int, 3> interruptions = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, readable from it.
std::atomic<int> barDescriptor{-1}; // the terminal's, while a bar is drawn on it
std::atomic<pid_t> barOwner{0};     // forked workers inherit the handler but draw no bar
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

std::array<struct sigaction, interruptions.size()> previous{};

extern "C" void endLineAndStop(int signal) {
    const int descriptor = barDescriptor.load();
    if (descriptor >= 0 && getpid() == barOwner.load()) {
        // Nothing more can be done from here if the terminal is gone.
        [[maybe_unused]] const ssize_t written = write(descriptor, "\n", 1);
    }
    // Ends the process as the signal would have, with its status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

bool wantsBar(std::FILE* terminal, bool wanted) noexcept {
    if (!wanted || isatty(fileno(terminal)) == 0) {
        return false;
    }
    const char* term = std::getenv("TERM");
    return term == nullptr || std::strcmp(term, "dumb") != 0;
}

std::string duration(double seconds) {
    const auto whole = static_cast<long long>(seconds + 0.5);
    if (whole < 60) {
        return std::to_string(whole) + " s";
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%lld:%02lld min", whole / 60, whole % 60);
    return text.data();
}

} // namespace

Progress::Progress(std::FILE* terminal, bool wanted) noexcept
    : terminal_(wantsBar(terminal, wanted) ? terminal : nullptr),
      started_(std::chrono::steady_clock::now()) {
    if (terminal_ == nullptr) {
        return;
    }
    barOwner.store(getpid());
    struct sigaction action {};
    action.sa_handler = endLineAndStop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < interruptions.size(); ++i) {
        sigaction(interruptions[i], &action, &previous[i]);
    }
}

Progress::~Progress() {
    clear();
    if (terminal_ != nullptr) {
        for (std::size_t i = 0; i < interruptions.size(); ++i) {
            sigaction(interruptions[i], &previous[i], nullptr);
        }
    }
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
    std::string line = "\r[" + bar + "] ";
    std::array<char, 8> percent{};
    std::snprintf(percent.data(), percent.size(), "%3d%%", static_cast<int>(fraction * 100));
    line += percent.data();
    line += "  " + duration(elapsed);
    if (fraction >= estimateFrom && fraction < 1.0) {
        line += ", about " + duration(elapsed * (1.0 - fraction) / fraction) + " left";
    }
    line += "\033[K"; // a shorter line than the last leaves nothing of it behind
    std::fputs(line.c_str(), terminal_);
    std::fflush(terminal_);
    drawn_ = true;
    barDescriptor.store(fileno(terminal_));
}

void Progress::clear() noexcept {
    if (terminal_ != nullptr && drawn_) {
        barDescriptor.store(-1);
        std::fputs("\r\033[K", terminal_);
        std::fflush(terminal_);
        drawn_ = false;
    }
}

} // namespace check
