#include "ValueText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <fast_float/fast_float.h>
#include <limits>
#include <system_error>

namespace valuetext {

namespace {

constexpr std::string_view hexDigits = "0123456789ABCDEF";

constexpr bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

// Not std::isdigit: that one depends on the locale and takes no plain char.
constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// Eleven whole digits or more, the first not 0, make 10^10 or more: out of every range.
constexpr std::int64_t mostPlaces = 10;

// What the readings need of the number that a text begins with, found in one pass over it.
// Positions, not pointers, so that an empty view with no data is never offset.
struct Number {
    bool found = false;
    bool negative = false;
    bool zero = true;               // no digit is other than 0
    std::size_t magnitudeBegin = 0; // just past the sign: the first digit, or the point
    std::size_t significant = 0;    // the first digit that is not 0
    std::size_t significantEnd = 0; // just past the last digit that is not 0
    std::size_t mantissaEnd = 0;    // just past the digits after the point
    std::size_t end = 0;            // just past the last character of the number
    // Digits from the first that is not 0 to the point, once the exponent has moved it:
    // negative when zeros come between the point and that digit.
    std::int64_t places = 0;
};

// The digits of a mantissa one after another from a place in the text, the point stepped
// over; 0 once they have run out.
struct DigitCursor {
    std::string_view text;
    std::size_t at = 0;
    std::size_t end = 0; // the mantissa's

    constexpr std::int64_t next() noexcept {
        if (at < end && text[at] == '.') {
            ++at;
        }
        return at < end ? text[at++] - '0' : 0;
    }
};

// Skips a run of digits, noting where the last one that is not 0 ends.
constexpr std::size_t skipDigits(std::string_view text, std::size_t i,
                                 std::size_t& significantEnd) noexcept {
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (text[i] != '0') {
            significantEnd = i + 1;
        }
    }
    return i;
}

constexpr std::size_t skipZeros(std::string_view text, std::size_t i) noexcept {
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    return i;
}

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
    i = skipZeros(text, i);
    number.significant = i;
    i = skipDigits(text, i, number.significantEnd);
    const std::size_t wholeEnd = i;
    std::size_t fractionBegin = i;
    if (i < size && text[i] == '.') {
        ++i;
        fractionBegin = i;
        if (number.significant == wholeEnd) {
            i = skipZeros(text, i);
            number.significant = i;
        }
        i = skipDigits(text, i, number.significantEnd);
    }
    number.mantissaEnd = i;
    if (wholeEnd == number.magnitudeBegin && number.mantissaEnd == fractionBegin) {
        return Number{};
    }
    number.found = true;
    number.end = i;
    number.zero = number.significantEnd == 0;
    number.places = number.significant < wholeEnd
                        ? static_cast<std::int64_t>(wholeEnd - number.significant)
                        : -static_cast<std::int64_t>(number.significant - fractionBegin);

    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < size && (text[j] == '-' || text[j] == '+')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        // An exponent of the text's length and eleven more puts eleven whole places or more
        // before the point, or a zero between the point and every digit: larger ones give the
        // same reading, and are kept at that.
        const auto cap = static_cast<std::int64_t>(size) + 11;
        const std::size_t exponentBegin = j;
        std::int64_t exponent = 0;
        // Past the cap the digits are only skipped; one more cannot overflow.
        for (; j < size && isDigit(text[j]); ++j) {
            if (exponent <= cap) {
                exponent = exponent * 10 + (text[j] - '0');
            }
        }
        exponent = std::min(exponent, cap);
        if (j > exponentBegin) {
            number.places += negativeExponent ? -exponent : exponent;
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

// The whole part of a number of 0 to mostPlaces places, and the digits after it.
struct WholePart {
    std::int64_t value = 0;
    DigitCursor rest;
};

constexpr WholePart wholePart(std::string_view text, const Number& number) noexcept {
    WholePart whole{0, {text, number.significant, number.mantissaEnd}};
    for (std::int64_t i = 0; i < number.places; ++i) {
        whole.value = whole.value * 10 + whole.rest.next();
    }
    return whole;
}

// The number as written, rounded to the nearest whole number, halfway to the even one: the
// whole part, and the fraction held against one half. Exact however many digits there are.
template <typename T>
constexpr Reading<T> roundAsWritten(std::string_view text, const Number& number) noexcept {
    // With no digit other than 0, or zeros between the point and the first that is not, the
    // number is below one tenth.
    if (number.zero || number.places < 0) {
        return {};
    }
    if (number.places > mostPlaces) {
        return outOfRange<T>();
    }
    // The fraction's first digit decides, unless it is a 5: then any digit that is not 0 after
    // it puts the fraction above one half, and none leaves it exactly half.
    WholePart whole = wholePart(text, number);
    const std::int64_t tenth = whole.rest.next();
    const bool restAboveZero = whole.rest.at < number.significantEnd;
    const bool up = tenth > 5 || (tenth == 5 && (restAboveZero || (whole.value & 1) != 0));
    const std::int64_t rounded = whole.value + (up ? 1 : 0);
    return withinRange<T>(number.negative ? -rounded : rounded);
}

// Rounds half to even on the part after the point, which is exact, rather than by
// std::nearbyint, whose result would follow the floating-point environment.
template <typename T> Reading<T> roundWithinRange(double value) noexcept {
    constexpr auto low = static_cast<double>(std::numeric_limits<T>::min());
    constexpr auto high = static_cast<double>(std::numeric_limits<T>::max());
    // Beyond one past a limit nothing rounds back into range; this also turns away infinity
    // and keeps the conversion to std::int64_t below well defined.
    if (!(value >= low - 1.0 && value <= high + 1.0)) {
        return outOfRange<T>();
    }
    // Toward zero, and what that left: exact, as the value lies within 2^33 of zero.
    auto whole = static_cast<std::int64_t>(value);
    const double rest = value - static_cast<double>(whole);
    const bool odd = (whole & 1) != 0;
    if (rest > 0.5 || (rest == 0.5 && odd)) {
        ++whole;
    } else if (rest < -0.5 || (rest == -0.5 && odd)) {
        --whole;
    }
    return withinRange<T>(whole);
}

// The number taken as its nearest double, then rounded.
template <typename T>
Reading<T> roundNearestDouble(std::string_view text, const Number& number) noexcept {
    // Taking the nearest double keeps the order of numbers and leaves every whole number of up
    // to ten digits as it is: a number whose whole part is out of range stays out of range,
    // one below one tenth still rounds to 0, and a whole number is its own double. Only the
    // rest needs the library, which is so spared its longest ways, on the many digits of
    // numbers near the limits of a double.
    if (number.zero || number.places < 0) {
        return {};
    }
    if (number.places > mostPlaces) {
        return outOfRange<T>();
    }
    const WholePart whole = wholePart(text, number);
    const Reading<T> wholeReading = withinRange<T>(number.negative ? -whole.value : whole.value);
    if (wholeReading.error != ReadError::none || whole.rest.at >= number.significantEnd) {
        return wholeReading;
    }

    // A number was found, so the text is not empty and its data is not null. The sign stays
    // with us, as the library takes no "+".
    const char* const first = text.data() + number.magnitudeBegin;
    const char* const last = text.data() + number.end;
    double magnitude = 0.0;
    const fast_float::from_chars_result result =
        fast_float::from_chars(first, last, magnitude, fast_float::chars_format::general);
    // A magnitude too large or too small for a double (turned away above, but the library
    // decides) is infinity or zero: newer versions of the library report it as out of range
    // too, older ones do not.
    const bool read = result.ec == std::errc{} || result.ec == std::errc::result_out_of_range;
    if (!read || result.ptr != last) {
        return {}; // only if the library and the grammar were to disagree on where it ends
    }
    return roundWithinRange<T>(number.negative ? -magnitude : magnitude);
}

// The texts of the window are nearly always a plain whole number that is the whole text: an
// optional "-" and digits, nothing around them. Those are read in one tight pass, exactly.
struct PlainWhole {
    bool found = false;
    std::int64_t value = 0;
};

// Digits taken into a std::int64_t: any 18 of them fit.
constexpr std::size_t plainDigits = 18;

constexpr PlainWhole plainWholeText(std::string_view text) noexcept {
    const bool negative = !text.empty() && text.front() == '-';
    const std::size_t first = negative ? 1 : 0;
    const std::size_t size = text.size();
    if (size == first || size - first > plainDigits) {
        return {};
    }
    std::int64_t magnitude = 0;
    for (std::size_t i = first; i < size; ++i) {
        const auto digit = static_cast<unsigned char>(text[i] - '0');
        if (digit > 9) {
            return {};
        }
        magnitude = magnitude * 10 + digit;
    }
    return {true, negative ? -magnitude : magnitude};
}

// The long ways are functions of their own, so that the plain whole number is read without
// setting up the stack frame that they need.
template <typename T> [[gnu::noinline]] Reading<T> readStrictly(std::string_view text) noexcept {
    const Number number = scanNumber(text);
    if (!number.found) {
        return {T{}, ReadError::notANumber};
    }
    for (std::size_t i = number.end; i < text.size(); ++i) {
        if (!isBlank(text[i])) {
            return {T{}, ReadError::notANumber};
        }
    }
    return roundAsWritten<T>(text, number);
}

template <typename T> [[gnu::noinline]] Reading<T> readLeniently(std::string_view text) noexcept {
    const Number number = scanNumber(text);
    if (!number.found) {
        return {};
    }
    return roundNearestDouble<T>(text, number);
}

template <typename T> Reading<T> readStrict(std::string_view text) noexcept {
    if (const PlainWhole plain = plainWholeText(text); plain.found) {
        return withinRange<T>(plain.value);
    }
    return readStrictly<T>(text);
}

template <typename T> Reading<T> readLenient(std::string_view text) noexcept {
    if (const PlainWhole plain = plainWholeText(text); plain.found) {
        return withinRange<T>(plain.value);
    }
    return readLeniently<T>(text);
}

constexpr char hexDigit(std::uint32_t nibble) noexcept {
    return hexDigits[nibble & 0xFU];
}

constexpr std::uint64_t byteSwapped(std::uint64_t x) noexcept {
    x = ((x & 0x00FF00FF00FF00FFULL) << 8) | ((x >> 8) & 0x00FF00FF00FF00FFULL);
    x = ((x & 0x0000FFFF0000FFFFULL) << 16) | ((x >> 16) & 0x0000FFFF0000FFFFULL);
    return (x << 32) | (x >> 32);
}

// The eight hex digits of the bits, most significant first, as the bytes of a std::uint64_t
// in memory order; made at once rather than digit by digit from a table.
constexpr std::uint64_t eightHexDigits(std::uint32_t bits) noexcept {
    // One nibble to a byte, the least significant nibble in the lowest byte.
    std::uint64_t x = bits;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0FULL;
    if constexpr (std::endian::native == std::endian::little) {
        x = byteSwapped(x);
    }
    // A nibble of 10 or more carries into bit 4 once 6 is added; it then goes past '9' by
    // the 7 characters between '9' and 'A'.
    const std::uint64_t letters = ((x + 0x0606060606060606ULL) >> 4) & 0x0101010101010101ULL;
    return x + 0x3030303030303030ULL + letters * 7;
}

// Leaves out the first `count` of the digits in memory order.
constexpr std::uint64_t withoutFirst(std::uint64_t digits, int count) noexcept {
    const auto bits = static_cast<unsigned>(8 * count);
    if constexpr (std::endian::native == std::endian::little) {
        return digits >> bits;
    } else {
        return digits << bits;
    }
}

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
    ShortText text;
    char* const first = text.chars_.data();
    // Cannot fail: there is room for "-2147483648".
    const std::to_chars_result result = std::to_chars(first, first + text.chars_.size(), value);
    text.size_ = static_cast<std::uint8_t>(result.ptr - first);
    return text;
}

ShortText hexText(std::int32_t value) noexcept {
    // The bits as unsigned, which gives a negative Long its two's complement.
    const auto bits = static_cast<std::uint32_t>(value);
    const int count = (std::bit_width(bits | 1U) + 3) / 4; // zero has one digit
    const std::uint64_t digits = withoutFirst(eightHexDigits(bits), 8 - count);
    ShortText text;
    // All eight bytes: those past the size are zeros and not part of the text.
    std::memcpy(text.chars_.data(), &digits, sizeof digits);
    text.size_ = static_cast<std::uint8_t>(count);
    return text;
}

ShortText twoDigitHexText(std::uint8_t value) noexcept {
    ShortText text;
    text.chars_[0] = hexDigit(static_cast<std::uint32_t>(value) >> 4);
    text.chars_[1] = hexDigit(value);
    text.size_ = 2;
    return text;
}

ShortText eightDigitHexText(std::int32_t value) noexcept {
    const std::uint64_t digits = eightHexDigits(static_cast<std::uint32_t>(value));
    ShortText text;
    text.chars_[0] = '0';
    text.chars_[1] = 'x';
    std::memcpy(text.chars_.data() + 2, &digits, sizeof digits);
    text.size_ = 10;
    return text;
}

} // namespace valuetext
