#pragma once

// A slow reading of number texts, written apart from app/ValueText.cpp to check it against:
// the grammar as a table-driven automaton; for the strict reading, exact decimal arithmetic on
// strings of digits; for the lenient reading, the nearest double from the C library's strtod
// (correctly rounded in the "C" locale) and the halfway rounding from std::nearbyint in the
// default rounding mode. Nothing here is shared with the code under test but its header's
// types.

#include "ValueText.h"

#include <cstdint>
#include <string_view>

namespace reference {

valuetext::Reading<std::int32_t> strictLong(std::string_view text);
valuetext::Reading<std::uint8_t> strictByte(std::string_view text);
valuetext::Reading<std::int32_t> lenientLong(std::string_view text);
valuetext::Reading<std::uint8_t> lenientByte(std::string_view text);

} // namespace reference
