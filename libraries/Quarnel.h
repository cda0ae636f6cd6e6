#pragma once

#include <cstdint>

// The functions of the outside library "quarnel" as the commands call them. Each is bound at
// its own first call; a call throws Failure when the library or the function cannot be found.
//
// A Byte argument travels in a 32-bit place with only its low 8 bits meaningful; of a Byte
// result only the low 8 bits are kept, widened without sign, whatever else the library left in
// the return register.
namespace quarnel {

std::uint8_t Byte0(std::int32_t value);
std::uint8_t Byte1(std::int32_t value);
std::uint8_t Byte2(std::int32_t value);
std::uint8_t Byte3(std::int32_t value);
std::int32_t DwordFromBytes(std::uint8_t byte0, std::uint8_t byte1, std::uint8_t byte2,
                            std::uint8_t byte3);
std::int32_t ParseDword(std::int32_t value, std::uint8_t start, std::uint8_t length);

} // namespace quarnel
