#include "ValueText.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

#include <fast_float/fast_float.h>

namespace valuetext {

namespace {

constexpr std::string_view hexDigits = "0123456789ABCDEF";

// At most this many digits fit a std::uint64_t whatever they are, so a plain whole number
// this short is read exactly without a double.
constexpr std::size_t exactDigits = 18;

constexpr bool isBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// Not std::isdigit: that one depends on the locale and takes no plain char.
constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Where the number that a text begins with lies. Positions, not pointers, so that an empty
// view with no data is never offset.
struct Number {
    bool found = false;
    bool negative = false;
    bool plainWhole = false; // digits only: no "." and no exponent
    std::size_t magnitudeBegin = 0; // just past the sign
    std::size_t end = 0;            // just past the last character of the number
};

// Takes the longest number of the grammar at the start of the text, blanks before it aside.
// An exponent without digits ("1e", "1e+") is not part of the number.
constexpr Number scanNumber(std::string_view text) noexcept {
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
    while (i < size && isDigit(text[i])) {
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

template <typename T> constexpr Reading<T> outOfRange() noexcept {
    return {T{}, ReadError::outOfRange};
}

template <typename T> constexpr Reading<T> withinRange(std::int64_t whole) noexcept {
    if (whole < std::numeric_limits<T>::min() || whole > std::numeric_limits<T>::max()) {
        return outOfRange<T>();
    }
    return {static_cast<T>(whole), ReadError::none};
}

// Rounds half to even by comparing with the midpoint, which is exact, rather than by
// std::nearbyint, whose result would follow the floating-point environment.
template <typename T> Reading<T> roundWithinRange(double value) noexcept {
    constexpr auto low = static_cast<double>(std::numeric_limits<T>::min());
    constexpr auto high = static_cast<double>(std::numeric_limits<T>::max());
    // Beyond one past a limit nothing rounds back into range; this also turns away infinity
    // and keeps the conversion to std::int64_t below well defined.
    if (!(value >= low - 1.0 && value <= high + 1.0)) {
        return outOfRange<T>();
    }
    const double down = std::floor(value);
    const double midpoint = down + 0.5; // exact: down is a whole number of at most 33 bits
    auto whole = static_cast<std::int64_t>(down);
    if (value > midpoint || (value == midpoint && whole % 2 != 0)) {
        ++whole;
    }
    return withinRange<T>(whole);
}

// Reads a number that scanNumber found; notANumber only if fast_float and the grammar were to
// disagree on where it ends.
template <typename T> Reading<T> convert(std::string_view text, const Number& number) noexcept {
    // A number was found, so the text is not empty and its data is not null.
    const std::string_view magnitude{text.data() + number.magnitudeBegin,
                                     number.end - number.magnitudeBegin};

    if (number.plainWhole && magnitude.size() <= exactDigits) {
        std::uint64_t exact = 0;
        for (const char c : magnitude) {
            exact = exact * 10 + static_cast<std::uint64_t>(c - '0');
        }
        const auto signedExact = static_cast<std::int64_t>(exact);
        return withinRange<T>(number.negative ? -signedExact : signedExact);
    }

    // The sign stays with us: fast_float takes no "+", and the magnitude alone cannot be
    // mistaken for "inf" or "nan" once the grammar has accepted it.
    double value = 0.0;
    const char* const last = magnitude.data() + magnitude.size();
    const fast_float::from_chars_result result =
        fast_float::from_chars(magnitude.data(), last, value, fast_float::chars_format::general);
    if (result.ec != std::errc{} || result.ptr != last) {
        return {T{}, ReadError::notANumber};
    }
    return roundWithinRange<T>(number.negative ? -value : value);
}

template <typename T> Reading<T> readStrict(std::string_view text) noexcept {
    const Number number = scanNumber(text);
    if (!number.found) {
        return {T{}, ReadError::notANumber};
    }
    for (std::size_t i = number.end; i < text.size(); ++i) {
        if (!isBlank(text[i])) {
            return {T{}, ReadError::notANumber};
        }
    }
    return convert<T>(text, number);
}

template <typename T> Reading<T> readLenient(std::string_view text) noexcept {
    const Number number = scanNumber(text);
    if (!number.found) {
        return {};
    }
    const Reading<T> reading = convert<T>(text, number);
    if (reading.error == ReadError::notANumber) {
        return {};
    }
    return reading;
}

constexpr char hexDigit(std::uint32_t nibble) noexcept { return hexDigits[nibble & 0xFU]; }

} // namespace

Reading<std::int32_t> readStrictLong(std::string_view text) noexcept {
    return readStrict<std::int32_t>(text);
}

Reading<std::uint8_t> readStrictByte(std::string_view text) noexcept {
    return readStrict<std::uint8_t>(text);
}

Reading<std::int32_t> readLenientLong(std::string_view text) noexcept {
    return readLenient<std::int32_t>(text);
}

Reading<std::uint8_t> readLenientByte(std::string_view text) noexcept {
    return readLenient<std::uint8_t>(text);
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
