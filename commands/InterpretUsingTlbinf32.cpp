/*
 * Splits the Long in Text1 into two words and each word into two bytes, filling the byte table
 * from row 0 to row 3. A Text1 that cannot be read stops the command before any cell changes. The
 * final reassembly reads the cells back, so it comes after all four rows.
 */
#include "ByteTable.h"
#include "Commands.h"
#include "Controls.h"
#include "ExplanationBox.h"
#include "FieldReading.h"
#include "Fields.h"
#include "Reassembly.h"
#include "Tlbinf32.h"

namespace commands {

void interpretUsingTlbinf32(Form& window) {
    explainOnce(window, controls::placeOf("Command2"),
                "This function will interpret the Long using tlbinf32.dll to read the high and "
                "low words from the Long and then the high and low bytes from the words.  Then "
                "we will reassemble the long using quarnel.dll DwordFromBytes function.");
    const std::int32_t value = strictLong(window.text(controls::placeOf("Text1")), fields::text1);
    // The word goes on as the word function returned it, upper bits and all.
    std::int32_t word = tlbinf32::loword(value);
    showByte(window, 0, tlbinf32::lobyte(word));
    showByte(window, 1, tlbinf32::hibyte(word));
    // The variable is reused, so rows 0 and 1 must be written before this.
    word = tlbinf32::hiword(value);
    showByte(window, 2, tlbinf32::lobyte(word));
    showByte(window, 3, tlbinf32::hibyte(word));
    reassemble(window);
}

} // namespace commands
