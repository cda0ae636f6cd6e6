#include "ByteTable.h"
#include "Commands.h"
#include "ExplanationBox.h"
#include "FieldReading.h"
#include "Fields.h"
#include "Form1.h"
#include "Quarnel.h"
#include "Reassembly.h"

#include <QLineEdit>
#include <array>

namespace commands {

namespace {

constexpr std::array<std::uint8_t (*)(std::int32_t), 4> byteFunctions{
    quarnel::Byte0, quarnel::Byte1, quarnel::Byte2, quarnel::Byte3};

} // namespace

void interpretUsingQuarnel(Form1& window) {
    explainOnce(window.command1(),
                QStringLiteral("This function will interpret the Long using quarnel.dll into its "
                               "individual bytes and then reassemble the it from those bytes "
                               "using the DwordFromBytes function in the bottom textbox."));
    const std::int32_t value = strictLong(window.text1().text(), fields::text1);
    for (std::size_t row = 0; row < byteFunctions.size(); ++row) {
        showByte(window, row, byteFunctions[row](value));
    }
    reassemble(window);
}

} // namespace commands
