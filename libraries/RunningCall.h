#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Which outside code runs at this moment on the window's thread: a call of one outside
// function, the lookup of one (a resolver of the library's may run inside it), or the load of a
// library (whose initialisers run inside the loader). Read only by the last words of a
// program that such code crashes or ends (OutsideCode.h). Written with plain stores, no lock
// and no allocation, as it is on every bound call; the one thread makes that enough.
namespace outside {

struct RunningCall {
    const char* function = nullptr; // the export name; null for a load
    const char* library = nullptr;  // its library as shown; null when no outside code runs
    std::int64_t arguments[4] = {};
    std::size_t argumentCount = 0;
    bool binding = false; // the function is being looked up, not called
    // Of a load: the folder the process was in when it began, from which the loader reads a
    // relative folder of its search path.
    const char* folder = nullptr;
};

inline constinit RunningCall runningCall{};

// For as long as it lives, records that `function` of `library` runs with `args` (or, with a
// null `function`, that `library` is being loaded).
class RunningCallRecord {
public:
    template <typename... Args>
    RunningCallRecord(const char* function, const char* library, Args... args) noexcept {
        static_assert(sizeof...(Args) <= 4);
        runningCall.function = function;
        runningCall.binding = false;
        runningCall.argumentCount = sizeof...(Args);
        std::size_t i = 0;
        ((runningCall.arguments[i++] = static_cast<std::int64_t>(args)), ...);
        runningCall.library = library;
        // Keeps the compiler from moving the stores past the call: a signal handler reads them.
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    // Records that `library` is being loaded, from `folder`.
    struct Load {};
    RunningCallRecord(Load /*load*/, const char* library, const char* folder) noexcept
        : RunningCallRecord(nullptr, library) {
        runningCall.folder = folder;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    // Records that `function` of `library` is being looked up: the loader runs the library's
    // code to choose it where the export is an indirect function (IFUNC).
    struct Binding {};
    RunningCallRecord(Binding /*binding*/, const char* function, const char* library) noexcept
        : RunningCallRecord(function, library) {
        runningCall.binding = true;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~RunningCallRecord() {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        runningCall.library = nullptr;
    }
    RunningCallRecord(const RunningCallRecord&) = delete;
    RunningCallRecord& operator=(const RunningCallRecord&) = delete;
};

} // namespace outside
