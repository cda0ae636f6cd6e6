#pragma once

#include <cstddef>
#include <cstdint>

namespace commands {

class Form;

// Writes byte `row` of the Long into the byte table: its decimal cell, then its hex cell.
void showByte(Form& window, std::size_t row, std::uint8_t byte);

} // namespace commands
