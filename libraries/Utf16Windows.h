/*
 * Converts text with two calls of one system function: the first, without a buffer, returns the
 * length needed, and the second fills a string of that length.
 */
#pragma once

// Our texts are UTF-8; the system's wide functions take and give UTF-16.
#include <string>
#include <string_view>
#include <windows.h>

namespace platform {

inline std::wstring wide(std::string_view text) {
    // The system function treats a source length of 0 as an error.
    if (text.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length);
    return result;
}

inline std::string utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    // For CP_UTF8 the last two arguments, the default character and its flag, must be null.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        length, nullptr, nullptr);
    return result;
}

} // namespace platform
