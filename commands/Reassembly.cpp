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
    std::array<QString, 4> captions;
    for (int cell = 0; cell < 4; ++cell) {
        captions.at(static_cast<std::size_t>(cell)) = window.label1(cell).caption();
    }
    std::array<std::uint8_t, 4> bytes{};
    for (int cell = 3; cell >= 0; --cell) {
        const auto at = static_cast<std::size_t>(cell);
        bytes.at(at) = strictByte(captions.at(at), fields::decimalCell[at]);
    }
    const std::int32_t reassembled =
        quarnel::DwordFromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    window.text2().setText(decimalText(reassembled));
    const QString readBack = window.text2().text();
    window.label7().setCaption(eightDigitHexText(strictLong(readBack, fields::text2)));
}

} // namespace commands
