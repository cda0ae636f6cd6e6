#pragma once

#include <cstdint>

// The calling convention of every outside function. On 32-bit Windows, DLLs meant to be called
// from other languages use stdcall (the callee removes its arguments from the stack), and a
// caller that assumes otherwise corrupts its own stack; elsewhere there is one convention.
#if defined(_WIN32) && !defined(_WIN64)
#define OUTSIDE_CALL __stdcall
#else
#define OUTSIDE_CALL
#endif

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
