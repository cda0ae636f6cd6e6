/*
 * Splits the Long in Text1 into four bytes, shows them and joins them again. The explanation comes
 * before the reading, so it appears even when Text1 cannot be read. The table must be filled
 * before reassemble runs, which takes its bytes from the decimal cells and not from value.
 */
#include "ByteTable.h"
#include "Commands.h"
#include "Controls.h"
#include "ExplanationBox.h"
#include "FieldReading.h"
#include "Fields.h"
#include "Quarnel.h"
#include "Reassembly.h"

#include <array>

namespace commands {

namespace {

// The index is the table row, so the order matters.
constexpr std::array<std::uint8_t (*)(std::int32_t), 4> byteFunctions{
    quarnel::Byte0, quarnel::Byte1, quarnel::Byte2, quarnel::Byte3};

} // namespace

void interpretUsingQuarnel(Form& window) {
    explainOnce(window, controls::placeOf("Command1"),
                "This function will interpret the Long using quarnel.dll into its individual "
                "bytes and then reassemble the it from those bytes using the DwordFromBytes "
                "function in the bottom textbox.");
    const std::int32_t value = strictLong(window.text(controls::placeOf("Text1")), fields::text1);
    for (std::size_t row = 0; row < byteFunctions.size(); ++row) {
        showByte(window, row, byteFunctions[row](value));
    }
    reassemble(window);
}

} // namespace commands
