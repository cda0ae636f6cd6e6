#pragma once

#include <cstdint>

class QString;

// The value-text readings applied to a field of the window; a reading that fails throws the
// Failure that names the field as the report should show it.
namespace commands {

std::int32_t strictLong(const QString& text, const char* field);
std::uint8_t strictByte(const QString& text, const char* field);
std::int32_t lenientLong(const QString& text, const char* field);
std::uint8_t lenientByte(const QString& text, const char* field);

// The text of a number for a caption or a text box.
QString decimalText(std::int32_t value);
QString hexText(std::int32_t value);
QString twoDigitHexText(std::uint8_t value);
QString eightDigitHexText(std::int32_t value);

} // namespace commands
