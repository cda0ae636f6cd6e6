/*
 * Extracts a bit field from the Long in Text1 and shows it in decimal and hex. It uses the lenient
 * readings, where the other two commands read Text1 strictly. All three fields are read before
 * lblResult is written, so a failure leaves the old caption.
 */
#include "Commands.h"
#include "Controls.h"
#include "FieldReading.h"
#include "Fields.h"
#include "Form.h"
#include "Quarnel.h"
#include "ValueText.h"

#include <string>

namespace commands {

void parseDword(Form& window) {
    using controls::placeOf;
    const std::int32_t value = lenientLong(window.text(placeOf("Text1")), fields::text1);
    const std::uint8_t start = lenientByte(window.text(placeOf("txtStart")), fields::txtStart);
    const std::uint8_t length = lenientByte(window.text(placeOf("txtLength")), fields::txtLength);
    const std::int32_t result = quarnel::ParseDword(value, start, length);
    std::string caption(valuetext::decimalText(result));
    caption += " (0x";
    caption += valuetext::hexText(result);
    caption += ")";
    window.setText(placeOf("lblResult"), caption);
}

} // namespace commands
