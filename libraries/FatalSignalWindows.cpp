#include "FatalSignal.h"

#include <io.h>
#include <windows.h>

namespace platform {

// A crash ends a Windows program with its exception code as the exit status, which tells
// already; structured exceptions are not caught here.
void onFatalSignal(LastWords /*lastWords*/) noexcept {}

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
