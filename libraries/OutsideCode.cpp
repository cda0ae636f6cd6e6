#include "OutsideCode.h"

#include "FatalSignal.h"
#include "RunningCall.h"
#include "Sanitize.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace outside {

namespace {

const char* programName = "";
// The window's thread, on which every call, lookup and load of outside code runs.
std::uint64_t programThread = 0;

// One line of last words, put together without allocating: it may be written from a signal
// handler.
class Line {
public:
    void add(std::string_view text) noexcept {
        for (const char c : text) {
            if (size_ < buffer_.size()) {
                buffer_[size_++] = c;
            }
        }
    }
    void addSanitized(std::string_view text) noexcept {
        size_ += sanitizeInto(text, std::span<char>(buffer_).subspan(size_));
    }
    void addNumber(std::int64_t value) noexcept {
        std::array<char, 24> digits{};
        std::size_t count = 0;
        // Negated digit by digit, so that the smallest value needs no larger type.
        const bool negative = value < 0;
        do {
            const auto digit = static_cast<int>(value % 10);
            digits[count++] = static_cast<char>('0' + (negative ? -digit : digit));
            value /= 10;
        } while (value != 0);
        if (negative) {
            add("-");
        }
        while (count > 0) {
            add({&digits[--count], 1});
        }
    }
    // Ends the line; one that did not fit keeps its newline.
    void write() noexcept {
        if (size_ == buffer_.size()) {
            buffer_[size_ - 1] = '\n';
        } else {
            buffer_[size_++] = '\n';
        }
        platform::writeStandardError({buffer_.data(), size_});
    }

private:
    std::array<char, 2048> buffer_{};
    std::size_t size_ = 0;
};

// Whether outside code runs that the program can name: on the window's thread, a call, a
// lookup or a load; on any other thread, once a library is loaded, the library's code.
bool outsideCodeRuns() noexcept {
    return platform::currentThread() != programThread || runningCall.library != nullptr;
}

// "quarnel_test: DwordFromBytes(89, 198, 165, 33) in /lib/libquarnel.so",
// "quarnel_test: the load of /lib/libquarnel.so",
// "quarnel_test: while binding Byte1 of /lib/libquarnel.so, the library", or
// "quarnel_test: code in a thread of a library".
void describeRunningCode(Line& line) noexcept {
    const RunningCall& running = runningCall;
    line.add(programName);
    line.add(": ");
    if (platform::currentThread() != programThread) {
        // Whatever the window's thread is doing, this thread is not running it.
        line.add("code in a thread of a library");
        return;
    }
    if (running.binding) {
        line.add("while binding ");
        line.add(running.function);
        line.add(" of ");
        line.add(running.library); // sanitized when it was loaded
        line.add(", the library");
        return;
    }
    if (running.function == nullptr) {
        const char* path = platform::pathBeingLoaded(running.library);
        line.add("the load of ");
        if (path != nullptr && path[0] != '/' && running.folder != nullptr) {
            // Relative to where the load began, which an initialiser may have left.
            line.addSanitized(running.folder);
            line.add("/");
        }
        line.addSanitized(path != nullptr ? path : running.library);
        return;
    }
    line.add(running.function);
    line.add("(");
    for (std::size_t i = 0; i < running.argumentCount && i < 4; ++i) {
        line.add(i == 0 ? "" : ", ");
        line.addNumber(running.arguments[i]);
    }
    line.add(") in ");
    line.add(running.library); // sanitized when it was loaded
}

bool crashed(const char* what) noexcept {
    if (!outsideCodeRuns()) {
        return false;
    }
    Line line;
    describeRunningCode(line);
    line.add(" crashed: ");
    line.add(what);
    line.write();
    return true;
}

void exitedInside(const char* how) noexcept {
    if (!outsideCodeRuns()) {
        return;
    }
    Line line;
    describeRunningCode(line);
    line.add(" called ");
    line.add(how);
    line.add("; ending with status ");
    line.addNumber(exitedInsideStatus);
    line.write();
    std::_Exit(exitedInsideStatus);
}

void exitCalled() {
    exitedInside("exit()");
}

void quickExitCalled() {
    exitedInside("quick_exit()");
}

} // namespace

void guardOutsideCode(const char* program) noexcept {
    static bool guarded = false;
    if (guarded) {
        return;
    }
    guarded = true;
    programName = program;
    programThread = platform::currentThread();
    platform::onFatalSignal(crashed);
    // Registered last, so run first: before any handler of the toolkit's sees a half-run call.
    std::atexit(exitCalled);
    platform::onQuickExit(quickExitCalled);
}

} // namespace outside
