#pragma once

#include <cstdint>
#include <string_view>

// The value-text readings applied to a field of the window; a reading that fails throws the
// Failure that names the field as the report should show it.
namespace commands {

std::int32_t strictLong(std::string_view text, const char* field);
std::uint8_t strictByte(std::string_view text, const char* field);
std::int32_t lenientLong(std::string_view text, const char* field);
std::uint8_t lenientByte(std::string_view text, const char* field);

} // namespace commands
