#include "Reassembly.h"

#include "Controls.h"
#include "FieldReading.h"
#include "Fields.h"
#include "Form.h"
#include "Quarnel.h"
#include "ValueText.h"

#include <array>
#include <string>

namespace commands {

void reassemble(Form& window) {
    std::array<std::string, 4> captions;
    for (std::size_t cell = 0; cell < captions.size(); ++cell) {
        captions[cell] = window.text(controls::decimalCell(cell));
    }
    // From byte3 down to byte0: the first cell that cannot be read stops the reassembly, so
    // this order decides which cell the report names when more than one cannot be read.
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t cell = bytes.size(); cell-- > 0;) {
        bytes[cell] = strictByte(captions[cell], fields::decimalCell[cell]);
    }
    const std::int32_t reassembled =
        quarnel::DwordFromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    constexpr Place text2 = controls::placeOf("Text2");
    window.setText(text2, valuetext::decimalText(reassembled));
    const std::string readBack = window.text(text2);
    window.setText(controls::placeOf("Label7"),
                   valuetext::eightDigitHexText(strictLong(readBack, fields::text2)));
}

} // namespace commands
