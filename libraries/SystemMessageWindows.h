#pragma once

// The system's own explanation of an error code, on one line, with the code:
// "The specified module could not be found. (error 126)".
#include "Utf16Windows.h"

#include <string>
#include <windows.h>

namespace platform {

inline std::string systemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message = length != 0 ? utf8({buffer, length}) : std::string();
    LocalFree(buffer);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    if (message.empty()) {
        message = "no reason given";
    }
    return message + " (error " + std::to_string(code) + ")";
}

} // namespace platform
