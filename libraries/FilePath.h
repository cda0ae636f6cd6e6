#pragma once

// A file's path made from one of our texts, and read back as one, exactly. Our texts are
// UTF-8; on Windows a std::filesystem::path made from a std::string (and an fstream opened with
// one) reads it in the process's ANSI code page, in which most names outside ASCII do not
// survive, so every path is made and read as UTF-8 instead: wide at every file function. On
// Linux both are the bytes as they are. A text that is not UTF-8 throws on Windows; ours never
// are, as they come from the system's UTF-16, which its conversion never leaves invalid.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline std::filesystem::path filePath(std::string_view text) {
    const auto* begin = reinterpret_cast<const char8_t*>(text.data());
    return std::filesystem::path(std::u8string_view(begin, text.size()));
}

inline std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

} // namespace platform
