/*
 * Shows one byte in both notations; row must be 0 to 3, or a cell lookup throws.
 */
#include "ByteTable.h"

#include "Controls.h"
#include "Form.h"
#include "ValueText.h"

namespace commands {

void showByte(Form& window, std::size_t row, std::uint8_t byte) {
    window.setText(controls::decimalCell(row), valuetext::decimalText(byte));
    window.setText(controls::hexCell(row), valuetext::twoDigitHexText(byte));
}

} // namespace commands
