#include "ByteTable.h"

#include "FieldReading.h"
#include "Form1.h"
#include "Label.h"

namespace commands {

void showByte(Form1& window, std::size_t row, std::uint8_t byte) {
    window.label1(row).setCaption(decimalText(byte));
    window.label1(4 + row).setCaption(twoDigitHexText(byte));
}

} // namespace commands
