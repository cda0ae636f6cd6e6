#include "ValueText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fast_float/fast_float.h>
#include <limits>
#include <system_error>

namespace valuetext {

namespace {

constexpr std::string_view hexDigits = "0123456789ABCDEF";

// At most this many digits fit a std::uint64_t whatever they are, so a plain whole number
// this short is read exactly without a double.
constexpr std::size_t exactDigits = 18;

constexpr bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

// Not std::isdigit: that one depends on the locale and takes no plain char.
constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Whether eight characters, loaded little-endian, are all ASCII digits: each byte must have 3
// as its high nibble, and still have it after adding 6. A byte that carries into the next one
// fails by itself, so carries never make a wrong answer.
constexpr bool areEightDigits(std::uint64_t chunk) noexcept {
    constexpr std::uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0U;
    return ((chunk & highNibbles) | (((chunk + 0x0606060606060606U) & highNibbles) >> 4)) ==
           0x3333333333333333U;
}

// The value of eight ASCII digits loaded little-endian (first digit in the lowest byte): pairs
// of digits first, then the four pairs weighed by two multiplications.
constexpr std::uint64_t eightDigitsValue(std::uint64_t chunk) noexcept {
    constexpr std::uint64_t firstAndThirdPair = 0x000000FF000000FFU;
    chunk -= 0x3030303030303030U;
    chunk = chunk * 10 + (chunk >> 8);
    return (((chunk & firstAndThirdPair) * (100 + (1000000ULL << 32))) +
            (((chunk >> 16) & firstAndThirdPair) * (1 + (10000ULL << 32)))) >>
           32;
}

// Where the number that a text begins with lies. Positions, not pointers, so that an empty
// view with no data is never offset.
struct Number {
    bool found = false;
    bool negative = false;
    bool plainWhole = false;        // digits only: no "." and no exponent
    std::size_t magnitudeBegin = 0; // just past the sign
    std::size_t end = 0;            // just past the last character of the number
    // The digits before any "." as a whole number, exact when there are at most exactDigits
    // of them; gathered while scanning so that a plain whole number needs no second pass.
    std::uint64_t whole = 0;
};

// Takes the longest number of the grammar at the start of the text, blanks before it aside.
// An exponent without digits ("1e", "1e+") is left out: the number ends before its "e".
Number scanNumber(std::string_view text) noexcept {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size && isBlank(text[i])) {
        ++i;
    }

    Number number;
    if (i < size && (text[i] == '-' || text[i] == '+')) {
        number.negative = text[i] == '-';
        ++i;
    }
    number.magnitudeBegin = i;

    const std::size_t wholeBegin = i;
    // A Long has up to ten digits, so taking them eight at a time pays.
    if constexpr (std::endian::native == std::endian::little) {
        while (size - i >= 8) {
            std::uint64_t chunk = 0;
            std::memcpy(&chunk, text.data() + i, sizeof chunk);
            if (!areEightDigits(chunk)) {
                break;
            }
            number.whole = number.whole * 100000000 + eightDigitsValue(chunk);
            i += 8;
        }
    }
    while (i < size && isDigit(text[i])) {
        // Wraps harmlessly past exactDigits digits: the value is then not used.
        number.whole = number.whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
        ++i;
    }
    std::size_t digitCount = i - wholeBegin;
    bool point = false;
    if (i < size && text[i] == '.') {
        point = true;
        ++i;
        const std::size_t fractionBegin = i;
        while (i < size && isDigit(text[i])) {
            ++i;
        }
        digitCount += i - fractionBegin;
    }
    if (digitCount == 0) {
        return number;
    }
    number.found = true;
    number.plainWhole = !point;
    number.end = i;

    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < size && (text[j] == '-' || text[j] == '+')) {
            ++j;
        }
        const std::size_t exponentBegin = j;
        while (j < size && isDigit(text[j])) {
            ++j;
        }
        if (j > exponentBegin) {
            number.plainWhole = false;
            number.end = j;
        }
    }
    return number;
}

// Both ranges in one type, so that a single reading function serves Longs and Bytes.
struct Range {
    std::int64_t low;
    std::int64_t high;
};

template <typename T>
constexpr Range rangeOf{std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};

constexpr Reading<std::int64_t> withinRange(std::int64_t whole, Range range) noexcept {
    if (whole < range.low || whole > range.high) {
        return {0, ReadError::outOfRange};
    }
    return {whole, ReadError::none};
}

// Rounds half to even by comparing with the midpoint, which is exact, rather than by
// std::nearbyint, whose result would follow the floating-point environment.
Reading<std::int64_t> roundWithinRange(double value, Range range) noexcept {
    // Beyond one past a limit nothing rounds back into range; this also turns away infinity
    // and keeps the conversion to std::int64_t below well defined.
    if (!(value >= static_cast<double>(range.low) - 1.0 &&
          value <= static_cast<double>(range.high) + 1.0)) {
        return {0, ReadError::outOfRange};
    }
    const double down = std::floor(value);
    const double midpoint = down + 0.5; // exact: down is a whole number of at most 33 bits
    auto whole = static_cast<std::int64_t>(down);
    if (value > midpoint || (value == midpoint && whole % 2 != 0)) {
        ++whole;
    }
    return withinRange(whole, range);
}

// Reads a number that scanNumber found; notANumber only if fast_float and the grammar were to
// disagree on where it ends.
Reading<std::int64_t> convert(std::string_view text, const Number& number, Range range) noexcept {
    if (number.plainWhole && number.end - number.magnitudeBegin <= exactDigits) {
        const auto exact = static_cast<std::int64_t>(number.whole);
        return withinRange(number.negative ? -exact : exact, range);
    }

    // The sign stays with us: fast_float takes no "+", and the magnitude alone cannot be
    // mistaken for "inf" or "nan" once the grammar has accepted it. A number was found, so
    // the text is not empty and its data is not null.
    const char* const first = text.data() + number.magnitudeBegin;
    const char* const last = text.data() + number.end;
    double value = 0.0;
    const fast_float::from_chars_result result =
        fast_float::from_chars(first, last, value, fast_float::chars_format::general);
    // Later fast_float versions report overflow and underflow as result_out_of_range, yet
    // still store infinity or zero, which the range check below handles as this one does.
    if ((result.ec != std::errc{} && result.ec != std::errc::result_out_of_range) ||
        result.ptr != last) {
        return {0, ReadError::notANumber};
    }
    return roundWithinRange(number.negative ? -value : value, range);
}

enum class Mode : std::uint8_t { strict, lenient };

Reading<std::int64_t> read(std::string_view text, Mode mode, Range range) noexcept {
    const Number number = scanNumber(text);
    if (mode == Mode::lenient) {
        if (!number.found) {
            return {};
        }
        const Reading<std::int64_t> reading = convert(text, number, range);
        return reading.error == ReadError::notANumber ? Reading<std::int64_t>{} : reading;
    }
    if (!number.found) {
        return {0, ReadError::notANumber};
    }
    for (std::size_t i = number.end; i < text.size(); ++i) {
        if (!isBlank(text[i])) {
            return {0, ReadError::notANumber};
        }
    }
    return convert(text, number, range);
}

template <typename T> Reading<T> read(std::string_view text, Mode mode) noexcept {
    const Reading<std::int64_t> reading = read(text, mode, rangeOf<T>);
    // In range, or 0 on an error, so the value fits T.
    return {static_cast<T>(reading.value), reading.error};
}

constexpr char hexDigit(std::uint32_t nibble) noexcept {
    return hexDigits[nibble & 0xFU];
}

} // namespace

Reading<std::int32_t> readStrictLong(std::string_view text) noexcept {
    return read<std::int32_t>(text, Mode::strict);
}

Reading<std::uint8_t> readStrictByte(std::string_view text) noexcept {
    return read<std::uint8_t>(text, Mode::strict);
}

Reading<std::int32_t> readLenientLong(std::string_view text) noexcept {
    return read<std::int32_t>(text, Mode::lenient);
}

Reading<std::uint8_t> readLenientByte(std::string_view text) noexcept {
    return read<std::uint8_t>(text, Mode::lenient);
}

ShortText decimalText(std::int32_t value) noexcept {
    std::array<char, std::numeric_limits<std::int32_t>::digits10 + 2> digits{};
    // Cannot fail: the buffer holds "-2147483648".
    const std::to_chars_result result =
        std::to_chars(digits.data(), digits.data() + digits.size(), value);
    ShortText text;
    for (const char* p = digits.data(); p != result.ptr; ++p) {
        text.append(*p);
    }
    return text;
}

ShortText hexText(std::int32_t value) noexcept {
    // The bits as unsigned, which gives a negative Long its two's complement.
    const auto bits = static_cast<std::uint32_t>(value);
    unsigned count = 1;
    while (count < 8 && (bits >> (4 * count)) != 0) {
        ++count;
    }
    ShortText text;
    while (count > 0) {
        --count;
        text.append(hexDigit(bits >> (4 * count)));
    }
    return text;
}

ShortText twoDigitHexText(std::uint8_t value) noexcept {
    ShortText text;
    text.append(hexDigit(static_cast<std::uint32_t>(value) >> 4));
    text.append(hexDigit(value));
    return text;
}

ShortText eightDigitHexText(std::int32_t value) noexcept {
    const auto bits = static_cast<std::uint32_t>(value);
    ShortText text;
    text.append('0');
    text.append('x');
    for (unsigned shift = 32; shift > 0;) {
        shift -= 4;
        text.append(hexDigit(bits >> shift));
    }
    return text;
}

} // namespace valuetext
