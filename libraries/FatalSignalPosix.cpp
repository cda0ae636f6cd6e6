#include "FatalSignal.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#ifdef __linux__
#include <link.h>
#include <sys/syscall.h>
#else
#include <pthread.h>
#endif

namespace platform {

namespace {

struct Fatal {
    int number;
    const char* name;
};

constexpr std::array<Fatal, 5> fatalSignals{{
    {SIGSEGV, "Segmentation fault"},
    {SIGBUS, "Bus error"},
    {SIGILL, "Illegal instruction"},
    {SIGFPE, "Floating point exception"},
    {SIGABRT, "Aborted"},
}};

LastWords lastWords = nullptr;

// "signal 11 (Segmentation fault)" for each, written before any signal comes.
std::array<std::array<char, 64>, fatalSignals.size()> descriptions{};

// Room for the handler when the crash is a stack overflow.
alignas(16) std::array<char, 64 * 1024> handlerStack;

void onSignal(int number) {
    const char* what = "fatal signal";
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        if (fatalSignals[i].number == number) {
            what = descriptions[i].data();
        }
    }
    if (lastWords != nullptr) {
        lastWords(what);
    }
    // SA_RESETHAND has put the default action back: the signal, raised again (a fault simply
    // recurs on return), ends the process as it would have.
    raise(number);
}

} // namespace

void onFatalSignal(LastWords words) noexcept {
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        std::snprintf(descriptions[i].data(), descriptions[i].size(), "signal %d (%s)",
                      fatalSignals[i].number, fatalSignals[i].name);
    }
    lastWords = words;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t ours{};
        ours.ss_sp = handlerStack.data();
        ours.ss_size = handlerStack.size();
        sigaltstack(&ours, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_ONSTACK);
    sigemptyset(&action.sa_mask);
    for (const Fatal& fatal : fatalSignals) {
        sigaction(fatal.number, &action, nullptr);
    }
}

void onQuickExit(void (*hook)()) noexcept {
    std::at_quick_exit(hook);
}

void writeStandardError(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::uint64_t currentThread() noexcept {
#ifdef __linux__
    return static_cast<std::uint64_t>(syscall(SYS_gettid));
#else
    return reinterpret_cast<std::uintptr_t>(pthread_self());
#endif
}

const char* pathBeingLoaded(const char* fileName) noexcept {
#ifdef __linux__
    // The loader links an object into this list before it runs its initialisers.
    const std::size_t length = std::strlen(fileName);
    const char* found = nullptr;
    for (const link_map* map = _r_debug.r_map; map != nullptr; map = map->l_next) {
        const std::size_t nameLength = map->l_name != nullptr ? std::strlen(map->l_name) : 0;
        if (nameLength > length && map->l_name[nameLength - length - 1] == '/' &&
            std::strcmp(map->l_name + nameLength - length, fileName) == 0) {
            found = map->l_name;
        }
    }
    return found;
#else
    static_cast<void>(fileName);
    return nullptr;
#endif
}

} // namespace platform
