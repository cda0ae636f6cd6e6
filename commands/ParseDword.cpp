#include "Commands.h"
#include "FieldReading.h"
#include "Fields.h"
#include "Form1.h"
#include "Label.h"
#include "Quarnel.h"

#include <QLineEdit>

namespace commands {

void parseDword(Form1& window) {
    const std::int32_t value = lenientLong(window.text1().text(), fields::text1);
    const std::uint8_t start = lenientByte(window.txtStart().text(), fields::txtStart);
    const std::uint8_t length = lenientByte(window.txtLength().text(), fields::txtLength);
    const std::int32_t result = quarnel::ParseDword(value, start, length);
    window.lblResult().setCaption(decimalText(result) + QStringLiteral(" (0x") + hexText(result) +
                                  QStringLiteral(")"));
}

} // namespace commands
