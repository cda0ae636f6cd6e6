#pragma once

#include <cstdint>

// The functions of the outside library "TLBINF32" as Command2 calls them, bound like the
// quarnel functions. A word result is passed on whole, whatever its bits 16 to 31 hold; of a
// byte result only the low 8 bits are kept.
namespace tlbinf32 {

std::int32_t loword(std::int32_t value);
std::int32_t hiword(std::int32_t value);
std::uint8_t lobyte(std::int32_t word);
std::uint8_t hibyte(std::int32_t word);

} // namespace tlbinf32
