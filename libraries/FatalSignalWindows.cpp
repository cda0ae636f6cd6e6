#include "ExceptionNamesWindows.h"
#include "FatalSignal.h"

#include <array>
#include <csignal>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

LastWords lastWords = nullptr;

// Room for the filter on the stack when the exception is a stack overflow.
constexpr ULONG filterStack = 64 * 1024;

// "exception 0xC0000005 (access violation)", written without allocating: the heap may be what
// broke.
class Description {
public:
    explicit Description(DWORD code) noexcept {
        add("exception 0x");
        constexpr char digits[] = "0123456789ABCDEF";
        for (int shift = 28; shift >= 0; shift -= 4) {
            const char digit = digits[(code >> static_cast<unsigned>(shift)) & 0xFU];
            add({&digit, 1});
        }
        if (const char* name = exceptionName(code); name != nullptr) {
            add(" (");
            add(name);
            add(")");
        }
        text_[size_] = '\0';
    }
    const char* text() const noexcept { return text_.data(); }

private:
    void add(std::string_view part) noexcept {
        for (const char c : part) {
            if (size_ + 1 < text_.size()) {
                text_[size_++] = c;
            }
        }
    }

    std::array<char, 96> text_{};
    std::size_t size_ = 0;
};

LONG WINAPI unhandled(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    const Description what(code);
    if (lastWords != nullptr && lastWords(what.text())) {
        // Outside code broke the program: it ends now, as the exception would end it, but
        // without the system's crash dialog over the words just said.
        TerminateProcess(GetCurrentProcess(), code);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// abort(), in the program or in a library: the C runtime is one DLL that both share. A library's
// C++ exception that the program cannot catch ends here too (std::terminate).
constexpr int abortStatus = 3; // as the C runtime's abort() ends the process
void aborted(int /*signal*/) {
    if (lastWords != nullptr && lastWords("abort() (SIGABRT)")) {
        TerminateProcess(GetCurrentProcess(), abortStatus);
    }
}

} // namespace

void onFatalSignal(LastWords words) noexcept {
    lastWords = words;
    std::signal(SIGABRT, aborted);
    ULONG reserved = filterStack;
    SetThreadStackGuarantee(&reserved);
    SetUnhandledExceptionFilter(unhandled);
    // An exception that passes through the system's own frames under a window procedure is
    // swallowed there by some 64-bit versions of Windows, where they have this policy: it is to
    // reach the filter instead.
    using GetPolicy = BOOL(WINAPI*)(DWORD*);
    using SetPolicy = BOOL(WINAPI*)(DWORD);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (kernel32 == nullptr) {
        return;
    }
    const auto get = reinterpret_cast<GetPolicy>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "GetProcessUserModeExceptionPolicy")));
    const auto set = reinterpret_cast<SetPolicy>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetProcessUserModeExceptionPolicy")));
    constexpr DWORD callbackFilterEnabled = 0x1;
    DWORD policy = 0;
    if (get != nullptr && set != nullptr && get(&policy) != FALSE) {
        set(policy & ~callbackFilterEnabled);
    }
}

// The C runtime that mingw-w64 links by default has no quick_exit().
void onQuickExit(void (* /*hook*/)()) noexcept {}

void writeStandardError(std::string_view text) noexcept {
    _write(2, text.data(), static_cast<unsigned>(text.size()));
}

std::uint64_t currentThread() noexcept {
    return GetCurrentThreadId();
}

const char* pathBeingLoaded(const char* /*fileName*/) noexcept {
    return nullptr;
}

} // namespace platform
