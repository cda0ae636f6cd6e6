#pragma once

#include <cstddef>
#include <cstdint>

class Form1;

namespace commands {

// Writes byte `row` of the Long into the byte table: its decimal cell, then its hex cell.
void showByte(Form1& window, std::size_t row, std::uint8_t byte);

} // namespace commands
