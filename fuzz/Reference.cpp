#include "Reference.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace reference {

namespace {

// The states of the number automaton; a state is accepting when the characters read so far
// make a whole number text.
enum State : std::uint8_t {
    start,        // blanks only so far
    signed_,      // a sign
    whole,        // digits                      (accepting)
    wholePoint,   // digits "."                  (accepting)
    barePoint,    // "." with no digit before it
    fraction,     // a "." and digits after it   (accepting)
    exponentMark, // a mantissa and "e"
    exponentSign, // a mantissa, "e" and a sign
    exponent,     // a mantissa, "e", digits     (accepting)
    dead,
    stateCount,
};

enum Class : std::uint8_t { blank, sign, digit, point, e, other, classCount };

Class classOf(char c) {
    switch (c) {
    case ' ':
    case '\t':
        return blank;
    case '+':
    case '-':
        return sign;
    case '.':
        return point;
    case 'e':
    case 'E':
        return e;
    default:
        return (c >= '0' && c <= '9') ? digit : other;
    }
}

using Row = std::array<State, classCount>;
// The next state by the class of the character: blank, sign, digit, point, e, other.
constexpr std::array<Row, stateCount> next{{
    /* start        */ {start, signed_, whole, barePoint, dead, dead},
    /* signed_      */ {dead, dead, whole, barePoint, dead, dead},
    /* whole        */ {dead, dead, whole, wholePoint, exponentMark, dead},
    /* wholePoint   */ {dead, dead, fraction, dead, exponentMark, dead},
    /* barePoint    */ {dead, dead, fraction, dead, dead, dead},
    /* fraction     */ {dead, dead, fraction, dead, exponentMark, dead},
    /* exponentMark */ {dead, exponentSign, exponent, dead, dead, dead},
    /* exponentSign */ {dead, dead, exponent, dead, dead, dead},
    /* exponent     */ {dead, dead, exponent, dead, dead, dead},
    /* dead         */ {dead, dead, dead, dead, dead, dead},
}};

constexpr bool accepting(State state) {
    return state == whole || state == wholePoint || state == fraction || state == exponent;
}

// Where the longest number at the start of the text lies, blanks before it left out.
struct Extent {
    std::size_t begin;
    std::size_t end;
};

std::optional<Extent> longestNumber(std::string_view text) {
    State state = start;
    std::size_t begin = 0;
    std::optional<Extent> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        state = next[state][classOf(text[i])];
        if (state == start) {
            begin = i + 1;
        } else if (state == dead) {
            break;
        } else if (accepting(state)) {
            found = Extent{begin, i + 1};
        }
    }
    return found;
}

bool onlyBlanks(std::string_view text) {
    for (const char c : text) {
        if (classOf(c) != blank) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void broken(const char* what, std::string_view number) {
    std::fprintf(stderr, "reference: %s for \"%.*s\"\n", what, static_cast<int>(number.size()),
                 number.data());
    std::abort();
}

// The nearest double of a number text that the automaton accepted.
double nearestDouble(std::string_view number) {
    const std::string copy(number);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) {
        broken("strtod stopped early", number);
    }
    return value;
}

template <typename T> valuetext::Reading<T> inRange(long long whole) {
    if (whole < std::numeric_limits<T>::min() || whole > std::numeric_limits<T>::max()) {
        return {T{}, valuetext::ReadError::outOfRange};
    }
    return {static_cast<T>(whole), valuetext::ReadError::none};
}

// A number text that the automaton accepted, rounded as written: its digits in a string with
// the point moved by the exponent, the whole part read as a number and the fraction compared
// with "5" as text, which orders digit strings as their values once trailing zeros are gone.
template <typename T> valuetext::Reading<T> roundedAsWritten(std::string_view number) {
    const bool negative = number.front() == '-';
    if (number.front() == '-' || number.front() == '+') {
        number.remove_prefix(1);
    }
    const std::size_t mark = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, mark);
    std::string digits;
    std::size_t point = mantissa.size();
    for (std::size_t i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] == '.') {
            point = i;
        } else {
            digits += mantissa[i];
        }
    }

    // The exponent, kept within the digits' count and twenty more of zero: beyond that every
    // value is far out of range or far below one half, as it is at that bound.
    const auto bound = static_cast<long long>(digits.size()) + 20;
    long long exponent = 0;
    if (mark != std::string_view::npos) {
        std::string_view text = number.substr(mark + 1);
        const bool negativeExponent = text.front() == '-';
        if (text.front() == '-' || text.front() == '+') {
            text.remove_prefix(1);
        }
        while (text.size() > 1 && text.front() == '0') {
            text.remove_prefix(1);
        }
        exponent = text.size() > 9 ? bound : std::stoll(std::string(text));
        exponent = std::min(exponent, bound);
        if (negativeExponent) {
            exponent = -exponent;
        }
    }

    const long long shifted = static_cast<long long>(point) + exponent;
    std::string whole;
    std::string fraction;
    if (shifted <= 0) {
        fraction = std::string(static_cast<std::size_t>(-shifted), '0') + digits;
    } else if (static_cast<std::size_t>(shifted) >= digits.size()) {
        whole = digits + std::string(static_cast<std::size_t>(shifted) - digits.size(), '0');
    } else {
        whole = digits.substr(0, static_cast<std::size_t>(shifted));
        fraction = digits.substr(static_cast<std::size_t>(shifted));
    }
    whole.erase(0, whole.find_first_not_of('0'));
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (whole.size() > 12) {
        return {T{}, valuetext::ReadError::outOfRange};
    }

    long long magnitude = whole.empty() ? 0 : std::stoll(whole);
    const int half = fraction.compare("5");
    if (half > 0 || (half == 0 && magnitude % 2 == 1)) {
        ++magnitude;
    }
    return inRange<T>(negative ? -magnitude : magnitude);
}

template <typename T> valuetext::Reading<T> rounded(double value) {
    if (std::fegetround() != FE_TONEAREST) {
        broken("rounding mode changed", "");
    }
    // Far outside every target's range, and where a double has no fraction left anyway.
    if (!(std::fabs(value) < 0x1p40)) {
        return {T{}, valuetext::ReadError::outOfRange};
    }
    return inRange<T>(static_cast<long long>(std::nearbyint(value)));
}

template <typename T> valuetext::Reading<T> strict(std::string_view text) {
    const std::optional<Extent> number = longestNumber(text);
    if (!number || !onlyBlanks(text.substr(number->end))) {
        return {T{}, valuetext::ReadError::notANumber};
    }
    return roundedAsWritten<T>(text.substr(number->begin, number->end - number->begin));
}

template <typename T> valuetext::Reading<T> lenient(std::string_view text) {
    const std::optional<Extent> number = longestNumber(text);
    if (!number) {
        return {};
    }
    return rounded<T>(nearestDouble(text.substr(number->begin, number->end - number->begin)));
}

} // namespace

valuetext::Reading<std::int32_t> strictLong(std::string_view text) {
    return strict<std::int32_t>(text);
}
valuetext::Reading<std::uint8_t> strictByte(std::string_view text) {
    return strict<std::uint8_t>(text);
}
valuetext::Reading<std::int32_t> lenientLong(std::string_view text) {
    return lenient<std::int32_t>(text);
}
valuetext::Reading<std::uint8_t> lenientByte(std::string_view text) {
    return lenient<std::uint8_t>(text);
}

} // namespace reference
