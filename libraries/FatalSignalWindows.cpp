#include "FatalSignal.h"

#include <io.h>

namespace platform {

// A crash ends a Windows program with its exception code as the exit status, which tells
// already; structured exceptions are not caught here.
void onFatalSignal(LastWords /*lastWords*/) noexcept {}

void writeStandardError(std::string_view text) noexcept {
    _write(2, text.data(), static_cast<unsigned>(text.size()));
}

const char* pathBeingLoaded(const char* /*fileName*/) noexcept {
    return nullptr;
}

} // namespace platform
