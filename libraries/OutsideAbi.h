#pragma once

#include <cstdint>

// How a Byte crosses into and out of an outside library: a whole 32-bit place, of which only
// the low 8 bits carry the value.
namespace outside {

using ByteArg = std::uint32_t;
using ByteResult = std::uint32_t;

constexpr ByteArg byteArg(std::uint8_t value) noexcept {
    return value;
}
constexpr std::uint8_t byteResult(ByteResult raw) noexcept {
    return static_cast<std::uint8_t>(raw & 0xFFU);
}

} // namespace outside
