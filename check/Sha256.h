#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4), to name exactly which build of a library was checked.
class Sha256 {
public:
    Sha256() noexcept;

    void update(std::span<const std::byte> data) noexcept;
    // The digest as 64 lowercase hexadecimal digits; the object is spent afterwards.
    std::string finishHex() noexcept;

    static std::string ofText(std::string_view text);
    // Empty when the file cannot be read.
    static std::optional<std::string> ofFile(const std::string& path);

private:
    void compress(const std::byte* block) noexcept;

    std::array<std::uint32_t, 8> state_;
    std::array<std::byte, 64> block_{};
    std::size_t blockSize_ = 0;
    std::uint64_t length_ = 0; // bytes so far
};
