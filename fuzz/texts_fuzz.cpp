// The four texts of a Long (its first four input bytes, little-endian) against printf, and
// each against the reading it must survive.
#include "Expect.h"
#include "ValueText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {

using valuetext::ReadError;
using valuetext::Reading;

// Formats must use an `ll` conversion to match the argument's type. The 32 characters suffice for
// the widest use here, "0x" with eight digits and the terminator; a longer result would make
// `length` exceed what the buffer holds.
std::string printed(const char* format, unsigned long long value) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    return {buffer, static_cast<std::size_t>(length)};
}

// The hexadecimal digits of a text, all of them, or an impossible value.
unsigned long long readHex(std::string_view digits) {
    // strtoull needs a terminating zero, which a view does not promise.
    const std::string copy(digits);
    char* end = nullptr;
    const unsigned long long number = std::strtoull(copy.c_str(), &end, 16);
    // Stopping before the end of the copy means a character was no hex digit. ~0ULL cannot pass
    // for a good result, since every number compared with it fits in 32 bits.
    return end == copy.c_str() + copy.size() && !copy.empty() ? number : ~0ULL;
}

// The Long that "<decimal text>.5" denotes once halfway goes to the even neighbour; a
// negative text moves away from zero, since "-3.5" is -3 - 0.5.
Reading<std::int32_t> halfAbove(std::int32_t value) {
    // Widened to 64 bits before the step, as the neighbour of the largest or smallest Long does
    // not fit in 32.
    const std::int64_t away = value < 0 ? std::int64_t{value} - 1 : std::int64_t{value} + 1;
    // 3 gives 4, 4 stays 4, and -3 gives -4: an odd value moves one step and an even one is
    // already the answer.
    const std::int64_t even = value % 2 == 0 ? value : away;
    // Only 2147483647 ends here, as its even neighbour is 2147483648; the smallest Long is even
    // and stays as it is.
    if (even < std::numeric_limits<std::int32_t>::min() ||
        even > std::numeric_limits<std::int32_t>::max()) {
        return {0, ReadError::outOfRange};
    }
    return {static_cast<std::int32_t>(even)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t bits = 0;
    // With fewer than four bytes the remaining ones stay zero, so the single byte 0x2A gives 42.
    std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
    const auto value = static_cast<std::int32_t>(bits);
    // Keeps the low eight bits: -1 gives 255, and 256 gives 0.
    const auto byte = static_cast<std::uint8_t>(bits);
    const std::string input = std::to_string(value);

    valuetext::ShortText decimal;
    valuetext::ShortText hex;
    valuetext::ShortText twoDigits;
    valuetext::ShortText eightDigits;
    valuetext::ShortText byteDecimal;
    {
        const fuzzcheck::NoAllocation guard;
        decimal = valuetext::decimalText(value);
        hex = valuetext::hexText(value);
        twoDigits = valuetext::twoDigitHexText(byte);
        eightDigits = valuetext::eightDigitHexText(value);
        byteDecimal = valuetext::decimalText(byte);
    }

    fuzzcheck::expectText("decimal text", input, decimal, input);
    // Printed from the unsigned `bits`: a negative `value` would be sign-extended to 64 bits and
    // give sixteen digits, where -1 must give FFFFFFFF.
    fuzzcheck::expectText("hexadecimal text", input, hex, printed("%llX", bits));
    fuzzcheck::expectText("two-digit hex text", input, twoDigits, printed("%02llX", byte));
    fuzzcheck::expectText("eight-digit hex text", input, eightDigits, printed("0x%08llX", bits));
    fuzzcheck::expectText("decimal text of the low byte", input, byteDecimal,
                          printed("%llu", byte));

    // What is written reads back as what was written, by both readings.
    fuzzcheck::expectSame("strict reading of the decimal text", input,
                          valuetext::readStrictLong(decimal), Reading<std::int32_t>{value});
    // The "x" directly after the digits must end the number without changing it or making the
    // reading fail.
    fuzzcheck::expectSame("lenient reading of the decimal text and a word", input,
                          valuetext::readLenientLong(std::string(decimal) + "x"),
                          Reading<std::int32_t>{value});
    fuzzcheck::expectSame("strict Byte reading of the byte's decimal text", input,
                          valuetext::readStrictByte(byteDecimal), Reading<std::uint8_t>{byte});
    fuzzcheck::expectSame("strict reading of the decimal text and \".5\"", input,
                          valuetext::readStrictLong(std::string(decimal) + ".5"), halfAbove(value));

    // Puts a bare number into the form expectSame compares. Numbers up to 0xFFFFFFFF stay positive
    // in a long long, while readHex's failure value turns into -1 and so matches none of them.
    const auto same = [](unsigned long long number) {
        return fuzzcheck::Seen{ReadError::none, static_cast<long long>(number)};
    };
    fuzzcheck::expectSame("hexadecimal text read back", input, same(readHex(hex)), same(bits));
    fuzzcheck::expectSame("two-digit hex text read back", input, same(readHex(twoDigits)),
                          same(byte));
    // Skips the "0x", so that readHex gets the digits alone.
    fuzzcheck::expectSame("eight-digit hex text read back", input,
                          same(readHex(eightDigits.view().substr(2))), same(bits));
    return 0;
}
