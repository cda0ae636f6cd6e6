#include "Terminal.h"

#include <array>
#include <atomic>
#include <csignal>
#include <unistd.h>

namespace check::terminal {

namespace {

constexpr std::array<int, 3> interruptions = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, readable from it.
std::atomic<int> barDescriptor{-1}; // the terminal's, while a bar is drawn on it
std::atomic<int> watchedDescriptor{-1};
std::atomic<pid_t> barOwner{0}; // forked workers inherit the handler but draw no bar
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

std::array<struct sigaction, interruptions.size()> previous{};
std::array<bool, interruptions.size()> installed{};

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

} // namespace

void endOnInterrupt() noexcept {}

bool drawsEscapes(std::FILE* stream) noexcept {
    return isatty(fileno(stream)) != 0;
}

void watch(std::FILE* stream) noexcept {
    watchedDescriptor.store(fileno(stream));
    barOwner.store(getpid());
    struct sigaction action {};
    action.sa_handler = endLineAndStop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < interruptions.size(); ++i) {
        struct sigaction before {};
        sigaction(interruptions[i], nullptr, &before);
        // A signal that we were started to ignore (nohup) stays ignored.
        if (before.sa_handler == SIG_IGN) {
            continue;
        }
        previous[i] = before;
        installed[i] = sigaction(interruptions[i], &action, nullptr) == 0;
    }
}

void lineOpen(bool open) noexcept {
    barDescriptor.store(open ? watchedDescriptor.load() : -1);
}

bool writeText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

void unwatch() noexcept {
    barDescriptor.store(-1);
    for (std::size_t i = 0; i < interruptions.size(); ++i) {
        if (installed[i]) {
            sigaction(interruptions[i], &previous[i], nullptr);
            installed[i] = false;
        }
    }
}

} // namespace check::terminal
