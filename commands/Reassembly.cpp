#include "Reassembly.h"

#include "FieldReading.h"
#include "Fields.h"
#include "Form1.h"
#include "Label.h"
#include "Quarnel.h"

#include <QLineEdit>
#include <array>

namespace commands {

void reassemble(Form1& window) {
    // From byte3 down to byte0: the first cell that cannot be read stops the reassembly, so
    // this order decides which cell the report names when more than one cannot be read.
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t cell = bytes.size(); cell-- > 0;) {
        bytes[cell] = strictByte(window.label1(cell).caption(), fields::decimalCell[cell]);
    }
    const std::int32_t reassembled =
        quarnel::DwordFromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    window.text2().setText(decimalText(reassembled));
    const QString readBack = window.text2().text();
    window.label7().setCaption(eightDigitHexText(strictLong(readBack, fields::text2)));
}

} // namespace commands
