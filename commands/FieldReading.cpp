/*
 * Turns the error code of a value-text reading into a thrown Failure, so a command either gets a
 * plain number or stops. The four readers differ only in the reading they call and the target type
 * they pass on; accepted does the rest.
 */
#include "FieldReading.h"

#include "Failure.h"
#include "ValueText.h"

#include <string>

namespace commands {

namespace {

template <typename T>
T accepted(const valuetext::Reading<T>& reading, std::string_view text, const char* field,
           Failure::Target target) {
    switch (reading.error) {
    case valuetext::ReadError::none:
        break;
    case valuetext::ReadError::notANumber:
        // The text is copied into a string because the commands pass views of temporaries, which
        // are gone once the exception leaves them.
        throw Failure::notANumber(std::string(text), field);
    case valuetext::ReadError::outOfRange:
        throw Failure::outOfRange(std::string(text), field, target);
    }
    return reading.value;
}

} // namespace

std::int32_t strictLong(std::string_view text, const char* field) {
    return accepted(valuetext::readStrictLong(text), text, field, Failure::Target::long32);
}

std::uint8_t strictByte(std::string_view text, const char* field) {
    return accepted(valuetext::readStrictByte(text), text, field, Failure::Target::byte);
}

std::int32_t lenientLong(std::string_view text, const char* field) {
    return accepted(valuetext::readLenientLong(text), text, field, Failure::Target::long32);
}

std::uint8_t lenientByte(std::string_view text, const char* field) {
    return accepted(valuetext::readLenientByte(text), text, field, Failure::Target::byte);
}

} // namespace commands
