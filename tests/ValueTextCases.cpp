/*
 * Gives failed comparisons readable text and builds the long inputs that the value-text tests
 * share.
 */
#include "ValueTextCases.h"

namespace valuetext {

void PrintTo(ReadError error, std::ostream* os) {
    // With no default label, a value outside the three enumerators falls through to the line that
    // prints its number.
    switch (error) {
    case ReadError::none:
        *os << "none";
        return;
    case ReadError::notANumber:
        *os << "not a number";
        return;
    case ReadError::outOfRange:
        *os << "out of range";
        return;
    }
    *os << "ReadError " << static_cast<int>(error);
}

} // namespace valuetext

namespace valuetextcases {

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) about "literal" + std::string.
std::string around(std::string_view before, std::size_t count, char repeated,
                   std::string_view after) {
    std::string text;
    text.reserve(before.size() + count + after.size());
    text.append(before).append(count, repeated).append(after);
    return text;
}

const LongTexts& longTexts() {
    // Built on the first call and kept until exit, so later callers share the same strings.
    static const LongTexts texts;
    return texts;
}

} // namespace valuetextcases
