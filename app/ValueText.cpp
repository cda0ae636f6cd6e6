#include "ValueText.h"

#include <algorithm>
#include <array>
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

// Digits taken into a std::uint64_t: any 19 of them fit.
constexpr std::size_t keptDigits = 19;

// A whole number below this is exact as a double.
constexpr std::uint64_t exactInDouble = std::uint64_t{1} << 53;

// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> exactPowersOfTen{
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr auto largestExactPower = static_cast<std::int64_t>(exactPowersOfTen.size() - 1);

// An exponent beyond this takes every number out of a double's range, or to zero, whatever
// the digits; larger ones are kept at it.
constexpr std::int64_t exponentCap = 1'000'000;

constexpr bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

// Not std::isdigit: that one depends on the locale and takes no plain char.
constexpr bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// The number that a text begins with, taken in one pass: where it lies and, when it has at
// most keptDigits digits, its value as digits x 10^exponent. Positions, not pointers, so that
// an empty view with no data is never offset.
struct Number {
    bool found = false;
    bool negative = false;
    bool kept = false; // `digits` holds every digit of the mantissa
    std::uint64_t digits = 0;
    std::int64_t exponent = 0;
    std::size_t magnitudeBegin = 0; // just past the sign
    std::size_t end = 0;            // just past the last character of the number
};

// Takes the longest number of the grammar at the start of the text, blanks before it aside.
// An exponent without digits ("1e", "1e+") is not part of the number.
[[gnu::always_inline]] constexpr Number scanNumber(std::string_view text) noexcept {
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

    // The digits may overflow here when there are too many; they are then not kept.
    std::uint64_t digits = 0;
    const std::size_t wholeBegin = i;
    while (i < size && isDigit(text[i])) {
        digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
        ++i;
    }
    std::size_t digitCount = i - wholeBegin;
    std::size_t fractionDigits = 0;
    if (i < size && text[i] == '.') {
        ++i;
        const std::size_t fractionBegin = i;
        while (i < size && isDigit(text[i])) {
            digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
            ++i;
        }
        fractionDigits = i - fractionBegin;
        digitCount += fractionDigits;
    }
    if (digitCount == 0) {
        return Number{};
    }
    number.found = true;
    number.kept = digitCount <= keptDigits;
    number.digits = digits;
    // Exact whenever the digits are kept, as there are at most keptDigits of them.
    number.exponent = -static_cast<std::int64_t>(fractionDigits);
    number.end = i;

    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExponent = false;
        if (j < size && (text[j] == '-' || text[j] == '+')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        const std::size_t exponentBegin = j;
        std::int64_t exponent = 0;
        while (j < size && isDigit(text[j])) {
            exponent = std::min(exponent * 10 + (text[j] - '0'), exponentCap);
            ++j;
        }
        if (j > exponentBegin) {
            number.exponent += negativeExponent ? -exponent : exponent;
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
    // Without branches: where the rest falls is as good as random, so a branch on it would
    // mostly be mispredicted.
    const bool odd = (whole & 1) != 0;
    whole += static_cast<std::int64_t>((rest > 0.5) | ((rest == 0.5) & odd));
    whole -= static_cast<std::int64_t>((rest < -0.5) | ((rest == -0.5) & odd));
    return withinRange<T>(whole);
}

// The nearest double of a number that scanNumber found and could not take exactly, from the
// library; notANumber only if the library and the grammar were to disagree on where it ends.
template <typename T>
Reading<T> convertSlowly(std::string_view text, const Number& number) noexcept {
    // A number was found, so the text is not empty and its data is not null. The sign stays
    // with us: std::from_chars takes no "+".
    const char* const first = text.data() + number.magnitudeBegin;
    const char* const last = text.data() + number.end;
    double magnitude = 0.0;
    std::from_chars_result result = std::from_chars(first, last, magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double, which std::from_chars does not tell apart;
        // fast_float gives infinity or zero.
        const fast_float::from_chars_result slow =
            fast_float::from_chars(first, last, magnitude, fast_float::chars_format::general);
        result = {slow.ptr, slow.ec};
    }
    if (result.ec != std::errc{} || result.ptr != last) {
        return {T{}, ReadError::notANumber};
    }
    return roundWithinRange<T>(number.negative ? -magnitude : magnitude);
}

// Below this, digits x 10^-places lies further from every halfway point than half the spacing
// of doubles there (unless it is on one), so its nearest double rounds to the same whole
// number as the exact value: whole-number arithmetic gives the contract's result.
constexpr std::uint64_t exactlyRounded = std::uint64_t{1} << 51;

// digits / Power, halfway going to the even neighbour; a constant divisor, so no division.
template <std::uint64_t Power>
constexpr std::int64_t halfEvenQuotient(std::uint64_t digits) noexcept {
    const std::uint64_t quotient = digits / Power;
    const std::uint64_t twiceRest = 2 * (digits % Power);
    const bool up = (twiceRest > Power) | ((twiceRest == Power) & ((quotient & 1) != 0));
    return static_cast<std::int64_t>(quotient + static_cast<std::uint64_t>(up));
}

// digits x 10^-places rounded half to even, for digits below exactlyRounded.
constexpr std::int64_t halfEvenQuotient(std::uint64_t digits, std::int64_t places) noexcept {
    switch (places) {
    case 1:
        return halfEvenQuotient<10ULL>(digits);
    case 2:
        return halfEvenQuotient<100ULL>(digits);
    case 3:
        return halfEvenQuotient<1'000ULL>(digits);
    case 4:
        return halfEvenQuotient<10'000ULL>(digits);
    case 5:
        return halfEvenQuotient<100'000ULL>(digits);
    case 6:
        return halfEvenQuotient<1'000'000ULL>(digits);
    case 7:
        return halfEvenQuotient<10'000'000ULL>(digits);
    case 8:
        return halfEvenQuotient<100'000'000ULL>(digits);
    case 9:
        return halfEvenQuotient<1'000'000'000ULL>(digits);
    case 10:
        return halfEvenQuotient<10'000'000'000ULL>(digits);
    case 11:
        return halfEvenQuotient<100'000'000'000ULL>(digits);
    case 12:
        return halfEvenQuotient<1'000'000'000'000ULL>(digits);
    case 13:
        return halfEvenQuotient<10'000'000'000'000ULL>(digits);
    case 14:
        return halfEvenQuotient<100'000'000'000'000ULL>(digits);
    case 15:
        return halfEvenQuotient<1'000'000'000'000'000ULL>(digits);
    default:
        return 0; // 10^16 and more: digits below 2^51 make less than a half
    }
}

template <typename T>
[[gnu::always_inline]] inline Reading<T> convert(std::string_view text,
                                                 const Number& number) noexcept {
    if (!number.kept) {
        return convertSlowly<T>(text, number);
    }
    if (number.digits == 0) {
        return {}; // zero, whatever its exponent
    }
    if (number.exponent == 0) {
        // A whole number of at most 19 digits; one of more than 32 bits is out of every range.
        if (number.digits > std::numeric_limits<std::uint32_t>::max()) {
            return outOfRange<T>();
        }
        const auto whole = static_cast<std::int64_t>(number.digits);
        return withinRange<T>(number.negative ? -whole : whole);
    }
    // With at most 19 digits: from 10^11 on every reading is out of range, below 0.1 every
    // value rounds to 0, and so does its nearest double.
    if (number.exponent > 10) {
        return outOfRange<T>();
    }
    if (number.exponent < -static_cast<std::int64_t>(keptDigits) - 1) {
        return {};
    }
    if (number.digits < exactlyRounded && number.exponent < 0) {
        const std::int64_t whole = halfEvenQuotient(number.digits, -number.exponent);
        return withinRange<T>(number.negative ? -whole : whole);
    }
    if (number.digits < exactInDouble && number.exponent >= -largestExactPower &&
        number.exponent <= largestExactPower) {
        // Both factors are exact, so the one multiplication or division rounds once: to the
        // nearest double, ties to even.
        const auto digits = static_cast<double>(number.digits);
        const double power = exactPowersOfTen[static_cast<std::size_t>(
            number.exponent < 0 ? -number.exponent : number.exponent)];
        const double magnitude = number.exponent < 0 ? digits / power : digits * power;
        return roundWithinRange<T>(number.negative ? -magnitude : magnitude);
    }
    return convertSlowly<T>(text, number);
}

// The texts of the window are nearly always a plain whole number that is the whole text: an
// optional "-" and digits, nothing around them. Those are read in one tight pass, exactly.
struct PlainWhole {
    bool found = false;
    std::int64_t value = 0;
};

constexpr PlainWhole plainWholeText(std::string_view text) noexcept {
    const bool negative = !text.empty() && text.front() == '-';
    const std::size_t first = negative ? 1 : 0;
    const std::size_t size = text.size();
    if (size == first || size - first > keptDigits - 1) {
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
    return convert<T>(text, number);
}

template <typename T> [[gnu::noinline]] Reading<T> readLeniently(std::string_view text) noexcept {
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
